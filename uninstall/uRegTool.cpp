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

// Runs one registry command and turns its outcome into text and an exit code. The entry point
// picks the handler by the first argument and passes it the rest; the handler splits the key into
// root and path, opens a registry object on that root and does its work there. Handlers return 0
// or throw, and the entry point alone maps exceptions to messages and to exit codes 1 and 2.
// Export walks the tree with the same registry object, moving its current key from one section to
// the next.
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

// Thrown for wrong arguments; ends the run with code 2 and the usage text. It does not derive from
// std::exception, so it needs its own catch clause.
struct TUsageError
{
    std::string Message;
};

// Thrown when the arguments are well formed but the key or value is absent; ends the run with code
// 1 and no usage text.
struct TNotFound
{
    std::string Message;
};

// "HKLM\Software\X" as root and absolute path.
std::pair<TRegRootKey, std::string> SplitKey(const std::string &Key)
{
    const auto sep = Key.find('\\');
    const auto root = ParseRootKey(Key.substr(0, sep));
    if (!root)
    {
        throw TUsageError{"Unknown root in key " + Key};
    }
    // The path keeps its leading backslash, so HKLM\Software\X gives \Software\X. A root alone
    // gives "\", the root key itself.
    return {*root, sep == std::string::npos ? std::string("\\") : Key.substr(sep)};
}

