// Where the running program lives and where this user's data and configuration go.
#pragma once

#include <string>

// The running program file, with symbolic links resolved; empty when the system cannot tell.
std::string ProgramFile();

// The directory of the running program file, with its trailing "/".
std::string ProgramDir();

// The directory of the program's own files (hwtimages/, hwt.html), with its trailing "/": the program's
// directory when they lie beside it (the build tree, or a copy laid out like it), otherwise the installed
// <prefix>/share/stravio/ that belongs to the program's <prefix>/bin/.
std::string ProgramFilesDir();

// Whether the program's files lie beside it. Only such a copy keeps its default deployment directory
// there; an installed one is the system's, and keeps it under the user's data directory.
bool FilesBesideProgram();

// The program's name without directory and extension: the title a program has until it sets another.
std::string ProgramTitle();

// $HOME, or empty when it is unset.
std::string HomeDir();

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, or ~/.local/share and ~/.config when they are unset or not absolute.
std::string DataHome();
std::string ConfigHome();
