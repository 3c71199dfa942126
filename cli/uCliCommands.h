// The commands of the command-line companion, run on the editor's own reading, writing, scanning and
// publishing sequences, and the program's whole run with its error reports and exit codes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/uCliSupport.h"

// A command runs on the words after its name and returns the exit code; failures are raised.
using TCliRun = int (*)(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);

// One row of the command table. A new command puts its body in a unit of its own and adds its row.
struct TCliCommand
{
    const char *Name;
    const char *Synopsis;    // the arguments after the name, as the usage line shows them
    const char *Description; // the help text's lines under the synopsis, each indented by six blanks
    TCliRun Run;
};

const std::vector<TCliCommand> &CliCommands();

// Runs the command line (without the program name) and returns the exit code. Failures of the work itself
// and usage errors are raised to the caller.
int RunCommandLine(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);

// The program's whole run on its standard streams: errors are reported as "stravio: <file>: <reason>" (or
// "stravio: <message>") on standard error; a usage error exits with 2 after the command's usage, any
// other failure, a failed write to standard output included, with 1.
int StravioMain(const std::vector<std::string> &Args);

// The commands that live in units of their own.
int ExportCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
int FindCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
int DedupeCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
int ImportBrowserCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
// Each program supplies its own check: the link check itself, or the launcher of the program that runs it.
int CheckCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);
