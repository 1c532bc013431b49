// Test entry for every test program: a QApplication on the offscreen platform, UTC as the
// process time zone, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

#include "entry/OperatingPosition.h"

// Leaks inside system libraries (fonts, D-Bus) are theirs, not ours; the same list as
// tests/support/lsan.supp, so a test program run by hand needs no environment.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libQt6DBus\nleak:libglib\nleak:libxkbcommon\n";
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("TZ", "UTC", 0);
    tzset();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvelLoggerTests"));
    // Every log a test makes has its entry lines, as in the program.
    OperatingPosition::installAsDefault();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
