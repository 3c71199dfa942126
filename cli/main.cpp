// stravio: converts, publishes, scans and dumps link files without the editor's window.
#include <iostream>
#include <string>
#include <vector>

#include "cli/uCliCommands.h"
#include "common/Disposer.h"

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    GrowHeapsInLargeSteps();
    return EndProcess(StravioMain(std::vector<std::string>(argv + 1, argv + argc)));
}
