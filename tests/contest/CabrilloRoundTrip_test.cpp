// One fully filled QSO of every contest of the catalogue, written to a Cabrillo file, read into
// a new log of the same contest and written again: the QSO comes back field for field and the
// two files are the same. Real catalogue rules, the real export and the real import path.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "contest/ContestInformation.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "log/ExportTestSupport.h"
#include "model/Bands.h"
#include "model/EntryFieldTags.h"
#include "support/RulesClassName.h"

namespace {

// The rules whose Cabrillo QSO line cannot carry every exchange field the operator enters, with
// the reason; the fields the line leaves out are not compared for their contests. Every other
// contest must bring back every field it enters.
const QHash<QString, QString>& rulesThatCannot()
{
    static const QHash<QString, QString> cannot = {
        // Also the rules of every catalogue contest whose own class is not built yet.
        {QStringLiteral("GeneralLogging"),
         QStringLiteral("The base QSO line carries the reports and the info only: the received name and "
                        "precedence and the sent power are entered but have no column.")},
        {QStringLiteral("ARRLRookieRoundup"),
         QStringLiteral("The contest writes the base QSO line (report and info): the name and the year "
                        "first licensed (check) of both sides have no column.")},
        {QStringLiteral("GenericGridContest"),
         QStringLiteral("The contest's line carries reports and grids: the free info texts of both sides "
                        "have no column.")},
        {QStringLiteral("CwOpsMiniCwt03Z"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("CwOpsMiniCwt07Z"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("CwOpsMiniCwt13Z"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("CwOpsMiniCwt19Z"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("K1USNSlowSpeedTestMonday"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("K1USNSlowSpeedTestFriday"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("MediumSpeedTest03Z"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("MediumSpeedTest13Z"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("MediumSpeedTest19Z"),
         QStringLiteral("The weekly session writes the base QSO line (report and info or serial): the names of both "
                        "sides have no column.")},
        {QStringLiteral("NorthCarolinaQsoPartyInNorthCarolina"),
         QStringLiteral("The party's line carries the sent information, the call and the received "
                        "information: the reports entered inside North Carolina have no column.")},
        {QStringLiteral("RSGBClubCalls"),
         QStringLiteral("The contest's line carries the received club status and code only: the sent ones "
                        "have no column.")},
        {QStringLiteral("UKEIDXContest"),
         QStringLiteral("A station outside the UK and Ireland has \"--\" in place of its info, and so does "
                        "an entrant outside them.")},
        {QStringLiteral("IOTA"),
         QStringLiteral("An info that is no IOTA reference is written as \"------\".")},
        {QStringLiteral("UBASpring"),
         QStringLiteral("The contest's line writes a section of three letters; any other info is written "
                        "as \"---\", so the text entered has no column.")},
        // Keyed by the contest name: the class's HF variants carry every field.
        {QStringLiteral("RSGB Platinum Jubilee VHF"),
         QStringLiteral("The VHF jubilee line writes the grids where the HF one writes the serials: the "
                        "serials have no column.")},
    };
    return cannot;
}

// The rules class a log of the catalogue runs ("General Logging" where the catalogue has none).
QString rulesClass(const Log& log)
{
    const ContestRulesBase* made = log.contestRules();
    return made ? rulesClassName(*made) : QStringLiteral("General Logging");
}

// A text for each exchange field tag, distinct between the sent and the received side so that
// a field read into the other side or another field shows.
QString valueForTag(int tag, bool sent, const QString& mode)
{
    const bool phone = mode == u"SSB" || mode == u"FM" || mode == u"AM" || mode == u"PH";
    switch (tag) {
    case EntryTags::Zone: return sent ? QStringLiteral("05") : QStringLiteral("14");
    case EntryTags::Info: return sent ? QStringLiteral("CT") : QStringLiteral("MA");
    case EntryTags::Serial: return sent ? QStringLiteral("456") : QStringLiteral("123");
    case EntryTags::Precedence: return sent ? QStringLiteral("B") : QStringLiteral("A");
    case EntryTags::Check: return sent ? QStringLiteral("68") : QStringLiteral("72");
    case EntryTags::Name: return sent ? QStringLiteral("ANN") : QStringLiteral("HANS");
    case EntryTags::Power: return sent ? QStringLiteral("100") : QStringLiteral("500");
    case EntryTags::ClubStatus: return sent ? QStringLiteral("M") : QStringLiteral("N");
    case EntryTags::ClubName: return sent ? QStringLiteral("YCCC") : QStringLiteral("FRC");
    case EntryTags::SentReport:
    case EntryTags::ReceivedReport: return phone ? QStringLiteral("59") : QStringLiteral("599");
    case EntryTags::Grid: return sent ? QStringLiteral("FN31") : QStringLiteral("FN20");
    default: return {};
    }
}

void fill(Exchange& e, const QList<int>& tags, bool sent, const QString& mode)
{
    for (int tag : tags) {
        // The entry line's received-report field fills the received exchange's report.
        const int stored = tag == EntryTags::ReceivedReport ? int(EntryTags::SentReport) : tag;
        if (const int field = EntryTags::exchangeFieldForTag(stored); field >= 0 && tag != EntryTags::Call)
            e.setText(Exchange::Field(field), valueForTag(tag, sent, mode));
    }
}

class CabrilloRoundTripTest : public ::testing::Test, public ExportFixture {
protected:
    // 542 logs are made: in memory where the system has such a folder, so no disk syncs.
    QTemporaryDir logs{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                           ? QStringLiteral("/dev/shm/ql-roundtrip-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/ql-roundtrip-XXXXXX")};

    std::unique_ptr<Log> contestLog(const QString& file, const QString& contest)
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        auto log = Log::createNew(logs.filePath(file), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return log;
    }

    // The file the log's export writes.
    static QString exported(Log& log) { return CabrilloWriter::constructCabrilloContent(log); }

    bool importText(Log& log, const QString& text)
    {
        const QString file = dir.filePath(QStringLiteral("roundtrip.cbr"));
        EXPECT_TRUE(writeBytes(file, text.toUtf8()));
        const bool ok = CabrilloImport::importCabrilloFileAtPath(log, file);
        settle();
        return ok;
    }

    // What differs between the QSO written and the QSO read (empty when nothing does).
    static QStringList differences(const PersistentQso& want, const PersistentQso& got,
                                   const QSet<QPair<bool, int>>& skipped)
    {
        QStringList out;
        const auto compare = [&](const char* what, const QString& a, const QString& b) {
            if (a != b)
                out << QStringLiteral("%1: wrote \"%2\", read \"%3\"").arg(QLatin1String(what), a, b);
        };
        // A serial column of fixed width writes the number zero-padded ("0456"): the same serial.
        const auto sameSerial = [](const QString& a, const QString& b) {
            bool okA = false, okB = false;
            const qint64 x = a.toLongLong(&okA), y = b.toLongLong(&okB);
            // An empty serial reads 0, which a line writes as "000".
            if ((a.isEmpty() && okB && y == 0) || (b.isEmpty() && okA && x == 0))
                return true;
            return a == b || (okA && okB && x == y && !a.startsWith(u'-') && !b.startsWith(u'-'));
        };
        static const char* names[] = {"call", "check", "clubName", "clubStatus", "grid", "info",
                                      "name", "power", "precedence", "report", "serial", "zone"};
        for (int i = 0; i < Exchange::kFieldCount; ++i) {
            const Exchange::Field f = Exchange::Field(i);
            const bool serial = f == Exchange::Serial;
            if (!skipped.contains({true, i})
                && !(serial && sameSerial(want.sentExchange.text(f), got.sentExchange.text(f))))
                compare((std::string("sent ") + names[i]).c_str(), want.sentExchange.text(f),
                        got.sentExchange.text(f));
            if (!skipped.contains({false, i})
                && !(serial && sameSerial(want.receivedExchange.text(f), got.receivedExchange.text(f))))
                compare((std::string("received ") + names[i]).c_str(), want.receivedExchange.text(f),
                        got.receivedExchange.text(f));
        }
        compare("mode", want.mode(), got.mode());
        compare("time", want.timeStamp.toString(Qt::ISODate), got.timeStamp.toString(Qt::ISODate));
        // A QSO line carries kilohertz below 30 MHz and only the band's designator above.
        if (want.transmitFrequency() < 30000000)
            compare("kHz", QString::number(want.transmitFrequency() / 1000),
                    QString::number(got.transmitFrequency() / 1000));
        else
            compare("band", QString::number(want.band()), QString::number(got.band()));
        return out;
    }
};

TEST_F(CabrilloRoundTripTest, OneFullQsoOfEveryCatalogueContestComesBackAndWritesTheSameFile)
{
    const QStringList names = ContestInformation::allContestNames();
    EXPECT_EQ(names.size(), 271);
    int checked = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        auto log = contestLog(QStringLiteral("written.ql-binary"), name);
        ASSERT_TRUE(log);
        const ContestRulesBase* rules = log->contestRules();
        ASSERT_TRUE(rules);
        const QStringList modes = rules->contestQsoModeNames();
        const QList<uint> bands = LogContestRules::bands(*rules);
        const QString mode = modes.isEmpty() ? QStringLiteral("CW") : modes.first();
        const uint band = bands.isEmpty() ? 20 : bands.first();

        LogContents contents = fixtureContents(*log);
        contents.category.sentExchange = {};
        contents.category.sentExchange.setCall(QStringLiteral("W3HQ"));
        fill(contents.category.sentExchange, rules->activeSentExchangeFieldTags(), true, mode);
        PersistentQso q = qso(utc(12, 1, 0), Bands::bandEdgeForBand(band) + 25000, mode, QStringLiteral("K1AA"),
                              {}, QStringLiteral("W3HQ"));
        q.receivedExchange = {};
        q.receivedExchange.setCall(QStringLiteral("K1AA"));
        fill(q.receivedExchange, rules->activeQsoEntryFieldTags(), false, mode);
        q.sentExchange = contents.category.sentExchange;
        contents.qsos = {q};
        replace(*log, contents);
        ASSERT_EQ(log->qsoCount(), 1);
        const QString first = exported(*log);

        // The fields entered that the contest's line does not carry.
        QSet<QPair<bool, int>> carried;
        for (const CabrilloWriter::QsoLineWord& w : CabrilloWriter::qsoLineWords(*log))
            if (w.field >= 0)
                carried.insert({w.sent, w.field});
        QSet<QPair<bool, int>> notCarried;
        for (bool sent : {true, false}) {
            const Exchange& e = sent ? q.sentExchange : q.receivedExchange;
            for (int i = 0; i < Exchange::kFieldCount; ++i)
                if (!e.text(Exchange::Field(i)).isEmpty() && !carried.contains({sent, i}))
                    notCarried.insert({sent, i});
        }
        const QString cls = rulesClass(*log);
        // Only the listed rules may leave a field out; a listed one must still leave one out.
        if (rulesThatCannot().contains(cls) || rulesThatCannot().contains(name))
            EXPECT_FALSE(notCarried.isEmpty()) << cls.toStdString() << " is listed but its line carries every field";
        else
            notCarried.clear();

        auto fresh = contestLog(QStringLiteral("read.ql-binary"), name);
        ASSERT_TRUE(fresh);
        {
            QLError error;
            ASSERT_TRUE(fresh->setContestEvent(log->contestEvent(), &error));
        }
        profile.alerts().alerts.clear();
        const bool imported = importText(*fresh, first);
        QStringList problems;
        if (!imported)
            problems << QStringLiteral("import refused: ") +
                            (profile.alerts().alerts.isEmpty() ? QString()
                                                               : profile.alerts().alerts.first().informativeText);
        else if (fresh->qsoCount() != 1)
            problems << QStringLiteral("%1 QSOs read").arg(fresh->qsoCount());
        else {
            problems << differences(log->persistentQsos().first(), fresh->persistentQsos().first(), notCarried);
            const QString second = exported(*fresh);
            if (second != first)
                problems << QStringLiteral("the second file differs:\n") + second;
        }
        EXPECT_TRUE(problems.isEmpty()) << cls.toStdString() << ": " << problems.join(u'\n').toStdString()
                                        << "\n--- first file\n"
                                        << first.toStdString();
        ++checked;
        fresh.reset();
        log.reset();
        for (const QString& f : QDir(logs.path()).entryList(QDir::Files))
            QFile::remove(logs.filePath(f));
    }
    EXPECT_EQ(checked, names.size());
}

} // namespace
