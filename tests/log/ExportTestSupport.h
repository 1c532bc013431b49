/*
 * Gives a test class a catalogue-backed log, known records to put in it and helpers to compare
 * files. The constructor prepares the defaults and the shared catalogue, which must exist before a
 * log is created. A test then usually calls catalogueLog(), takes fixtureContents() of that log,
 * changes what it needs and stores the result with replace(). reopen() reads a stored file back
 * under the same rules, and golden() fetches the expected text.
 */
#pragma once
// A log of a real contest for the export and import tests: the catalogue's rules, records and
// QSOs set through the log's own calls, and small file helpers.
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include "contest/ContestInformation.h"
#include "log/LogContestRules.h"
#include "log/LogContents.h"
#include "LogTestSupport.h"
#include "entry/LogSession.h"
#include "support/TestSources.h"

// Not itself a GoogleTest fixture: tests inherit it beside ::testing::Test. Setup and cleanup sit
// in the constructor and destructor, so a test class can define its own TearDown(), which runs
// before this cleanup.
struct ExportFixture : LogFixtureBase {
    // A ten metre contest, which is why the QSOs of fixtureContents() all lie between 28025000 and
    // 28450000 Hz.
    static inline const QString kContest = QStringLiteral("ARRL 10 Meter Contest In DX");

    ExportFixture()
    {
        // The category defaults new logs take (the fixture's own values).
        UserDefaults& d = UserDefaults::standard();
        d.setString(QStringLiteral("CategoryTime"), QStringLiteral("Not Applicable"));
        d.setString(QStringLiteral("CategoryOverlay"), QStringLiteral("None"));
        ContestInformation::sharedContestInformation();
    }
    ~ExportFixture()
    {
        // Settling comes first, so that work left over from a rescore is not still waiting when
        // the catalogue goes.
        settle();
        ContestInformation::destroyForTesting();
    }

    // Returns a value, so it can only use EXPECT: after a failure the caller gets an empty session
    // and must check it before use.
    LogSession catalogueLog(const QString& name = QStringLiteral("fixture.ql-binary"),
                                      const QString& contest = kContest)
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log = Log::createNew(path(name), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return log;
    }

    // A log file opened again with the catalogue's rules, as the program opens it.
    LogSession reopen(const QString& file)
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log = Log::openFile(file, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return log;
    }

    // The month is fixed to December 2026. The contest of event48h() starts at utc(12, 0, 0), so
    // utc(11, 23, 59) is one minute before it.
    static QDateTime utc(int day, int hour, int minute)
    {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone::utc());
    }

    static ContestEvent event48h(const Log& log)
    {
        ContestEvent e = log.contestEvent();
        e.startDate = utc(12, 0, 0);
        e.duration = 48 * 3600;
        return e;
    }

    // Builds a record that is not yet in any log, with a fresh identifier. A test that copies one
    // must give the copy an identifier of its own.
    static PersistentQso qso(const QDateTime& t, quint64 hz, const QString& mode, const QString& call,
                             const QString& info, const QString& station,
                             const QString& serial = QStringLiteral("1"))
    {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = t;
        q.mainReceiveFrequency = q.subReceiveFrequency = hz;
        q.setTransmitFrequency(hz);
        q.setModeKeepingReports(mode);
        // Only the exact mode name "CW" gets the three-digit report; every other mode gets 59, on
        // both the sent and the received side.
        const QString report = mode == u"CW" ? QStringLiteral("599") : QStringLiteral("59");
        q.sentExchange.setCall(QStringLiteral("W3HQ"));
        q.sentExchange.setReport(report);
        q.sentExchange.setSerial(serial);
        q.receivedExchange.setCall(call);
        q.receivedExchange.setReport(report);
        q.receivedExchange.setInfo(info);
        q.stationName = station;
        q.operatorCall = QStringLiteral("K1ABC");
        q.notes = QStringLiteral("");
        return q;
    }

    // The records of the main fixture: a multi-operator station with a host call, two
    // operators, a two-line address and soapbox, and three QSOs from stations "a" and "B" with
    // one off period (85 minutes between the second and the third).
    static LogContents fixtureContents(const Log& log)
    {
        LogContents c;
        // Taken from the log first, so that fields not set below keep the values the log was
        // created with.
        c.category = log.category();
        c.category.sentExchange.setCall(QStringLiteral("W3HQ"));
        c.category.hostCall = QStringLiteral("W3HQ");
        c.category.assisted = QStringLiteral("Non-Assisted");
        c.category.band = QStringLiteral("10m");
        c.category.mode = QStringLiteral("Mixed");
        c.category.operatorType = QStringLiteral("Multi-Op");
        c.category.power = QStringLiteral("Low");
        c.category.station = QStringLiteral("Fixed");
        c.category.time = QStringLiteral("Not Applicable");
        c.category.transmitter = QStringLiteral("Two");
        c.category.overlay = QStringLiteral("None");
        c.event = event48h(log);
        // The values go by position, so their order must follow the members of Me; two swapped
        // strings would still compile.
        c.me = Me{QStringLiteral("12 Main Street\nSuite 4"),
                  QStringLiteral("W3HQ"),
                  QStringLiteral("Springfield"),
                  QStringLiteral("Frankford Radio Club"),
                  QStringLiteral("USA"),
                  QStringLiteral("w3hq@example.org"),
                  QStringLiteral("dx"),
                  QStringLiteral("Hans Müller"),
                  QStringLiteral("19000"),
                  QStringLiteral("PA")};
        c.summary = log.summary();
        c.summary.certificate = true;
        c.summary.soapbox = QStringLiteral("Great conditions on ten.\nThanks for all the QSOs.");
        // K1ABC is also the operator that qso() writes into every record.
        c.operators = {{QStringLiteral("K1ABC")}, {QStringLiteral("N2XYZ")}};
        c.qsos = {qso(utc(12, 0, 0), 28025000, QStringLiteral("CW"), QStringLiteral("K1AA"),
                      QStringLiteral("MA"), QStringLiteral("a"), QStringLiteral("1")),
                  qso(utc(12, 0, 5), 28450000, QStringLiteral("SSB"), QStringLiteral("VE3BB"),
                      QStringLiteral("ON"), QStringLiteral("B"), QStringLiteral("2")),
                  qso(utc(12, 1, 30), 28030000, QStringLiteral("CW"), QStringLiteral("W6CC"),
                      QStringLiteral("CA"), QStringLiteral("a"), QStringLiteral("3"))};
        return c;
    }

    // The rescore lets the rules judge the stored QSOs, so this does not suit tests that set flags
    // by hand. A failed ASSERT leaves only this function; the calling test goes on.
    static void replace(Log& log, const LogContents& c)
    {
        QLError error;
        ASSERT_TRUE(log.replaceContents(c, &error)) << error.recoverySuggestion.toStdString();
        log.rescoreLog();
        settle();
    }

    // A file that cannot be opened gives an empty string, so a missing golden file shows up as a
    // failed comparison.
    static QString golden(const QString& name)
    {
        QFile f(testSourceFolder() + QStringLiteral("/log/golden/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    // A missing file and an empty one look the same here.
    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Replaces what the file held, and counts a short write as a failure. The folder must already
    // exist.
    static bool writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};
