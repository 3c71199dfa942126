// The registry's command-line tool, for installers and administrators: add, query, delete and export.
#pragma once

#include <iosfwd>

// The whole run of stravio-reg on its arguments (Argv[0] is the program). Results go to Out, failures and usage
// to Err. Returns 0 on success, 1 when a key or value is missing or the store fails, 2 on wrong usage.
int RegToolMain(int Argc, const char *const Argv[], std::ostream &Out, std::ostream &Err);
