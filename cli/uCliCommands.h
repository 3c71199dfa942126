// The commands of the command-line companion: convert, publish, scan and dump, run on the editor's own
// reading, writing, scanning and publishing sequences.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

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
