// What the commands of `stravio` share: their arguments, link files read and written by name ("-" for
// standard input and output), standard output over its descriptor, and the progress line.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

class TLinkTree;
class THTMLDCMSTreeViewPArser;

// A command line that cannot be understood: the program prints the usage (the command's, once the command is
// known) and exits with 2.
class EUsageError : public std::runtime_error
{
public:
    explicit EUsageError(const std::string &Message, std::string Usage = {})
        : std::runtime_error(Message)
        , FUsage(std::move(Usage))
    {
    }

    const std::string &Usage() const
    {
        return FUsage;
    }

private:
    std::string FUsage;
};

// A parsed command line: positional words, options with a value, and flags.
struct TParsed
{
    std::vector<std::string> Words;
    std::map<std::string, std::string> Values;
    std::set<std::string> Flags;

    std::string Value(const std::string &Name, const std::string &Default) const;
};

// Splits a command's arguments (the words after its name) into words, "--name VALUE" or "--name=VALUE"
// options and flags; "--" ends the options, and "-" alone is a word. EUsageError for an unknown option, a
// missing value, and fewer or more words than allowed.
TParsed ParseArgs(const std::vector<std::string> &Args,
                  const std::set<std::string> &ValueOptions,
                  const std::set<std::string> &FlagOptions,
                  std::size_t MinWords,
                  std::size_t MaxWords);

// The file that an input or output argument names: "-" is standard input or output; so is a missing output.
std::string InputFile(const std::string &Arg);
std::string OutputFile(const std::string &Arg);

// The editor's default deployment directory.
std::string DefaultDeployment();

// A warning of a load, for Err.
using TWarn = std::function<void(const std::string &)>;

// Runs Read with a reader that shows how many links it has read on a progress line of Err, and what tells a
// warning there.
void ReadWithProgress(std::ostream &Err, const std::function<void(THTMLDCMSTreeViewPArser &, const TWarn &)> &Read);

// Reads a link file or any HTML page into Tree as the editor opens it, with a progress line for large files.
void LoadLinkFile(TLinkTree &Tree, const std::string &Arg, std::ostream &Err);

// Writes Tree as a link file to what Arg names, or to Out for "-" or nothing. Out is flushed first, so that
// what a command printed before stays in front; the program's own standard output (a TDescriptorBuf) is
// written in place through its descriptor.
void SaveLinkFile(TLinkTree &Tree, const std::string &Arg, std::ostream &Out);

// LoadLinkFile of InArg, then SaveLinkFile to OutArg; a named file is written while the link file is read.
void ConvertLinkFile(const std::string &InArg, const std::string &OutArg, std::ostream &Out, std::ostream &Err);

// A stream buffer that writes to a descriptor and keeps the first write error, so that a failed standard
// output (a full disk, a closed pipe) ends the program with the system's reason.
class TDescriptorBuf : public std::streambuf
{
public:
    explicit TDescriptorBuf(int Fd);
    ~TDescriptorBuf() override;

    int Fd() const
    {
        return FFd;
    }

    // The error number of the first failed write, 0 while none failed.
    int Error() const
    {
        return FError;
    }

protected:
    int_type overflow(int_type Ch) override;
    std::streamsize xsputn(const char *Data, std::streamsize Count) override;
    int sync() override;

private:
    bool Drain();

    int FFd;
    int FError = 0;
    std::vector<char> FBuffer;
};

// A progress line on standard error, only when it is a terminal; cleared again at the end.
class TProgress
{
public:
    explicit TProgress(std::ostream &Err);
    ~TProgress();
    TProgress(const TProgress &) = delete;
    TProgress &operator=(const TProgress &) = delete;

    void Show(const std::string &Text);

private:
    std::ostream &FErr;
    bool FShown;
    bool FUsed = false;
};
