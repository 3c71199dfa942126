// The editor's whole run: module start-up, the windows, the event loop, and the settings saved at the end.
#pragma once

#include <functional>

class THWTForm;

// Runs the editor with the program's command line and returns its exit status. FirstShown, when given, is
// called once the main window has been shown and the event loop has painted it (the start-up benchmark
// stops its clock there and may close the window).
int RunEditor(int argc, char **argv, std::function<void(THWTForm &Form)> FirstShown = nullptr);
