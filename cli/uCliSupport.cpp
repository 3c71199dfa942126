// What the commands of `stravio` share.
#include "cli/uCliSupport.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "app/uHWTController.h"
#include "common/Errors.h"
#include "common/FileIO.h"
#include "document/uLinkDocument.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"
#include "platform/uProgramPath.h"

// The default stands in for an option that was not given at all. One given with nothing after the
// equals sign, as in --home=, yields the empty string.
std::string TParsed::Value(const std::string &Name, const std::string &Default) const
{
    auto found = Values.find(Name);
    return found == Values.end() ? Default : found->second;
}

// Options and words may come in any mixture; the words keep their order. An option given twice
// keeps its last value. The number of words is checked at the end, so an unknown option is
// reported before a missing argument.
TParsed ParseArgs(const std::vector<std::string> &Args,
                  const std::set<std::string> &ValueOptions,
                  const std::set<std::string> &FlagOptions,
                  std::size_t MinWords,
                  std::size_t MaxWords)
{
    TParsed parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < Args.size(); ++i)
    {
        const std::string &arg = Args[i];
        // Only the first "--" is dropped; a second one is an ordinary word, since the options have
        // ended by then.
        if (!optionsEnded && arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        // The length test makes a lone "-" a word, as it names a standard stream, and it keeps
        // arg[0] from being asked of an empty argument.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-')
        {
            parsed.Words.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        // Split at the first equals sign, so "--home=a=b" gives the name --home and the value
        // "a=b".
        if (std::size_t equals = arg.find('='); equals != std::string::npos)
        {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }
        if (ValueOptions.count(name))
        {
            if (!inlineValue)
            {
                if (i + 1 >= Args.size())
                    throw EUsageError("option " + name + " needs a value");
                // The next argument is taken whatever it looks like, even with a leading dash, and
                // i moves on so that it is not read again as a word.
                value = Args[++i];
            }
            parsed.Values[name] = value;
        }
        else if (FlagOptions.count(name) && !inlineValue)
            parsed.Flags.insert(name);
        else
            throw EUsageError("unknown option " + arg);
    }
    if (parsed.Words.size() < MinWords)
        throw EUsageError("missing arguments");
    if (parsed.Words.size() > MaxWords)
        throw EUsageError("too many arguments");
    return parsed;
}

std::string InputFile(const std::string &Arg)
{
    return Arg == "-" ? "/dev/stdin" : Arg;
}

std::string OutputFile(const std::string &Arg)
{
    return Arg.empty() || Arg == "-" ? "/dev/stdout" : Arg;
}

std::string DefaultDeployment()
{
    return DefaultDeployDir(FilesBesideProgram() ? ProgramDir() : std::string(), DataHome());
}

namespace
{
// A file of its own in the temporary directory, removed again at the end.
struct TTempFile
{
    // Just the name is needed, since SaveTree opens the file by it; the descriptor is closed at
    // once. If the constructor throws, the destructor does not run, which is right as no file was
    // made.
    TTempFile()
    {
        Name = (std::filesystem::temp_directory_path() / "stravio-XXXXXX").string();
        // mkstemp writes the final name over the X's in place, so Name afterwards holds the real
        // path.
        int fd = ::mkstemp(Name.data());
        if (fd < 0)
            throw EFCreateError(Name, SystemReason(errno));
        ::close(fd);
    }

    ~TTempFile()
    {
        ::unlink(Name.c_str());
    }

    std::string Name;
};
} // namespace

// The progress line lives exactly as long as this call: it is erased on return, and also when Read
// throws.
void ReadWithProgress(std::ostream &Err, const std::function<void(THTMLDCMSTreeViewPArser &, const TWarn &)> &Read)
{
    TProgress progress(Err);
    THTMLDCMSTreeViewPArser reader;
    std::size_t links = 0;
    reader.OnLinkRead = [&](THTMLDCMSTreeViewPArser &, std::string_view, std::string_view)
    {
        if (++links % 10000 == 0)
            progress.Show("Reading: " + std::to_string(links) + " links");
    };
    Read(reader, [&Err](const std::string &Warning) { Err << "stravio: warning: " << Warning << '\n'; });
}

void LoadLinkFile(TLinkTree &Tree, const std::string &Arg, std::ostream &Err)
{
    ReadWithProgress(Err,
                     [&](THTMLDCMSTreeViewPArser &Reader, const TWarn &Warn)
                     { LoadTree(Reader, Tree, InputFile(Arg), nullptr, Warn); });
}

void SaveLinkFile(TLinkTree &Tree, const std::string &Arg, std::ostream &Out)
{
    // The tree may be written through another descriptor, opened by name, so what Out still holds
    // must go first or it would come out after the tree.
    Out.flush();
    THtmlContainerFromDCTreeView writer;
    std::string target = OutputFile(Arg);
    if (target == "/dev/stdout")
    {
        // A stream on a descriptor is written by that descriptor's path, /dev/fd/1 for the
        // program's standard output, which spares the temporary file.
        if (auto descriptor = dynamic_cast<TDescriptorBuf *>(Out.rdbuf()))
            target = "/dev/fd/" + std::to_string(descriptor->Fd());
    }
    if (target != "/dev/stdout")
    {
        SaveTree(writer, Tree, target, nullptr);
        return;
    }
    // Standard output is some other stream (a caller's own): the bytes reach it through a temporary file.
    TTempFile temp;
    SaveTree(writer, Tree, temp.Name, nullptr);
    Out << ReadFileBytes(temp.Name);
}

void ConvertLinkFile(const std::string &InArg, const std::string &OutArg, std::ostream &Out, std::ostream &Err)
{
    TLinkTree tree;
    const std::string target = OutputFile(OutArg);
    if (target == "/dev/stdout")
    {
        // What reaches standard output stays whole: nothing of it is written before the file is read.
        LoadLinkFile(tree, InArg, Err);
        SaveLinkFile(tree, OutArg, Out);
        return;
    }
    THtmlContainerFromDCTreeView writer;
    ReadWithProgress(Err,
                     [&](THTMLDCMSTreeViewPArser &Reader, const TWarn &Warn)
                     { LoadAndSaveTree(Reader, tree, InputFile(InArg), writer, target, Warn); });
}

// --- TDescriptorBuf ------------------------------------------------------------------------------------------

TDescriptorBuf::TDescriptorBuf(int Fd)
    : FFd(Fd)
    , FBuffer(1 << 16)
{
    // The whole buffer is offered, so overflow comes into play once all 65536 bytes are filled.
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
}

TDescriptorBuf::~TDescriptorBuf()
{
    // A failure here reaches nobody; whoever needs to know flushes first and asks Error().
    Drain();
}

// Writes the pending bytes, going on after a short write: with 65536 pending and 4096 taken, data
// moves by 4096 and 61440 are left. FError is never cleared here, so after one failure each later
// call writes nothing and returns false.
bool TDescriptorBuf::Drain()
{
    const char *data = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
    // After a failure the rest is dropped: the program is going to report it and end.
    while (left > 0 && FError == 0)
    {
        ssize_t written = ::write(FFd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that returns 0 sets no errno, so EIO stands for it; FError must not stay 0
            // after a failure.
            FError = written < 0 ? errno : EIO;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return FError == 0;
}

TDescriptorBuf::int_type TDescriptorBuf::overflow(int_type Ch)
{
    if (!Drain())
        return traits_type::eof();
    // Called with eof, overflow is a plain flush with no character to store. Otherwise the drained
    // buffer has room for Ch.
    if (!traits_type::eq_int_type(Ch, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(Ch);
        pbump(1);
    }
    return traits_type::not_eof(Ch);
}

// Fills the buffer piece by piece: 100000 bytes into an empty one go as 65536, a drain, then
// 34464. After a failed drain the short count tells the stream that the write failed.
std::streamsize TDescriptorBuf::xsputn(const char *Data, std::streamsize Count)
{
    std::streamsize done = 0;
    while (done < Count)
    {
        std::streamsize room = epptr() - pptr();
        if (room == 0)
        {
            if (!Drain())
                return done;
            continue;
        }
        std::streamsize part = std::min(room, Count - done);
        traits_type::copy(pptr(), Data + done, static_cast<std::size_t>(part));
        pbump(static_cast<int>(part));
        done += part;
    }
    return done;
}

int TDescriptorBuf::sync()
{
    return Drain() ? 0 : -1;
}

// --- TProgress -----------------------------------------------------------------------------------------------

TProgress::TProgress(std::ostream &Err)
    : FErr(Err)
    , FShown(::isatty(STDERR_FILENO) == 1)
{
}

TProgress::~TProgress()
{
    // Nothing is sent when no progress was shown, so a quiet run leaves the terminal as it was.
    if (FShown && FUsed)
        FErr << "\r\033[K" << std::flush;
}

void TProgress::Show(const std::string &Text)
{
    if (!FShown)
        return;
    FUsed = true;
    // The carriage return and the erase sequence clear the old line first, so a shorter text
    // leaves no remains of a longer one.
    FErr << "\r\033[K" << Text << std::flush;
}
