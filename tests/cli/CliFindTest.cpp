// Tests of stravio find and stravio dedupe, run through the command line's own entry on real files.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/uCliCommands.h"
#include "common/Errors.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace
{
// Calls the command line's entry function in the test's own process, with string streams in place
// of the standard ones, on a small link file. The file holds pairs that differ only in how an
// address is spelled, plus one address with a fragment. The fixture writes it anew for each test,
// and Run empties both streams first, so Out and Err show the last command alone. Wrong usage is
// seen here as an exception, not as an exit code.
const char *const LinkFile = "<html><body><h1>Top</h1><dl>\n"
                             "<dt><h3>News</h3><dl><dt><a href=\"https://www.lemonde.fr/\">Le Monde</a><dd>Café "
                             "reading\n"
                             "<dt><a href=\"https://bbc.co.uk/\">BBC</a></dl>\n"
                             "<dt><a href=\"HTTPS://www.LeMonde.fr:443\">Le Monde again</a>\n"
                             "<dt><a href=\"https://bbc.co.uk\">BBC again</a>\n"
                             "<dt><a href=\"https://bbc.co.uk/#sport\">BBC Sport</a>\n"
                             "</dl></body></html>\n";

class CliFindTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::ofstream(File, std::ios::binary) << LinkFile;
    }

    int Run(const std::vector<std::string> &Args)
    {
        Out.str("");
        Err.str("");
        return RunCommandLine(Args, Out, Err);
    }

    // Declared before File, whose path is built from it.
    TTempDir Dir{"stravio-cli-find"};
    std::string File = Dir.Path() + "/links.htm";
    std::ostringstream Out, Err;
};

struct TFindCase
{
    const char *Name;
    std::vector<std::string> Words;
    const char *Expected;
};

// Words match without regard to case or accents, and in notes too: "CAFE" finds Le Monde through
// "Café reading". Several words must all match, and no match still exits with 0.
const TFindCase FindCases[] = {
    {"ByNotesWithoutAccent", {"CAFE"}, "Top/News\tLe Monde\thttps://www.lemonde.fr/\n"},
    {"EveryWord", {"monde", "again"}, "Top\tLe Monde again\tHTTPS://www.LeMonde.fr:443\n"},
    {"WordsInOneArgument", {"bbc sport"}, "Top\tBBC Sport\thttps://bbc.co.uk/#sport\n"},
    {"LinksOnlyNotFolders", {"news"}, ""},
    {"Nothing", {"nowhere"}, ""},
};

class CliFindCaseTest : public CliFindTest, public testing::WithParamInterface<TFindCase>
{
};

TEST_P(CliFindCaseTest, PrintsPathTitleAndAddress)
{
    std::vector<std::string> args{"find", File};
    args.insert(args.end(), GetParam().Words.begin(), GetParam().Words.end());
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(Out.str(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFindCaseTest, testing::ValuesIn(FindCases), TRowName());

TEST_F(CliFindTest, RefusesWhatItCannotDo)
{
    EXPECT_THROW(Run({"find", File}), EUsageError);
    // A word of blanks counts as no word at all.
    EXPECT_THROW(Run({"find", File, "  "}), EUsageError);
    // An unreadable file is no usage error, so only the general exception type is asked for.
    EXPECT_THROW(Run({"find", Dir.Path() + "/missing.htm", "x"}), std::exception);
    EXPECT_THROW(Run({"dedupe"}), EUsageError);
    EXPECT_THROW(Run({"dedupe", File, "a", "b"}), EUsageError);
}

TEST_F(CliFindTest, DedupeKeepsTheFirstOfEachAddress)
{
    std::string out = Dir.Path() + "/out.htm";
    EXPECT_EQ(Run({"dedupe", File, out}), 0);
    // Le Monde's two addresses differ in letter case, the port 443 that https implies, and the
    // final slash; the BBC's two in the slash alone. That makes one later copy for each of two
    // addresses.
    EXPECT_EQ(Err.str(), "stravio: removed 2 later copies of 2 addresses\n");
    EXPECT_EQ(Run({"dump", out}), 0);
    std::string dump = Out.str();
    EXPECT_NE(dump.find("Le Monde"), std::string::npos);
    EXPECT_EQ(dump.find("Le Monde again"), std::string::npos);
    EXPECT_EQ(dump.find("BBC again"), std::string::npos);
    EXPECT_NE(dump.find("BBC Sport"), std::string::npos); // another fragment is another address
    // Nothing is left to remove, and standard output takes the file without OUT.
    EXPECT_EQ(Run({"dedupe", out}), 0);
    // The report goes to the error stream, which leaves standard output to the link file.
    EXPECT_EQ(Err.str(), "stravio: removed 0 later copies of 0 addresses\n");
    EXPECT_NE(Out.str().find("<h1>Top</h1>"), std::string::npos);
}
} // namespace
