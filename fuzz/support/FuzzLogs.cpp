/*
 * Builds, opens and deletes log files for the fuzz programs, with one fixed environment so that
 * station and operator names do not vary between runs. create() clears the path through remove()
 * first and aborts through FuzzEnvironment::failure() when no log results, while open() leaves a
 * refused file to its caller. settle() lets the background queues finish before the main thread's
 * events run.
 */
#include "FuzzLogs.h"

#include <algorithm>
#include <QFile>
#include <QHash>

#include "FuzzEnvironment.h"
#include "contest/ContestInformation.h"
#include "log/LogContestRules.h"
#include "log/RateTracker.h"
#include "log/Score.h"
#include "platform/Dispatch.h"

namespace FuzzLogs {

LogEnvironment environment()
{
    LogEnvironment e;
    e.rulesFactory = &LogContestRules::fromCatalogue;
    e.stationName = [] { return QStringLiteral("W3HQ-0"); };
    e.selectedOperatorCall = [] { return QStringLiteral("K1ABC"); };
    e.practiceEnabled = [] { return false; };
    return e;
}

void remove(const QString& path)
{
    // SQLite would try to apply a journal or write-ahead file left by an earlier log to a new
    // database of the same name.
    for (const QString& p : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                             path + QStringLiteral("-journal")})
        QFile::remove(p);
}

std::unique_ptr<Log> create(const QString& path, const QString& contestName)
{
    remove(path);
    QLError error;
    auto log = Log::createNew(path, contestName, environment(), &error);
    if (!log)
        FuzzEnvironment::failure("a new log cannot be made", contestName + u' ' + error.recoverySuggestion);
    return log;
}

std::unique_ptr<Log> open(const QString& path, QLError* error)
{
    return Log::openFile(path, environment(), error);
}

void settle()
{
    // Both queues are drained first, so that whatever they have posted to the main thread runs in
    // this settle and not during the next input.
    Score::queue().waitForIdle();
    RateTracker::queue().waitForIdle();
    FuzzEnvironment::settle();
}

QString contestForCabrilloName(const QString& cabrilloName)
{
    static const QHash<QString, QString> byCabrilloName = [] {
        // The catalogue lists its names in no fixed order; taken sorted, a Cabrillo name that
        // several contests share picks the same one on every run, so a failing input fails again.
        QStringList names = ContestInformation::allContestNames();
        std::sort(names.begin(), names.end());
        QHash<QString, QString> out;
        for (const QString& name : std::as_const(names))
            if (const auto entry = ContestInformation::entryForContestName(name)) {
                const QString cabrillo = entry->value(QStringLiteral("CabrilloContestName")).toUpper();
                if (!cabrillo.isEmpty() && !out.contains(cabrillo))
                    out.insert(cabrillo, name);
            }
        return out;
    }();
    // The name is put in the form of the keys before the lookup: " abc " is looked up as "ABC".
    return byCabrilloName.value(cabrilloName.trimmed().toUpper(), QStringLiteral("General Logging"));
}

} // namespace FuzzLogs
