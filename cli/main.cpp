// stravio: converts, publishes, scans and dumps link files without the editor's window.
#include <exception>
#include <iostream>

#include "app/uHWTController.h"
#include "cli/uCliCommands.h"
#include "common/Disposer.h"

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    try
    {
        LoadReadLimit(*CreateEditorStore());
        return EndProcess(RunCommandLine(args, std::cout, std::cerr));
    }
    catch (const EUsageError &error)
    {
        std::cout.flush();
        std::cerr << "stravio: " << error.what() << '\n' << UsageLine << '\n';
        return EndProcess(2);
    }
    catch (const std::exception &error)
    {
        std::cout.flush();
        std::cerr << error.what() << '\n';
        return EndProcess(1);
    }
}
