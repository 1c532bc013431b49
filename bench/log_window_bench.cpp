// Speed of the log window's data paths: the QSOs that count with two off periods over 10,000
// QSOs, and applying a 600-record calendar reply to the catalogue.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "contest/ContestCalendar.h"
#include "contest/ContestInformation.h"
#include "log/LogContestPeriod.h"

namespace {

void BM_QsosWithinOnPeriod10k(benchmark::State& state)
{
    const QDateTime start(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);
    QList<PersistentQso> qsos;
    qsos.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        PersistentQso q;
        q.timeStamp = start.addSecs(i * 14); // 10,000 QSOs over about 39 hours
        // Ten calls, K0ABC to K9ABC, come round in turn, so each one stands in 1,000 of the QSOs.
        q.receivedExchange.setCall(QStringLiteral("K%1ABC").arg(i % 10));
        qsos.append(q);
    }
    ContestEvent event;
    event.startDate = start;
    // The last QSO is at 9,999 * 14 = 139,986 s, inside these 144,000 s, so the end of the event
    // cuts none off.
    event.duration = 40 * 3600;
    const QList<MandatoryOffPeriod> off{{8 * 3600, 8 * 3600}, {24 * 3600, 8 * 3600}};
    for (auto _ : state)
        benchmark::DoNotOptimize(LogContestPeriod::qsosWithinOnPeriod(qsos, event, off, false));
}
BENCHMARK(BM_QsosWithinOnPeriod10k)->Unit(benchmark::kMillisecond);

void BM_CalendarApply(benchmark::State& state)
{
    // The returned object is not used; calling this before the loop keeps any first-use set-up out
    // of the timing.
    ContestInformation::sharedContestInformation();
    const QStringList refs = [] {
        QStringList out;
        for (const QString& name : ContestInformation::allContestNames())
            out << ContestInformation::calendarIDForContestName(name);
        return out;
    }();
    QJsonArray records;
    for (int i = 0; i < 600; ++i) {
        QJsonObject r;
        // The IDs start over after the last contest, so with fewer than 600 names some contests
        // get several records. The list must not be empty, as its size is the divisor.
        r.insert(QStringLiteral("contestid"), refs.value(i % refs.size()).toInt());
        r.insert(QStringLiteral("mode"), QStringLiteral("CW"));
        // The number keeps the names different, even between two records for the same contest.
        r.insert(QStringLiteral("cabname"), QStringLiteral("NAME-%1").arg(i));
        r.insert(QStringLiteral("logdue"), QStringLiteral("2024-11-27T23:59:00"));
        QJsonArray dates;
        dates.append(QJsonObject{{QStringLiteral("start"), QStringLiteral("2024-11-20T13:00:00")},
                                 {QStringLiteral("finish"), QStringLiteral("2024-11-20T23:59:00")}});
        r.insert(QStringLiteral("dates"), dates);
        records.append(r);
    }
    for (auto _ : state)
        ContestCalendar::parseCalendarRecords(records);
}
BENCHMARK(BM_CalendarApply)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Lives from before the first benchmark until main returns, so Qt code has an application
    // object throughout.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
