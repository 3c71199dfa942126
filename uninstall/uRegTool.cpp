// stravio-reg: one command per run on the registry store of this system (or of STRAVIO_REGISTRY_DIR).
#include "uninstall/uRegTool.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/FileIO.h"
#include "platform/uRegistry.h"

namespace
{

const char *const Usage =
    "Usage:\n"
    "  stravio-reg add KEY                       create KEY and the keys above it\n"
    "  stravio-reg add KEY NAME TEXT             set the string value NAME of KEY\n"
    "  stravio-reg add --integer KEY NAME NUMBER set the 32-bit integer value NAME of KEY\n"
    "  stravio-reg query KEY [NAME]              print the value NAME, or KEY's values and subkeys\n"
    "  stravio-reg delete KEY [NAME]             delete KEY with all below it, or its value NAME\n"
    "  stravio-reg export KEY [FILE]             write KEY and all below it as text\n"
    "KEY is ROOT\\PATH, ROOT one of HKEY_LOCAL_MACHINE (HKLM), HKEY_CURRENT_USER (HKCU),\n"
    "HKEY_CLASSES_ROOT (HKCR), HKEY_USERS (HKU), HKEY_CURRENT_CONFIG (HKCC), HKEY_PERFORMANCE_DATA,\n"
    "HKEY_DYN_DATA. STRAVIO_REGISTRY_DIR, when set, selects a store other than the system's.\n";

struct TUsageError
{
    std::string Message;
};

struct TNotFound
{
    std::string Message;
};

// "HKLM\Software\X" as root and absolute path.
std::pair<TRegRootKey, std::string> SplitKey(const std::string &Key)
{
    const auto Sep = Key.find('\\');
    const auto Root = ParseRootKey(Key.substr(0, Sep));
    if (!Root)
    {
        throw TUsageError{"Unknown root in key " + Key};
    }
    return {*Root, Sep == std::string::npos ? std::string("\\") : Key.substr(Sep)};
}

std::string Quoted(const std::string &Text)
{
    std::string Result = "\"";
    for (const char C : Text)
    {
        switch (C)
        {
        case '\\':
            Result += "\\\\";
            break;
        case '"':
            Result += "\\\"";
            break;
        case '\n':
            Result += "\\n";
            break;
        case '\r':
            Result += "\\r";
            break;
        default:
            Result += C;
        }
    }
    return Result + "\"";
}

void OpenExisting(TRegistry &Reg, const std::string &Path, const std::string &Key)
{
    if (!Reg.OpenKey(Path, false))
    {
        throw TNotFound{"No such key: " + Key};
    }
}

// An administrator should know when a machine-wide change only reached this user's copy.
void NoteRedirection(const TRegistry &Reg, std::ostream &Err)
{
    if (Reg.Redirected())
    {
        Err << "stravio-reg: no right to write the machine-wide store; the change went to this user's copy\n";
    }
}

int Add(const std::vector<std::string> &Args, std::ostream &Err)
{
    bool Integer = false;
    std::vector<std::string> Rest;
    for (const auto &A : Args)
    {
        if (A == "--integer")
        {
            Integer = true;
        }
        else
        {
            Rest.push_back(A);
        }
    }
    if (Rest.size() != 1 && Rest.size() != 3)
    {
        throw TUsageError{"add takes KEY, or KEY NAME DATA"};
    }
    const auto [Root, Path] = SplitKey(Rest[0]);
    TRegistry Reg(Root);
    NoteRedirection(Reg, Err);
    Reg.OpenKey(Path, true);
    if (Rest.size() == 1)
    {
        return 0;
    }
    if (Integer)
    {
        std::int32_t Number = 0;
        const std::string &Text = Rest[2];
        const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
        if (Ec != std::errc() || End != Text.data() + Text.size())
        {
            throw TUsageError{"Not a 32-bit integer: " + Text};
        }
        Reg.WriteInteger(Rest[1], Number);
    }
    else
    {
        Reg.WriteString(Rest[1], Rest[2]);
    }
    return 0;
}

int Query(const std::vector<std::string> &Args, std::ostream &Out)
{
    if (Args.empty() || Args.size() > 2)
    {
        throw TUsageError{"query takes KEY [NAME]"};
    }
    const auto [Root, Path] = SplitKey(Args[0]);
    TRegistry Reg(Root);
    OpenExisting(Reg, Path, Args[0]);
    if (Args.size() == 2)
    {
        switch (Reg.GetDataType(Args[1]))
        {
        case TRegDataType::rdString:
            Out << Reg.ReadString(Args[1]) << '\n';
            return 0;
        case TRegDataType::rdInteger:
            Out << Reg.ReadInteger(Args[1]) << '\n';
            return 0;
        case TRegDataType::rdUnknown:
            break;
        }
        throw TNotFound{"No value " + Args[1] + " in " + Args[0]};
    }
    for (const auto &Name : Reg.GetValueNames())
    {
        if (Reg.GetDataType(Name) == TRegDataType::rdInteger)
        {
            Out << Name << "\tinteger\t" << Reg.ReadInteger(Name) << '\n';
        }
        else
        {
            Out << Name << "\tstring\t" << Reg.ReadString(Name) << '\n';
        }
    }
    for (const auto &Name : Reg.GetKeyNames())
    {
        Out << Name << "\\\n";
    }
    return 0;
}

int Delete(const std::vector<std::string> &Args, std::ostream &Err)
{
    if (Args.empty() || Args.size() > 2)
    {
        throw TUsageError{"delete takes KEY [NAME]"};
    }
    const auto [Root, Path] = SplitKey(Args[0]);
    TRegistry Reg(Root);
    NoteRedirection(Reg, Err);
    if (Args.size() == 1)
    {
        if (!Reg.DeleteKey(Path))
        {
            throw TNotFound{"No such key: " + Args[0]};
        }
        return 0;
    }
    OpenExisting(Reg, Path, Args[0]);
    if (!Reg.DeleteValue(Args[1]))
    {
        throw TNotFound{"No value " + Args[1] + " in " + Args[0]};
    }
    return 0;
}

// Every key below the given one in pre-order, each with its values, as sections "[ROOT\PATH]".
std::string ExportText(TRegistry &Reg, const std::string &RootName, const std::string &Path)
{
    std::ostringstream Text;
    std::vector<std::string> Pending{Path};
    while (!Pending.empty())
    {
        const std::string Key = std::move(Pending.back());
        Pending.pop_back();
        if (!Reg.OpenKey(Key, false))
        {
            continue; // deleted by someone else meanwhile
        }
        Text << '[' << RootName << (Reg.CurrentPath() == "\\" ? "" : Reg.CurrentPath()) << "]\n";
        for (const auto &Name : Reg.GetValueNames())
        {
            Text << (Name.empty() ? std::string("@") : Quoted(Name)) << '=';
            if (Reg.GetDataType(Name) == TRegDataType::rdInteger)
            {
                char Hex[9];
                std::snprintf(Hex, sizeof Hex, "%08x", static_cast<std::uint32_t>(Reg.ReadInteger(Name)));
                Text << "dword:" << Hex << '\n';
            }
            else
            {
                Text << Quoted(Reg.ReadString(Name)) << '\n';
            }
        }
        Text << '\n';
        const auto Subkeys = Reg.GetKeyNames();
        const std::string Base = Reg.CurrentPath() == "\\" ? std::string() : Reg.CurrentPath();
        for (auto It = Subkeys.rbegin(); It != Subkeys.rend(); ++It)
        {
            Pending.push_back(Base + "\\" + *It);
        }
    }
    return Text.str();
}

int Export(const std::vector<std::string> &Args, std::ostream &Out)
{
    if (Args.empty() || Args.size() > 2)
    {
        throw TUsageError{"export takes KEY [FILE]"};
    }
    const auto [Root, Path] = SplitKey(Args[0]);
    TRegistry Reg(Root);
    OpenExisting(Reg, Path, Args[0]);
    const std::string Text = ExportText(Reg, RootKeyName(Root), Path);
    if (Args.size() == 2)
    {
        WriteFileAtomically(Args[1], Text);
    }
    else
    {
        Out << Text;
    }
    return 0;
}

} // namespace

int RegToolMain(int Argc, const char *const Argv[], std::ostream &Out, std::ostream &Err)
{
    if (Argc < 2)
    {
        Err << Usage;
        return 2;
    }
    const std::string Command = Argv[1];
    const std::vector<std::string> Args(Argv + 2, Argv + Argc);
    try
    {
        if (Command == "add")
        {
            return Add(Args, Err);
        }
        if (Command == "query")
        {
            return Query(Args, Out);
        }
        if (Command == "delete")
        {
            return Delete(Args, Err);
        }
        if (Command == "export")
        {
            return Export(Args, Out);
        }
        if (Command == "--help" || Command == "-h")
        {
            Out << Usage;
            return 0;
        }
        throw TUsageError{"Unknown command " + Command};
    }
    catch (const TUsageError &E)
    {
        Err << "stravio-reg: " << E.Message << '\n' << Usage;
        return 2;
    }
    catch (const TNotFound &E)
    {
        Err << "stravio-reg: " << E.Message << '\n';
        return 1;
    }
    catch (const std::exception &E)
    {
        Err << "stravio-reg: " << E.what() << '\n';
        return 1;
    }
}
