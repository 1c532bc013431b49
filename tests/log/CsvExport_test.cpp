/*
 * Compares the text of two exports with exact expected strings: the QSO list as comma-separated
 * lines, and a table of running multiplier totals per contest hour. A test builds its records with
 * qso(), sets the flags by hand and stores them through logWith(), which skips the rescore so that
 * the columns show those flags. It then asks CsvExport or MultipliersByHour for the text. Tests
 * that write a file first queue the save panel's answer with answerNextFile(), since the export
 * asks for the path while it runs.
 */
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "log/CsvExport.h"
#include "log/MultipliersByHour.h"

namespace {

// Eighteen columns, so a plain line has 17 separating commas. The two-radio test derives its own
// header from this one by putting two columns before Note.
const QString kHeader = QStringLiteral(
    "UTC Date,UTC Time,Band,Mode,RX Freq,TX Freq,Sent,Rcvd,Dupe,Suspect,CountryMult,LocatorMult,OtherMult,"
    "PrefixMult,RegionMult,ZoneMult,Note,Index");

class CsvExportTest : public ::testing::Test, public ExportFixture {
protected:
    // Stores the QSOs with the flags given (no rescore).
    LogSession logWith(const QList<PersistentQso>& qsos, double durationHours = 48)
    {
        // The base name matters: the save panel test expects "csv" as the proposed file name.
        auto log = newLog(QStringLiteral("csv.ql-binary"));
        if (!log)
            return log;
        // Starts from the new log's own records, so only the period and the QSOs differ. The
        // duration is in seconds: 0.5 hours becomes 1800.
        LogContents c;
        c.category = log->category();
        c.event = log->contestEvent();
        c.event.startDate = utc(12, 0, 0);
        c.event.duration = durationHours * 3600;
        c.me = log->me();
        c.summary = log->summary();
        c.qsos = qsos;
        QLError error;
        EXPECT_TRUE(log->replaceContents(c, &error));
        return log;
    }

    static QStringList lines(const QString& text)
    {
        // Text ending in a line feed splits into one extra empty piece, which is checked and
        // dropped. A quoted field holding a line feed would be split here too, so the quoting test
        // looks at the raw text.
        QStringList out = text.split(u'\n');
        EXPECT_TRUE(out.last().isEmpty()) << "every line ends with a line feed";
        out.removeLast();
        return out;
    }
};

TEST_F(CsvExportTest, HeaderAndOneLinePerQso)
{
    PersistentQso a = qso(utc(12, 3, 4).addSecs(5), 14025000, QStringLiteral("CW"), QStringLiteral("K1AA"),
                          QStringLiteral("MA"), QStringLiteral("a"));
    // qso() gives every frequency the same value; changing this one shows that RX and TX are
    // written from separate fields.
    a.mainReceiveFrequency = 14026000;
    a.setFlag(QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier);
    PersistentQso b = qso(utc(12, 4, 0), 21000000, QStringLiteral("SSB"), QStringLiteral("K1AA"), {}, {});
    b.setFlag(QsoFlag::Duplicate | QsoFlag::Suspect);
    b.notes = QStringLiteral("n");
    auto log = logWith({a, b});
    ASSERT_TRUE(log);
    const QStringList out = lines(CsvExport::csvContent(*log));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], kHeader);
    EXPECT_EQ(out[1], QStringLiteral(
                          "2026-12-12,03:04:05,20,CW,14026000,14025000,W3HQ 599 1,K1AA 599 MA,,,x,,,,,x,,1"));
    EXPECT_EQ(out[2],
              QStringLiteral("2026-12-12,04:00:00,15,SSB,21000000,21000000,W3HQ 59 1,K1AA 59,x,x,,,,,,,n,2"));
}

