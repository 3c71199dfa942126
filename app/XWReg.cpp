// The settings store over the registry layer.
#include "app/XWReg.h"

#include "platform/uProgramPath.h"

TRegRootKey RegistryRoot(TRootKey Root)
{
    // Both enumerations list the roots in the same order.
    return static_cast<TRegRootKey>(static_cast<int>(Root));
}

TXWReg::TXWReg(std::string Application, TRegistryDirs Dirs)
    : FApplication(Application.empty() ? ProgramTitle() : std::move(Application))
    , FDirs(std::move(Dirs))
{
    UpdateKeyPath();
}

TXWReg::~TXWReg() = default;

void TXWReg::SetPathValue(int Index, const std::string &Value)
{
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
        FRegistry = std::make_unique<TRegistry>(RegistryRoot(FRootKey), FDirs);
    }
    else
    {
        FRegistry.reset();
    }
}

TRegistry *TXWReg::OpenForReading(const std::string &Section)
{
    if (!FRegistry)
    {
        return nullptr;
    }
    const std::string Key = FKeyPath + Section;
    if (!FRegistry->KeyExists(Key) || !FRegistry->OpenKey(Key, false))
    {
        return nullptr;
    }
    return FRegistry.get();
}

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

std::int32_t TXWReg::ReadInteger(const std::string &Section, const std::string &Name, std::int32_t Default)
{
    try
    {
        TRegistry *Reg = OpenForReading(Section);
        // A missing value or one of another type raises, and reads as the default.
        return Reg == nullptr ? Default : Reg->ReadInteger(Name);
    }
    catch (const ERegistryException &)
    {
        return Default;
    }
}

std::string TXWReg::ReadString(const std::string &Section, const std::string &Name, const std::string &Default)
{
    try
    {
        TRegistry *Reg = OpenForReading(Section);
        // A missing value or one of another type raises, and reads as the default.
        return Reg == nullptr ? Default : Reg->ReadString(Name);
    }
    catch (const ERegistryException &)
    {
        return Default;
    }
}

void TXWReg::WriteBool(const std::string &Section, const std::string &Name, bool Value)
{
    WriteInteger(Section, Name, Value ? 1 : 0);
}

void TXWReg::WriteInteger(const std::string &Section, const std::string &Name, std::int32_t Value)
{
    if (TRegistry *Reg = OpenForWriting(Section))
    {
        Reg->WriteInteger(Name, Value);
    }
}

void TXWReg::WriteString(const std::string &Section, const std::string &Name, const std::string &Value)
{
    if (TRegistry *Reg = OpenForWriting(Section))
    {
        Reg->WriteString(Name, Value);
    }
}
