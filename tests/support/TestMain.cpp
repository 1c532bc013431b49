// Test entry for every test program: a QApplication on the offscreen platform, UTC as the
// process time zone, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>


// Leaks inside system libraries (fonts, D-Bus) are theirs, not ours; the same list as
// tests/support/lsan.supp, so a test program run by hand needs no environment.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libQt6DBus\nleak:libglib\nleak:libxkbcommon\n";
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QL_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(QL_THREAD_SANITIZER)
// Qt and GLib are not built for the thread checker: what they do themselves (allocating and
// freeing queued arguments and posted events, copying socket buffers, waking event loops) is
// not checked, only our own code is (a run may add options in TSAN_OPTIONS).
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("TZ", "UTC", 0);
    tzset();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvelLoggerTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
