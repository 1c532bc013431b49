/*
 * Redirects the program's shared services to a temporary folder, a fake clock and an alert
 * recorder for the life of one test. The constructor drains old events, creates the folders and
 * then installs the replacements; the destructor drains again and uninstalls them. The services
 * are shared by the whole process, so two profiles alive at once would replace each other's.
 */
#include "support/TestProfile.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"

#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TestProfile::TestProfile(bool keepRegisteredDefaults)
    : m_clock(std::make_unique<FakeClock>()), m_alerts(std::make_unique<AlertRecorder>())
{
    // Work an earlier test queued for the main thread (status lines) lands before this one starts.
    QCoreApplication::processEvents();
    QDir().mkpath(supportFolder());
    QDir().mkpath(resourceFolder());
    qputenv("XDG_DATA_HOME", QFile::encodeName(root() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root() + QStringLiteral("/config")));
    UserDefaults::useSettingsFile(settingsPath(), !keepRegisteredDefaults);
    AppFolders::setApplicationSupportFolderForTesting(supportFolder());
    AppFolders::setResourceFolderForTesting(resourceFolder());
    // Only a raw pointer is lent: the profile still owns the clock and the recorder, so the
    // destructor must withdraw both before they are freed.
    Clock::setShared(m_clock.get());
    AlertPresenter::setShared(m_alerts.get());
    StatusLog::shared().clear();
}

TestProfile::~TestProfile()
{
    // Runs while the fakes are still installed, so work left in the queue meets them and not what
    // follows.
    QCoreApplication::processEvents();
    Clock::setShared(nullptr);
    AlertPresenter::setShared(nullptr);
    AppFolders::setApplicationSupportFolderForTesting({});
    AppFolders::setResourceFolderForTesting({});
}

QString TestProfile::supportFolder() const { return root() + QStringLiteral("/data/QuorvelLogger"); }
QString TestProfile::resourceFolder() const { return root() + QStringLiteral("/resources"); }
QString TestProfile::settingsPath() const { return root() + QStringLiteral("/config/QuorvelLogger.conf"); }

// Gives the path of the file where it lies, or an empty string when it does not exist; nothing is
// copied into the profile.
QString TestProfile::sharedDataPath(const QString& name)
{
    const QString path = QStringLiteral(QL_SHARED_DATA_DIR) + QLatin1Char('/') + name;
    return QFileInfo::exists(path) ? path : QString();
}
