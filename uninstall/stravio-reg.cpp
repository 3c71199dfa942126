// stravio-reg: adds, queries, deletes and exports registry keys and values.
#include <iostream>

#include "uninstall/uRegTool.h"

int main(int argc, char *argv[])
{
    return RegToolMain(argc, argv, std::cout, std::cerr);
}
