// zquninst NAME: runs the uninstall command that the installed application NAME registered, to its end.
#include "uninstall/uZqUnInstaller.h"

int main(int argc, char *argv[])
{
    return UninstallerMain(argc, argv);
}
