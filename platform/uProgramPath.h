// Where the running program lives and where this user's data and configuration go.
#pragma once

#include <string>

// The running program file, with symbolic links resolved; empty when the system cannot tell.
std::string ProgramFile();

// The directory of the running program file, with its trailing "/".
std::string ProgramDir();

// The program's name without directory and extension: the title a program has until it sets another.
std::string ProgramTitle();

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, or ~/.local/share and ~/.config when they are unset or not absolute.
std::string DataHome();
std::string ConfigHome();