TEST_F(CsvExportTest, OneSo2rQsoAddsRadioAndRunToEveryLine)
{
    PersistentQso run = qso(utc(12, 0, 0), 7025000, QStringLiteral("CW"), QStringLiteral("K1AA"), {}, {});
    PersistentQso pounce = qso(utc(12, 0, 1), 14025000, QStringLiteral("CW"), QStringLiteral("K2BB"), {}, {});
    // One record with the SO2R flag is enough to widen the whole table, including the line of the
    // QSO without it.
    pounce.setFlag(QsoFlag::SO2R | QsoFlag::Radio2 | QsoFlag::Pounce);
    auto log = logWith({run, pounce});
    ASSERT_TRUE(log);
    const QStringList out = lines(CsvExport::csvContent(*log));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], QString(kHeader).replace(QStringLiteral("Note,"), QStringLiteral("Radio,Run,Note,")));
    // Read from the end: index 1, empty note, run "x", radio 1, empty zone multiplier. The pounce
    // QSO has radio 2 and an empty run field.
    EXPECT_TRUE(out[1].endsWith(QStringLiteral(",,1,x,,1"))) << out[1].toStdString();
    EXPECT_TRUE(out[2].endsWith(QStringLiteral(",,2,,,2"))) << out[2].toStdString();
    // Twenty columns need 19 commas in the header and in both QSO lines, or the columns would
    // shift against each other.
    for (const QString& line : out)
        EXPECT_EQ(line.count(u','), 19);

    auto plain = logWith({run});
    EXPECT_EQ(lines(CsvExport::csvContent(*plain)).first(), kHeader);
}

TEST_F(CsvExportTest, TextsAreQuotedAndFormulasNeutralised)
{
    // Each pair is a note and the field expected for it. The apostrophe goes in before the
    // quoting: =a,b becomes '=a,b and is then quoted for its comma, so the apostrophe ends up
    // inside the quotes.
    const QList<QPair<QString, QString>> cases = {{"a,b", "\"a,b\""},
                                                  {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                                  {"two\nlines", "\"two\nlines\""},
                                                  {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
                                                  {"+1", "'+1"},
                                                  {"-2", "'-2"},
                                                  {"@cmd", "'@cmd"},
                                                  {"=a,b", "\"'=a,b\""},
                                                  {"plain", "plain"},
                                                  {"", ""}};
    for (const auto& [note, field] : cases) {
        PersistentQso q = qso(utc(12, 0, 0), 7025000, QStringLiteral("CW"), QStringLiteral("K1AA"), {}, {});
        q.notes = note;
        auto log = logWith({q});
        ASSERT_TRUE(log);
        const QString text = CsvExport::csvContent(*log);
        // The note is the last field but one, followed by index 1, so the end of the text isolates
        // it.
        EXPECT_TRUE(text.endsWith(u',' + field + QStringLiteral(",1\n"))) << text.toStdString();
    }
    // Exchanges too: a received call beginning with "=" cannot become a formula.
    PersistentQso q =
        qso(utc(12, 0, 0), 7025000, QStringLiteral("CW"), QStringLiteral("=HYPERLINK(1)"), {}, {});
    q.sentExchange.setCall(QStringLiteral("@W3HQ"));
    auto log = logWith({q});
    EXPECT_TRUE(CsvExport::csvContent(*log).contains(QStringLiteral(",'@W3HQ 599 1,'=HYPERLINK(1) 599,")));
}

TEST_F(CsvExportTest, SavePanelAndFailedWrite)
{
    auto log = logWith({});
    ASSERT_TRUE(log);
    // No answer is queued, so the export returns false, yet the panel was shown and its request
    // recorded.
    EXPECT_FALSE(CsvExport::exportCSV(*log));
    ASSERT_EQ(profile.alerts().fileChoices.size(), 1);
    EXPECT_EQ(profile.alerts().fileChoices.first().proposedName, QStringLiteral("csv"));
    EXPECT_EQ(profile.alerts().fileChoices.first().allowedSuffixes, QStringList{QStringLiteral("csv")});
    // The folder "missing" does not exist, so the write fails. The single error counted below
    // covers both calls so far: giving up at the panel reports nothing.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("missing/out.csv")));
    EXPECT_FALSE(CsvExport::exportCSV(*log));
    EXPECT_EQ(profile.alerts().errors.size(), 1);
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("out.csv")));
    ASSERT_TRUE(CsvExport::exportCSV(*log));
    // A log without QSOs still gives a file, holding the header line alone.
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("out.csv"))), (kHeader + u'\n').toUtf8());
}

