// HWT2, the link tree editor.
#include "app/uHWTStartup.h"
#include "common/Disposer.h"

int main(int argc, char **argv)
{
    // The windows are gone and the settings saved by now; what the run still holds is not freed piece by piece.
    return EndProcess(RunEditor(argc, argv));
}
