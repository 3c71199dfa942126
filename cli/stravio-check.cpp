// stravio-check: the link check of `stravio check`, which runs it as a program of its own (see
// uCliCheckLauncher.cpp); its arguments are the command's.
#include <iostream>
#include <string>
#include <vector>

#include "cli/uCliCommands.h"
#include "common/Disposer.h"

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args{"check"};
    args.insert(args.end(), argv + 1, argv + argc);
    return EndProcess(StravioMain(args));
}
