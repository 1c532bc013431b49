// Test entry for every test program: a QApplication on the offscreen platform, UTC as the
// process time zone, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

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
