// A small program the durability tests start and kill: it logs QSOs through the
// log's normal road and prints each QSO once the logging call has returned.
//   log_child create <file>
//   log_child log <file> <count>     then waits to be killed
//   log_child hash <file>
#include <cstdio>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <unistd.h>

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    OperatingPosition::installAsDefault();
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1), path = args.at(2);
    UserDefaults::useSettingsFile(QFileInfo(path).absolutePath() + QStringLiteral("/child-settings.ini"));
    LogEnvironment env;
    env.stationName = [] { return QStringLiteral("Child"); };
    env.selectedOperatorCall = [] { return QStringLiteral("N0OP"); };
    QLError error;
    if (mode == u"create") {
        auto log = Log::createNew(path, QStringLiteral("General Logging"), env, &error);
        std::printf("%s\n", log ? "created" : qPrintable(error.recoverySuggestion));
        return log ? 0 : 1;
    }
    auto log = Log::openFile(path, env, &error);
    if (!log) {
        std::printf("error %s\n", qPrintable(error.recoverySuggestion));
        return 1;
    }
    if (mode == u"hash") {
        std::printf("%llu\n", static_cast<unsigned long long>(log->hashOfQSOs()));
        return 0;
    }
    const int count = args.value(3).toInt();
    QsoEntryController* e = log->entryControllerForRun();
    for (int i = 0; i < count; ++i) {
        e->qso().receivedExchange.setCall(QStringLiteral("K%1ABC").arg(i));
        e->qso().setTransmitFrequency(7025000);
        log->logQsoForController(e);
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