TEST_F(CsvExportTest, MultipliersTableLinesPerContestHour)
{
    struct Case {
        double hours;
        int lines;
    };
    // Whole hours count and a started one is dropped, but there is at least one line: 24.9 hours
    // give 24 lines, 0.5 and 0 give one.
    for (const Case& c : {Case{48, 48}, Case{0.5, 1}, Case{0, 1}, Case{24.9, 24}}) {
        auto log = logWith({}, c.hours);
        ASSERT_TRUE(log);
        const QStringList out = lines(MultipliersByHour::tableContent(*log));
        ASSERT_EQ(out.size(), c.lines + 1) << c.hours;
        EXPECT_EQ(out.first(), QStringLiteral("Hour, 160m, 80m, 40m, 20m, 15m, 10m"));
        EXPECT_EQ(out.at(1), QStringLiteral("01,0,0,0,0,0,0"));
        // Hour numbers have at least two digits: 01 for the first hour, 48 for the last of 48.
        EXPECT_TRUE(out.last().startsWith(c.lines < 10 ? QStringLiteral("0%1,").arg(c.lines)
                                                       : QStringLiteral("%1,").arg(c.lines)));
    }
}

TEST_F(CsvExportTest, MultipliersAreCumulativeFromTheStart)
{
    const quint32 both = QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier;
    auto mult = [](const QDateTime& t, quint64 hz, quint32 flags) {
        PersistentQso q = qso(t, hz, QStringLiteral("CW"), QStringLiteral("K1AA"), {}, {});
        q.setFlag(flags);
        return q;
    };
    // The period runs from 00:00 up to, but not including, 03:00. The 20 m column therefore stays
    // at 2 from hour 1 on, 80 m joins with 1 in hour 2 and 10 m with 1 in hour 3.
    auto log = logWith({mult(utc(11, 23, 59), 14025000, both),                    // before the start
                        mult(utc(12, 0, 30), 14025000, both),                     // hour 1, 20 m: 2
                        mult(utc(12, 1, 0), 3530000, QsoFlag::CountryMultiplier), // hour 2, 80 m: 1
                        mult(utc(12, 1, 10), 50100000, both),                     // 6 m never counts
                        mult(utc(12, 2, 59), 28025000, QsoFlag::ZoneMultiplier),  // hour 3, 10 m: 1
                        mult(utc(12, 3, 0), 1830000, both)},                      // after the last hour
                       3);
    ASSERT_TRUE(log);
    EXPECT_EQ(MultipliersByHour::tableContent(*log), QStringLiteral("Hour, 160m, 80m, 40m, 20m, 15m, 10m\n"
                                                                    "01,0,0,0,2,0,0\n"
                                                                    "02,0,1,0,2,0,0\n"
                                                                    "03,0,1,0,2,0,1\n"));
    // This count ignores the period: the QSO before the start adds its two multipliers to the two
    // of hour 1. It also takes 6 m, which has no column in the table.
    EXPECT_EQ(MultipliersByHour::multiplierCountForQsos(log->persistentQsos(), 20), 4);
    EXPECT_EQ(MultipliersByHour::multiplierCountForQsos(log->persistentQsos(), 6), 2);

    // The answer has no suffix; the export adds .csv itself.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("mults")));
    ASSERT_TRUE(MultipliersByHour::exportMultiplersTable(*log));
    EXPECT_EQ(QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("mults.csv")))),
              MultipliersByHour::tableContent(*log));
}

} // namespace
