/*
 * Builds one shared exchange history on first request by loading the database and merging the
 * call-history file into it. The import changes the records in memory and then saves them once;
 * m_saving turns databasePath() from the shipped resource to the application folder for just that
 * save. The mutex covers creation and reset, not later use of the archiver.
 */
#include "practice/PracticeExchangeArchiver.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <atomic>

#include "model/Callsigns.h"
#include "contest/practice/PracticeCallHistory.h"
#include "contest/practice/PracticeExchangeGenerator.h"
#include "model/Countries.h"
#include "platform/AppFolders.h"
#include "platform/StatusLog.h"

namespace {
QMutex g_sharedMutex;
PracticeExchangeArchiver* g_shared = nullptr;
std::atomic<int> g_created{0};

} // namespace

PracticeExchangeArchiver::PracticeExchangeArchiver() { g_created.fetch_add(1); }

PracticeExchangeArchiver& PracticeExchangeArchiver::sharedPracticeExchangeArchiver()
{
    QMutexLocker lock(&g_sharedMutex);
    // The pointer is set only after load and import, so no thread gets a half-filled archiver. The
    // mutex is not recursive: nothing called here may ask for the shared archiver.
    if (!g_shared) {
        auto* archiver = new PracticeExchangeArchiver;
        archiver->loadDatabase();
        archiver->importCallHistoryFile();
        g_shared = archiver;
    }
    return *g_shared;
}

void PracticeExchangeArchiver::resetForTesting()
{
    // References handed out earlier dangle after this.
    QMutexLocker lock(&g_sharedMutex);
    delete g_shared;
    g_shared = nullptr;
}

int PracticeExchangeArchiver::creationCount() { return g_created.load(); }

QString PracticeExchangeArchiver::databasePath() const
{
    return m_saving ? writtenPath() : AppFolders::resourcePath(databaseFileName());
}

QString PracticeExchangeArchiver::writtenPath() const
{
    const QString folder = AppFolders::applicationSupportFolder();
    // An empty path tells the caller that there is no application folder.
    return folder.isEmpty() ? QString() : folder + u'/' + databaseFileName();
}

void PracticeExchangeArchiver::importCallHistoryFile()
{
    const QString folder = AppFolders::applicationSupportFolder();
    if (folder.isEmpty())
        return;
    const QString path = folder + u'/' + callHistoryFileName();
    QFile file(path);
    if (!file.exists())
        return;
    if (file.size() > kMaxCallHistoryBytes) {
        StatusLog::shared().informUser(
            QStringLiteral("%1 is larger than %2 MB and was not imported.").arg(path).arg(kMaxCallHistoryBytes >> 20));
        return;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        // One byte more than the limit is asked for, so a file that grew after the size check is
        // still noticed below.
        bytes = file.read(kMaxCallHistoryBytes + 1);
        file.close();
    }
    // The file is ASCII text: a NUL or a byte above 127 means it is something else.
    if (!PracticeCallHistory::isText(bytes) || bytes.size() > kMaxCallHistoryBytes) {
        StatusLog::shared().informUser(QStringLiteral("%1 is not a text file and was not imported.").arg(path));
        return;
    }
    const Countries& countries = PracticeExchangeGenerator::countries();
    for (const PracticeCallHistory::Record& r : PracticeCallHistory::parse(bytes)) {
        updatePrimaryField(QStringLiteral("Name"), r.name, r.call);
        const MultiplierInfoPtr country = countries.infoForCall(r.call, kDxccList);
        const QString code = country ? country->code : QString();
        // The country decides what the location means: a state for these three codes, a province
        // for VE. For other countries only the name is used.
        if (code == u"K" || code == u"KH6" || code == u"KL")
            updateInfoField(QStringLiteral("InfoKindState"), r.location, r.call);
        else if (code == u"VE")
            updateInfoField(QStringLiteral("InfoKindProvince"), r.location, r.call);
    }
    // Written in one step (saveDatabase writes a whole new file and then replaces the old one).
    m_saving = true;
    saveDatabase(); // a failure is logged there
    // Switched back so that later reads go to the shipped file again.
    m_saving = false;
}

QStringList PracticeExchangeArchiver::allNames() const
{
    QSet<QString> names;
    for (const QString& call : allCalls()) {
        const QString n = name(call);
        if (!n.isEmpty())
            names.insert(n);
    }
    QStringList list(names.begin(), names.end());
    // A set has no fixed order; sorting makes the result repeatable.
    std::sort(list.begin(), list.end());
    return list;
}
