// HWT2, the link tree editor.
#include "app/uHWTStartup.h"

int main(int argc, char **argv)
{
    return RunEditor(argc, argv);
}
