#pragma once
// Shared set-up of the entry benchmarks: a contest with country and zone multipliers whose
// guesses come from the exchange history, and a log of 5,000 stored QSOs in a folder of its
// own (settings and application folder included, so nothing touches the user's).
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include "model/Bands.h"
#include "log_bench_support.h"
#include "entry/ExchangeArchiver.h"
#include "entry/LogSession.h"
#include "log/Log.h"
#include "log/PersistentQso.h"
#include "platform/AppFolders.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace EntryBench {

inline QString call(int i)
{
    static const char* prefixes[] = {"K", "W", "N", "DL", "G", "F", "JA", "VE", "OH", "SP", "UA", "I"};
    return QStringLiteral("%1%2%3")
               .arg(QString::fromLatin1(prefixes[i % 12]))
               .arg(i % 10)
               .arg(QChar(u'A' + i / 10 % 26)) +
           QString::number(i);
}

// A contest with country and zone multipliers whose guesses come from the history.
class BenchRules : public LogBench::CountryZoneRules {
    QL_RULES_CLASS(BenchRules)
public:
    QHash<int, QString> guessesForQso(const TransientQso& q) const override
    {
        ExchangeArchiver& h = ExchangeArchiver::sharedExchangeArchiver();
        QHash<int, QString> g;
        const QString zone = h.cqZone(q.receivedExchange.call()), name = h.name(q.receivedExchange.call());
        if (!zone.isEmpty())
            g.insert(1, zone);
        if (!name.isEmpty())
            g.insert(6, name);
        return g;
    }

protected:
    using CountryZoneRules::CountryZoneRules;
    void initialize() override
    {
        CountryZoneRules::initialize();
        setActiveQsoEntryFieldTags({0, 10, 11, 1, 6});
    }
};

// A history file of n calls, written as text (cheaper than learning them one by one).
inline void writeHistory(const QString& path, int n)
{
    QByteArray bytes = "{\n";
    for (int i = 0; i < n; ++i) {
        bytes += "    \"" + call(i).toLatin1() + "\": {\n        \"CQZone\": \"" +
                 QByteArray::number(i % 40 + 1) + "\",\n        \"Grid\": \"FN" +
                 QByteArray::number(10 + i % 90) + "\",\n        \"Name\": \"Op" + QByteArray::number(i) +
                 "\"\n    }" + (i + 1 < n ? ",\n" : "\n");
    }
    bytes += "}\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

struct Fixture {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/entry-bench-XXXXXX")};
    LogSession log;

    // calls: the logged calls (none: 5,000 made-up ones); withHistory: a 20,000-call exchange
    // history is written and loaded.
    explicit Fixture(const QStringList& calls = {}, bool withHistory = true)
    {
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        AppFolders::setApplicationSupportFolderForTesting(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        LogEnvironment env = LogBench::environment<BenchRules>();
        const QString path = dir.filePath(QStringLiteral("bench.ql-binary"));
        QLError e;
        {
            auto created = Log::createNew(path, QStringLiteral("Bench Contest"), env, &e);
            created->store().begin(&e);
            const QDateTime start = created->contestEvent().startDate;
            const int count = calls.isEmpty() ? 5000 : int(calls.size());
            for (int i = 0; i < count; ++i) { // stored directly: the log reads them back at open
                PersistentQso q;
                q.identifier = QUuid::createUuid();
                q.timeStamp = start.addSecs(i * 5);
                q.setTransmitFrequency(14025000);
                q.receivedExchange.setCall(calls.isEmpty() ? call(i) : calls.at(i));
                q.receivedExchange.setZone(QString::number(i % 40 + 1));
                q.receivedExchange.setReport(QStringLiteral("599"));
                q.sentExchange.setSerial(QString::number(i + 1));
                created->store().insertQso(q, &e);
            }
            created->store().commit(&e);
            created->close();
        }
        log = Log::openFile(path, env, &e);
        if (!withHistory)
            return;
        writeHistory(dir.filePath(QStringLiteral("support/ExchangeDatabase.json")), 20000);
        ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
    }
};

} // namespace EntryBench
