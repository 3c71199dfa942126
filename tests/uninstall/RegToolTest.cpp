// The registry tool as an installer uses it: add, query, delete and export through the real program.
#include "ProgramRun.h"
#include "tests/support/RowName.h"

namespace
{

// Drives stravio-reg as a separate process and judges it by exit code, output and error text. The
// fixture's temporary directory holds the store, so what one run writes the next run in the same
// test can read, while other tests start with an empty store. Reg hands back the result whatever
// it is; Ok is for steps that have to succeed. The failures are a table of cases run through one
// test body.
class RegToolTest : public ::testing::Test
{
protected:
    TProgramResult Reg(const std::vector<std::string> &Args)
    {
        return RunProgram(
            BuiltProgram("stravio-reg"), Args, Temp.Path(), {"STRAVIO_REGISTRY_DIR=" + Temp.Path() + "/reg"});
    }

    void Ok(const std::vector<std::string> &Args)
    {
        const auto r = Reg(Args);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }

    TTempDir Temp;
};

TEST_F(RegToolTest, AddQueryDeleteAndExport)
{
    const std::string key = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";
    Ok({"add", key, "UninstallString", "'/opt/my app/uninstall' --all"});
    // Query gives -5 back as written, while the export shows the 32 bits: 4294967296 - 5 =
    // 4294967291, which is fffffffb.
    Ok({"add", "--integer", key, "EstimatedSize", "-5"});
    Ok({"add", key, "Quote\"Back\\slash", "line\nbreak"});
    // Without a name and value only the key is made, together with Sub on the way to it.
    Ok({"add", key + "\\Sub\\Deeper"});
    Ok({"add", "HKEY_CURRENT_USER\\Software", "Where", "user"});

    // The value was added as UninstallString: names are found whatever their case.
    EXPECT_EQ(Reg({"query", key, "uninstallstring"}).Out, "'/opt/my app/uninstall' --all\n");
    EXPECT_EQ(Reg({"query", key, "EstimatedSize"}).Out, "-5\n");
    // Values come first, by name and not in the order they were added, then the direct subkeys
    // with a backslash at the end; Deeper is not listed. The line break comes out raw here but as
    // \n in the export.
    EXPECT_EQ(Reg({"query", key}).Out,
              "EstimatedSize\tinteger\t-5\n"
              "Quote\"Back\\slash\tstring\tline\nbreak\n"
              "UninstallString\tstring\t'/opt/my app/uninstall' --all\n"
              "Sub\\\n");
    EXPECT_EQ(Reg({"export", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}).Out,
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App]\n"
              "\"EstimatedSize\"=dword:fffffffb\n"
              "\"Quote\\\"Back\\\\slash\"=\"line\\nbreak\"\n"
              "\"UninstallString\"=\"'/opt/my app/uninstall' --all\"\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App\\Sub]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App\\Sub\\Deeper]\n\n");
    // With a second argument the export goes into that file, and the short root name is written
    // out in full.
    Ok({"export", "HKCU", Temp.Path() + "/user.txt"});
    EXPECT_EQ(ReadText(Temp.Path() + "/user.txt"),
              "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\Software]\n\"Where\"=\"user\"\n\n");

    Ok({"delete", key, "EstimatedSize"});
    EXPECT_EQ(Reg({"query", key, "EstimatedSize"}).ExitCode, 1);
    Ok({"delete", key});
    EXPECT_EQ(Reg({"query", key}).ExitCode, 1);
    // Nothing is left to list under the parent, so Sub and Deeper went with their key.
    EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}).Out, "");
}

// ErrorStart is only the beginning of the error text, so the wording after it may change without
// breaking a case.
struct TFailureCase
{
    const char *Name;
    std::vector<std::string> Args;
    int ExitCode;
    const char *ErrorStart;
};

class RegToolFailureTest : public RegToolTest, public ::testing::WithParamInterface<TFailureCase>
{
};

TEST_P(RegToolFailureTest, ExitsWithTheReason)
{
    // Gives the cases on Present a key that exists, so that they fail for the missing value and
    // not for the key.
    Ok({"add", "HKLM\\Present", "Value", "x"});
    const auto r = Reg(GetParam().Args);
    EXPECT_EQ(r.ExitCode, GetParam().ExitCode);
    // Searching backwards from position 0 can match only there, which makes this a test for a
    // prefix.
    EXPECT_EQ(r.Err.rfind(GetParam().ErrorStart, 0), 0u) << r.Err;
}

// Status 2 stands for arguments that cannot be used, 1 for a key or value that is not there.
// 4294967296 is 2 to the power of 32, one more than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    RegToolFailureTest,
    ::testing::Values(
        TFailureCase{"NoCommand", {}, 2, "Usage:"},
        TFailureCase{"UnknownCommand", {"frobnicate"}, 2, "stravio-reg: Unknown command frobnicate"},
        TFailureCase{"UnknownRoot", {"query", "HKEY_NOWHERE\\x"}, 2, "stravio-reg: Unknown root"},
        TFailureCase{"NotAnInteger", {"add", "--integer", "HKLM\\x", "n", "12abc"}, 2, "stravio-reg: Not a"},
        TFailureCase{"TooLarge", {"add", "--integer", "HKLM\\x", "n", "4294967296"}, 2, "stravio-reg: Not a"},
        TFailureCase{"WrongArgumentCount", {"add", "HKLM\\x", "n"}, 2, "stravio-reg: add takes"},
        TFailureCase{"MissingKey", {"query", "HKLM\\Absent"}, 1, "stravio-reg: No such key"},
        TFailureCase{"MissingValue", {"query", "HKLM\\Present", "Other"}, 1, "stravio-reg: No value"},
        TFailureCase{"DeleteMissingKey", {"delete", "HKLM\\Absent"}, 1, "stravio-reg: No such key"},
        TFailureCase{"DeleteMissingValue", {"delete", "HKLM\\Present", "Other"}, 1, "stravio-reg: No value"},
        TFailureCase{"ExportMissingKey", {"export", "HKLM\\Absent"}, 1, "stravio-reg: No such key"}),
    TRowName());

TEST_F(RegToolTest, DamagedStoreIsReportedAndKept)
{
    // The file must lie where the tool looks for the machine's root, or the add would simply start
    // a new store.
    std::filesystem::create_directories(Temp.Path() + "/reg/machine");
    std::ofstream(Temp.Path() + "/reg/machine/HKEY_LOCAL_MACHINE.db") << "damaged";
    const auto r = Reg({"add", "HKLM\\x", "n", "v"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("is damaged"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadText(Temp.Path() + "/reg/machine/HKEY_LOCAL_MACHINE.db"), "damaged");
}

} // namespace
