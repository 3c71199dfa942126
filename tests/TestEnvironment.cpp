// Gives every test binary the directories it works with, and the offscreen platform to the GUI tests, before
// main runs; a value already set by the caller wins. (Environment lists do not survive test discovery.)
#include <cstdlib>

namespace
{
struct TTestEnvironment
{
    TTestEnvironment()
    {
        ::setenv("STRAVIO_BIN_DIR", STRAVIO_TEST_BIN_DIR, 0);
        ::setenv("STRAVIO_SOURCE_DIR", STRAVIO_TEST_SOURCE_DIR, 0);
#ifdef STRAVIO_TEST_GUI
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    }
};

const TTestEnvironment Environment;
} // namespace
