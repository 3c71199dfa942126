// The commands of the command-line companion: convert, publish, scan and dump, run on the editor's own
// reading, writing, scanning and publishing sequences.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class TLinkTree;

// A command line that cannot be understood; the program prints the usage line and exits with 2.
class EUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs the command line (without the program name) and returns the exit code. Failures of the work itself
// ("Cannot open file %s" ...) and usage errors are raised to the caller.
int RunCommandLine(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);

extern const char *const UsageLine;
extern const char *const HelpText;

// --- What every command uses -------------------------------------------------------------------------------

// A parsed command line: positional words, options with a value, and flags.
struct TParsed
{
    std::vector<std::string> Words;
    std::map<std::string, std::string> Values;
    std::set<std::string> Flags;

    std::string Value(const std::string &Name, const std::string &Default) const;
};

// Parses Args from position From; EUsageError for an unknown option, a missing value, or fewer or more
// positional words than allowed.
TParsed Parse(const std::vector<std::string> &Args,
              std::size_t From,
              const std::set<std::string> &ValueOptions,
              const std::set<std::string> &FlagOptions,
              std::size_t MinWords,
              std::size_t MaxWords);

// A progress line on standard error, only when it is a terminal.
class TProgress
{
public:
    explicit TProgress(std::ostream &Err);
    ~TProgress();
    void Show(const std::string &Text);

private:
    std::ostream &FErr;
    bool FShown;
    bool FUsed = false;
};

// Reads a link file (or any HTML page) into Tree, in place of what it held.
void Load(TLinkTree &Tree, const std::string &FileName, std::ostream &Err);

// Writes the link file to Target, or to Out when Target is "-" or empty.
void Save(TLinkTree &Tree, const std::string &Target, std::ostream &Out);

// The editor's default deployment directory.
std::string DefaultDeployment();

// The commands that live in units of their own.
int ExportCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
int FindCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
int DedupeCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
int ImportBrowserCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
int CheckCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
