// Unix signals and logind's sleep signal reach the program as ordinary Qt signals.
#include "platform/SleepWatcher.h"
#include "platform/UnixSignalWatcher.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

TEST(UnixSignalWatcher, DeliversTermAndIntOnTheMainLoop)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        UnixSignalWatcher watcher({SIGTERM, SIGINT});
        ASSERT_TRUE(watcher.isActive());
        QList<int> received;
        QObject::connect(&watcher, &UnixSignalWatcher::signalReceived, [&](int s) { received << s; });
        ::raise(sig);
        EXPECT_TRUE(received.isEmpty()); // nothing runs inside the handler
        const QDeadlineTimer deadline(5000);
        while (received.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(received, QList<int>{sig});
    }
}

TEST(UnixSignalWatcher, OnlyOneWatcherAtATime)
{
    UnixSignalWatcher first({SIGUSR1});
    UnixSignalWatcher second({SIGUSR1});
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(second.isActive());
}

TEST(SleepWatcher, PrepareForSleepBecomesSleepAndWake)
{
    SleepWatcher watcher;
    watcher.start(); // true only where logind runs; the signals below do not depend on it
    QSignalSpy sleeps(&watcher, &SleepWatcher::willSleep);
    QSignalSpy wakes(&watcher, &SleepWatcher::didWake);
    // What logind's PrepareForSleep(true) and PrepareForSleep(false) deliver.
    ASSERT_TRUE(QMetaObject::invokeMethod(&watcher, "prepareForSleep", Q_ARG(bool, true)));
    EXPECT_EQ(sleeps.count(), 1);
    EXPECT_EQ(wakes.count(), 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&watcher, "prepareForSleep", Q_ARG(bool, false)));
    EXPECT_EQ(wakes.count(), 1);
}