// Escapes backslash, quote and line breaks, so that a name or value stays on one line of the
// export and its end can be found: C:\a becomes "C:\\a" with the quotes included.
std::string Quoted(const std::string &Text)
{
    std::string result = "\"";
    for (const char c : Text)
    {
        switch (c)
        {
        case '\\':
            result += "\\\\";
            break;
        case '"':
            result += "\\\"";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result + "\"";
}

// Opens without creating, so that a mistyped key in a query, delete or export is reported and not
// added. Key is the user's own spelling, used for the message.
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
    bool integer = false;
    std::vector<std::string> rest;
    for (const auto &a : Args)
    {
        // The flag is taken out wherever it stands, so the operand count below does not depend on
        // it.
        if (a == "--integer")
        {
            integer = true;
        }
        else
        {
            rest.push_back(a);
        }
    }
    // Two operands are refused: a name without data has no meaning here.
    if (rest.size() != 1 && rest.size() != 3)
    {
        throw TUsageError{"add takes KEY, or KEY NAME DATA"};
    }
    const auto [Root, Path] = SplitKey(rest[0]);
    TRegistry reg(Root);
    NoteRedirection(reg, Err);
    // Creates what is missing of the path; the writes below go to the key opened here.
    reg.OpenKey(Path, true);
    if (rest.size() == 1)
    {
        return 0;
    }
    if (integer)
    {
        std::int32_t number = 0;
        const std::string &text = rest[2];
        const auto [End, Ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be consumed: 12x stops early, 2147483648 is out of range and empty
        // text has no digits, so all three are refused. A minus sign is accepted, a plus sign or
        // leading blank is not.
        if (Ec != std::errc() || End != text.data() + text.size())
        {
            throw TUsageError{"Not a 32-bit integer: " + text};
        }
        reg.WriteInteger(rest[1], number);
    }
    else
    {
        reg.WriteString(rest[1], rest[2]);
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
    TRegistry reg(Root);
    OpenExisting(reg, Path, Args[0]);
    if (Args.size() == 2)
    {
        // The stored type selects the matching read call; an unknown type falls out of the switch
        // and is reported as a missing value.
        switch (reg.GetDataType(Args[1]))
        {
        case TRegDataType::rdString:
            Out << reg.ReadString(Args[1]) << '\n';
            return 0;
        case TRegDataType::rdInteger:
            Out << reg.ReadInteger(Args[1]) << '\n';
            return 0;
        case TRegDataType::rdUnknown:
            break;
        }
        throw TNotFound{"No value " + Args[1] + " in " + Args[0]};
    }
    // Values are printed as name, type and data separated by tabs. Subkeys follow with a trailing
    // backslash, which tells them from values.
    for (const auto &name : reg.GetValueNames())
    {
        if (reg.GetDataType(name) == TRegDataType::rdInteger)
        {
            Out << name << "\tinteger\t" << reg.ReadInteger(name) << '\n';
        }
        else
        {
            Out << name << "\tstring\t" << reg.ReadString(name) << '\n';
        }
    }
    for (const auto &name : reg.GetKeyNames())
    {
        Out << name << "\\\n";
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
    TRegistry reg(Root);
    NoteRedirection(reg, Err);
    if (Args.size() == 1)
    {
        // The path goes straight to DeleteKey, without opening the key first; a false result is
        // reported as a missing key.
        if (!reg.DeleteKey(Path))
        {
            throw TNotFound{"No such key: " + Args[0]};
        }
        return 0;
    }
    // A value is deleted from the current key, so its key has to be opened first.
    OpenExisting(reg, Path, Args[0]);
    if (!reg.DeleteValue(Args[1]))
    {
        throw TNotFound{"No value " + Args[1] + " in " + Args[0]};
    }
    return 0;
}

// Every key below the given one in pre-order, each with its values, as sections "[ROOT\PATH]".
std::string ExportText(TRegistry &Reg, const std::string &RootName, const std::string &Path)
{
    std::ostringstream text;
    // A stack of absolute paths replaces recursion, so a deep tree does not deepen the call stack.
    std::vector<std::string> pending{Path};
    while (!pending.empty())
    {
        const std::string key = std::move(pending.back());
        pending.pop_back();
        if (!Reg.OpenKey(key, false))
        {
            continue; // deleted by someone else meanwhile
        }
        // The root's path is a lone backslash and is left out, giving [ROOT] rather than [ROOT\].
        text << '[' << RootName << (Reg.CurrentPath() == "\\" ? "" : Reg.CurrentPath()) << "]\n";
        for (const auto &name : Reg.GetValueNames())
        {
            // The value with the empty name is written as a bare @, which a value really named @
            // cannot be confused with, since that one is quoted.
            text << (name.empty() ? std::string("@") : Quoted(name)) << '=';
            if (Reg.GetDataType(name) == TRegDataType::rdInteger)
            {
                // Eight hex digits and the terminating null. The cast gives negative numbers their
                // two's complement form: 10 becomes 0000000a and -1 becomes ffffffff.
                char hex[9];
                std::snprintf(hex, sizeof hex, "%08x", static_cast<std::uint32_t>(Reg.ReadInteger(name)));
                text << "dword:" << hex << '\n';
            }
            else
            {
                text << Quoted(Reg.ReadString(name)) << '\n';
            }
        }
        text << '\n';
        // Read while this key is still the current one; the next round opens another.
        const auto subkeys = Reg.GetKeyNames();
        // Empty for the root, so that its child A becomes \A and not \\A.
        const std::string base = Reg.CurrentPath() == "\\" ? std::string() : Reg.CurrentPath();
        // Pushed in reverse because the last one pushed is taken first: with subkeys A and B, A
        // and all below it are written before B.
        for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it)
        {
            pending.push_back(base + "\\" + *it);
        }
    }
    return text.str();
}

int Export(const std::vector<std::string> &Args, std::ostream &Out)
{
    if (Args.empty() || Args.size() > 2)
    {
        throw TUsageError{"export takes KEY [FILE]"};
    }
    const auto [Root, Path] = SplitKey(Args[0]);
    TRegistry reg(Root);
    OpenExisting(reg, Path, Args[0]);
    // The text is complete before any of it is written, so a store failure during the walk leaves
    // no partial output.
    const std::string text = ExportText(reg, RootKeyName(Root), Path);
    if (Args.size() == 2)
    {
        WriteFileAtomically(Args[1], text);
    }
    else
    {
        Out << text;
    }
    return 0;
}

} // namespace

// Chooses the command by exact, case-sensitive comparison. An exception derived from
// std::exception, such as a failing store may raise, ends here as a message and code 1.
int RegToolMain(int Argc, const char *const Argv[], std::ostream &Out, std::ostream &Err)
{
    if (Argc < 2)
    {
        Err << Usage;
        return 2;
    }
    const std::string command = Argv[1];
    // Empty when the command stands alone; the check above ensures that Argv + 2 does not pass the
    // end.
    const std::vector<std::string> args(Argv + 2, Argv + Argc);
    try
    {
        if (command == "add")
        {
            return Add(args, Err);
        }
        if (command == "query")
        {
            return Query(args, Out);
        }
        if (command == "delete")
        {
            return Delete(args, Err);
        }
        if (command == "export")
        {
            return Export(args, Out);
        }
        if (command == "--help" || command == "-h")
        {
            Out << Usage;
            return 0;
        }
        throw TUsageError{"Unknown command " + command};
    }
    catch (const TUsageError &e)
    {
        Err << "stravio-reg: " << e.Message << '\n' << Usage;
        return 2;
    }
    catch (const TNotFound &e)
    {
        Err << "stravio-reg: " << e.Message << '\n';
        return 1;
    }
    catch (const std::exception &e)
    {
        Err << "stravio-reg: " << e.what() << '\n';
        return 1;
    }
}
