// The settings store over the registry layer.
#include "app/XWReg.h"

#include <cctype>
#include <utility>

#include "common/StringFns.h"
#include "platform/uProgramPath.h"

// Keeps typed settings below a key path that is rebuilt whenever one of its segments changes.
// SetActive() opens and closes the registry connection, and each read or write then opens the
// section's key, which is the key path with the section appended. Reads go through one template
// that turns a registry exception into the caller's default and remembers the value as unread. The
// write methods consult that memory first, so a default handed out after a failure cannot replace
// the stored value. Switching on again starts a new batch of reads but keeps the memory.
TRegRootKey RegistryRoot(TRootKey Root)
{
    // Both enumerations list the roots in the same order.
    return static_cast<TRegRootKey>(static_cast<int>(Root));
}

// The group and company defaults from the class are already in place when the body runs, so the
// key path is complete at once. The store starts switched off.
TXWReg::TXWReg(std::string Application, TRegistryDirs Dirs)
    : FApplication(Application.empty() ? ProgramTitle() : std::move(Application))
    , FDirs(std::move(Dirs))
{
    UpdateKeyPath();
}

TXWReg::~TXWReg() = default;

void TXWReg::SetPathValue(int Index, const std::string &Value)
{
    // Only the user may be empty, since UpdateKeyPath() leaves that segment out; another empty
    // segment would put two backslashes in a row into the path. The check stands before the
    // switch, so nothing has changed when it throws.
    if (Value.empty() && Index != 4)
    {
        throw EXWRegError("This property may not be empty");
    }
    switch (Index)
    {
    case 1:
        FApplication = Value;
        break;
    case 2:
        FCompany = Value;
        break;
    case 3:
        FGroup = Value;
        break;
    case 4:
        if (FAutoUser)
        {
            return;
        }
        FUser = Value;
        break;
    default:
        return;
    }
    UpdateKeyPath();
}

const std::string &TXWReg::PathValue(int Index) const
{
    switch (Index)
    {
    case 1:
        return FApplication;
    case 2:
        return FCompany;
    case 3:
        return FGroup;
    default:
        return FUser;
    }
}

// A change in either direction replaces the user: after switching off, "Auto" stays until
// SetUser() is called. Setting the value it already has leaves the user alone.
void TXWReg::SetAutoUser(bool Value)
{
    if (Value == FAutoUser)
    {
        return;
    }
    FAutoUser = Value;
    FUser = "Auto";
    UpdateKeyPath();
}

void TXWReg::UpdateKeyPath()
{
    // The path ends with a backslash so that a section can simply be appended. Group "G", company
    // "C", application "A" and no user give "\G\C\A\"; with user "U" it is "\G\C\A\U\".
    FKeyPath = "\\" + FGroup + "\\" + FCompany + "\\" + FApplication + "\\";
    if (!FUser.empty())
    {
        FKeyPath += FUser + "\\";
    }
}

void TXWReg::SetActive(bool Value)
{
    if (Value == Active())
    {
        return;
    }
    if (Value)
    {
        // A new connection gets a fresh try at reading. FUnread is deliberately left as it is, so
        // values that failed earlier stay barred from writing.
        FBatchFailed = false;
        FRegistry = std::make_unique<TRegistry>(RegistryRoot(FRootKey), FDirs);
    }
    else
    {
        FRegistry.reset();
    }
}

// Null stands for both a store that is off and a key that is missing or does not open; Read()
// answers it with the default and does not count it as a failure.
TRegistry *TXWReg::OpenForReading(const std::string &Section)
{
    if (!FRegistry)
    {
        return nullptr;
    }
    const std::string key = FKeyPath + Section;
    if (!FRegistry->KeyExists(key) || !FRegistry->OpenKey(key, false))
    {
        return nullptr;
    }
    return FRegistry.get();
}

// Null when the store is off, which makes the write methods drop the value. Registry exceptions
// are not caught here and reach the writer's caller.
TRegistry *TXWReg::OpenForWriting(const std::string &Section)
{
    if (FRegistry)
    {
        FRegistry->OpenKey(FKeyPath + Section, true);
    }
    return FRegistry.get();
}

bool TXWReg::ReadBool(const std::string &Section, const std::string &Name, bool Default)
{
    // A boolean is an integer value; anything but 0 is true.
    return ReadInteger(Section, Name, Default ? 1 : 0) != 0;
}

namespace
{

std::string UnreadKey(const std::string &Section, const std::string &Name)
{
    // Lower case makes differing spellings meet in one entry: section "Main" with name "Width"
    // becomes "main\width".
    return AsciiLowerCopy(Section + "\\" + Name);
}

} // namespace

template <typename T, typename TRead>
T TXWReg::Read(const std::string &Section, const std::string &Name, T Default, TRead ReadValue)
{
    // Values skipped after a failure are marked unread too, because their callers also hold a
    // default that says nothing about what is stored.
    if (FBatchFailed)
    {
        FUnread.insert(UnreadKey(Section, Name));
        return Default;
    }
    try
    {
        TRegistry *reg = OpenForReading(Section);
        return reg == nullptr ? Default : ReadValue(*reg, Default);
    }
    catch (const ERegistryException &error)
    {
        FUnread.insert(UnreadKey(Section, Name));
        FBatchFailed = true;
        // Only the first message is kept until TakeReadFailure() fetches it; later failures do not
        // overwrite it.
        if (FReadFailure.empty())
        {
            FReadFailure = error.what();
        }
        return Default;
    }
}

bool TXWReg::Unread(const std::string &Section, const std::string &Name) const
{
    return FUnread.count(UnreadKey(Section, Name)) != 0;
}

// Hands over the message and clears it, so it is reported once. The unread marks and the batch
// flag are not touched.
std::string TXWReg::TakeReadFailure()
{
    return std::exchange(FReadFailure, std::string());
}

std::int32_t TXWReg::ReadInteger(const std::string &Section, const std::string &Name, std::int32_t Default)
{
    // A missing value or one of another type reads as the default; only a failure of the store raises.
    return Read(Section,
                Name,
                Default,
                [&Name](TRegistry &Reg, std::int32_t Fallback)
                { return Reg.GetDataType(Name) == TRegDataType::rdInteger ? Reg.ReadInteger(Name) : Fallback; });
}

std::string TXWReg::ReadString(const std::string &Section, const std::string &Name, const std::string &Default)
{
    return Read(Section,
                Name,
                Default,
                [&Name](TRegistry &Reg, const std::string &Fallback)
                { return Reg.GetDataType(Name) == TRegDataType::rdString ? Reg.ReadString(Name) : Fallback; });
}

void TXWReg::WriteBool(const std::string &Section, const std::string &Name, bool Value)
{
    WriteInteger(Section, Name, Value ? 1 : 0);
}

void TXWReg::WriteInteger(const std::string &Section, const std::string &Name, std::int32_t Value)
{
    // Without this check, saving all settings after a failed load would overwrite stored values
    // with defaults. WriteBool() is covered as well, since it goes through here.
    if (Unread(Section, Name))
    {
        return;
    }
    if (TRegistry *reg = OpenForWriting(Section))
    {
        reg->WriteInteger(Name, Value);
    }
}

void TXWReg::WriteString(const std::string &Section, const std::string &Name, const std::string &Value)
{
    if (Unread(Section, Name))
    {
        return;
    }
    if (TRegistry *reg = OpenForWriting(Section))
    {
        reg->WriteString(Name, Value);
    }
}
