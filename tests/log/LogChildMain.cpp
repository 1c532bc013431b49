// A small program the durability tests start and kill: it logs QSOs through the
// log's normal road and prints each QSO once the logging call has returned.
//   log_child create <file>
//   log_child log <file> <count>     then waits to be killed
//   log_child hash <file>
// QTC traffic of a WAE log (contest "Child WAE", own call K1AA):
//   log_child wae-create <file>
//   log_child qtc-open <file>        opens a series of the log's QSOs to DL1AA, marks its QTCs
//                                    sent, logs one more QSO, prints "logged", waits
//   log_child qtc-end <file>         the same series, ended; prints "ended", waits
//   log_child migrate-pause <file>   opens an older file and waits inside the migration's
//                                    transaction ("migrating")
// Another program reading the log while this one writes it:
//   log_child poll <file>            opens the file with SQLite as any reader would (read and
//                                    write, the default), counts its QSOs and closes it again,
//                                    over and over until killed; prints "polling" after the
//                                    first count
#include <cstdio>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <sqlite3.h>
#include <unistd.h>

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/LogContestRules.h"
#include "log/LogStore.h"
#include "log/QtcSeriesController.h"
#include "QtcTestRules.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "entry/LogSession.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1), path = args.at(2);
    if (mode == u"poll") {
        const QByteArray file = path.toUtf8();
        for (bool first = true;; ) {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 5);
                sqlite3_stmt* s = nullptr;
                if (sqlite3_prepare_v2(db, "SELECT count(*) FROM PersistentQso", -1, &s, nullptr) == SQLITE_OK &&
                    sqlite3_step(s) == SQLITE_ROW && first) {
                    first = false;
                    std::printf("polling\n");
                    std::fflush(stdout);
                }
                sqlite3_finalize(s);
            }
            sqlite3_close(db);
        }
    }
    UserDefaults::useSettingsFile(QFileInfo(path).absolutePath() + QStringLiteral("/child-settings.ini"));
    LogEnvironment env;
    env.stationName = [] { return QStringLiteral("Child"); };
    env.selectedOperatorCall = [] { return QStringLiteral("N0OP"); };
    QLError error;
    if (mode.startsWith(u"wae-") || mode.startsWith(u"qtc-"))
        env.rulesFactory = [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            if (name == QLatin1String(ChildWaeRules::kName))
                return ChildWaeRules::create(log, name);
            if (name == u"General Logging")
                return LogContestRules::generalLogging(log);
            return nullptr;
        };
    if (mode == u"wae-create") {
        LogSession log = Log::createNew(path, QString::fromLatin1(ChildWaeRules::kName), env, &error);
        Exchange own = log ? log->category().sentExchange : Exchange();
        own.setCall(QStringLiteral("K1AA"));
        const bool ok = log && log->setCategorySentExchange(own, &error);
        std::printf("%s\n", ok ? "created" : qPrintable(error.recoverySuggestion));
        return ok ? 0 : 1;
    }
    if (mode == u"migrate-pause")
        LogStore::setMigrationHookForTesting([] {
            std::printf("migrating\n");
            std::fflush(stdout);
            for (;;)
                pause();
        });
    if (mode == u"create") {
        LogSession log = Log::createNew(path, QStringLiteral("General Logging"), env, &error);
        std::printf("%s\n", log ? "created" : qPrintable(error.recoverySuggestion));
        return log ? 0 : 1;
    }
    LogSession log = Log::openFile(path, env, &error);
    if (!log) {
        std::printf("error %s\n", qPrintable(error.recoverySuggestion));
        return 1;
    }
    if (mode == u"hash") {
        std::printf("%llu\n", static_cast<unsigned long long>(log->hashOfQSOs()));
        return 0;
    }
    if (mode == u"migrate-pause") {
        std::printf("opened\n");
        return 0;
    }
    if (mode == u"qtc-open" || mode == u"qtc-end") {
        QtcSeriesController* qtc = log->qtcSeriesController();
        if (!qtc)
            return 3;
        QsoEntryController* e = log.position()->entryControllerForRun();
        for (const char* call : {"K2A", "K2B", "K2C"}) {
            e->qso().receivedExchange.setCall(QString::fromLatin1(call));
            e->qso().setTransmitFrequency(7025000);
            log.position()->logQsoForController(e);
        }
        e->qso().receivedExchange.setCall(QStringLiteral("DL1AA"));
        qtc->newQtcSeries(log.position()->hisCallToSend(), log.position()->transmitFocusQso());
        for (int i = 0; i < int(qtc->qtcSeries()->qtcs.size()); ++i)
            qtc->setQtcSent(i, true);
        if (mode == u"qtc-end") {
            const bool ok = qtc->endQtcSeries(&error);
            std::printf("%s %lld\n", ok ? "ended" : "failed", static_cast<long long>(log->storedQtcSeries().size()));
        } else {
            e->qso().receivedExchange.setCall(QStringLiteral("K9NEW"));
            e->qso().setTransmitFrequency(7025000);
            log.position()->logQsoForController(e);
            std::printf("logged %lld\n", static_cast<long long>(qtc->qtcSeries()->qtcs.size()));
        }
        std::fflush(stdout);
        for (;;)
            pause();
    }
    const int count = args.value(3).toInt();
    QsoEntryController* e = log.position()->entryControllerForRun();
    for (int i = 0; i < count; ++i) {
        e->qso().receivedExchange.setCall(QStringLiteral("K%1ABC").arg(i));
        e->qso().setTransmitFrequency(7025000);
        log.position()->logQsoForController(e);
        const PersistentQso& q = log->persistentQsos().last();
        std::printf("%s %s %lld\n", qPrintable(q.sentExchange.serial()), qPrintable(q.identifier.toString()),
                    static_cast<long long>(q.timeStamp.toMSecsSinceEpoch()));
        std::fflush(stdout);
    }
    std::printf("done\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
