// Starting a command line without a shell and waiting for its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of a command line as a POSIX shell splits them: blanks, tabs and newlines separate words; single
// quotes keep everything literally; double quotes keep everything but a backslash before $ ` " \ or a newline;
// outside quotes a backslash keeps the next character (and a backslash-newline vanishes). Nothing is
// expanded. Nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view CommandLine);

// The executable a command word names: a word with a "/" as it stands, any other looked up in PATH (the
// system's default path when PATH is unset). Empty and relative PATH entries are skipped, so the current
// directory is never searched unless PATH names it by its full path. Empty when there is no such regular
// executable file.
std::string FindProgram(const std::string &Word);

// Starts Program with Args (Args[0] included) and waits for its end however long it takes. The process gets the
// caller's environment and directory, standard input, output and error and no other open file, and a process
// group of its own (given the terminal while it runs, when the caller has it). A file the system cannot
// execute is not run any other way. The process's exit code (128 and the signal's number when a signal ended
// it), or nothing when the process could not be started.
std::optional<int> RunProgramAndWait(const std::string &Program, const std::vector<std::string> &Args);
