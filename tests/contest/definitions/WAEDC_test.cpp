/*
 * Tests one rules class in two roles, chosen by the entry name and the entrant's call. Inside
 * Europe the multipliers are regions, outside they are countries, and in both cases they are
 * weighed by band before being multiplied with the points. The fixture's log supplies what a
 * single QSO cannot: the QTC series, which raise the total and are exported as lines of their own,
 * and the QSOs from which a missing series frequency is taken. Tests that need series put them in
 * the log and then read the result through score or qtcLines.
 */
#include "DefinitionsFixture.h"
#include "contest/definitions/WAEDC.h"
#include <QCoreApplication>

#include "platform/StatusLog.h"

// The Worked All Europe DX contest from both sides: who may work whom, call-area and
// band-weighted multipliers, QTCs in the score, and the "QTC:" lines of the Cabrillo log.
namespace {

using namespace ContestKit;

const QString kCwIn = QStringLiteral("Worked All Europe CW In Europe");
const QString kSsbOut = QStringLiteral("Worked All Europe SSB Outside Europe");

QDateTime utc(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}

// A series with QTCs, as the log's records give it.
LoggedQtcSeries series(const QString& receivedBy, const QString& sentBy, qint64 number, qint64 count,
                       const QDateTime& at, quint64 hz = 14025499, const QString& mode = QStringLiteral("CW"))
{
    LoggedQtcSeries s;
    s.frequency = hz;
    s.mode = mode;
    s.receivedByCall = receivedBy;
    s.sentByCall = sentBy;
    s.seriesNumber = number;
    s.seriesCount = count;
    s.timeStamp = at;
    return s;
}

// The time is hours and minutes run together as one number, so 1200 is noon and 5 is written as
// 0005.
LoggedQtc qtc(const QString& call, int hourMinute, qint64 serial)
{
    LoggedQtc q;
    q.qsoCall = call;
    q.qsoHourMinute = hourMinute;
    q.qsoSerial = serial;
    return q;
}

class WAEDCTest : public DefinitionsTest {
protected:
    // The log's mode is set to agree with the entry name before the rules are made. Both helpers
    // write to the same log, so the one called last leaves its mode there.
    std::shared_ptr<ContestRulesBase> inEurope()
    {
        log.categoryMode = "CW";
        log.modeNames = {"CW"};
        return make("WAEDC", kCwIn, "DL1ABC");
    }
    std::shared_ptr<ContestRulesBase> outside()
    {
        log.categoryMode = "SSB";
        log.modeNames = {"SSB"};
        return make("WAEDC", kSsbOut, "W1XYZ");
    }
    // QTC export is a separate interface, reached by a cast across from the rules base. The failed
    // cast is reported with EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value, so the null pointer has to be guarded before the call.
    QString qtcLines(const ContestRulesBase& rules)
    {
        const auto* source = dynamic_cast<const CabrilloQtcSource*>(&rules);
        EXPECT_TRUE(source);
        QString text;
        if (source)
            source->appendCabrilloQtcs(text);
        return text;
    }
};

TEST_F(WAEDCTest, EntrantsInEuropeWorkOnlyOutsideAndCountCallAreas)
{
    const auto r = inEurope();
    EXPECT_TRUE(r->isWAEDC());
    EXPECT_FALSE(r->hasCountryMultipliers());
    // Call-area countries give the country's main prefix with the digit of the call: W7XYZ becomes
    // K7 and RA0ABC becomes UA0. LU1XYZ has a digit too but counts as plain LU. The key adds the
    // band without a separator, so K7 on 20 m reads K720.
    checkRows(*r, {
                      {qso("DL2XYZ"), false, "Invalid QSO:", "Entrants in Europe may work only entrants outside Europe.",
                       -1},
                      {qso("W7XYZ"), true, {}, {}, 1, {{"Region", "K7"}}, {{"Region", "K720"}}},
                      {qso("RA0ABC", 40), true, {}, {}, 1, {{"Region", "UA0"}}, {{"Region", "UA040"}}},
                      {qso("JA1XYZ"), true, {}, {}, 1, {{"Region", "JA1"}}},
                      {qso("LU1XYZ"), true, {}, {}, 1, {{"Region", "LU"}}},
                      // Alaska is no call-area country: its own code.
                      {qso("KL7XYZ"), true, {}, {}, 1, {{"Region", "KL"}}},
                      {qso("W1XYZ", 160), false, "Wrong band:"},
                  });
    // XX9XYZ stands for a call that the countries database does not know. Asked for directly it
    // gives a null code with an error, and in a scored log it makes the QSO suspect.
    QLError error;
    EXPECT_TRUE(r->regionMultiplierCode(qso("XX9XYZ"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Multiplier:");
    EXPECT_EQ(error.recoverySuggestion, "The QSO call field isn't recognized by the Countries database.");
    EXPECT_EQ(error.code, 1);
    const ScoredLog unknown = score(r, {qso("XX9XYZ")});
    EXPECT_TRUE(unknown.judged.first().isSuspectQso());

    const auto regions = r->regionMultipliers();
    ASSERT_TRUE(regions);
    // The name of a call area is the country name with the code attached directly, without a
    // space. The undivided K must be missing from the table, otherwise the United States could
    // count once more beside its areas.
    EXPECT_EQ(regions->value("K7")->name, "United StatesK7");
    EXPECT_EQ(regions->value("K7")->area, "NA");
    EXPECT_EQ(regions->value("UA8")->name, "Asiatic RussiaUA8");
    EXPECT_FALSE(regions->contains("DL"));
    EXPECT_FALSE(regions->contains("K"));
    // The entry may be present or absent; what must not occur is a UA9 record that still bears the
    // plain country name.
    EXPECT_FALSE(regions->contains("UA9") && regions->value("UA9")->name == "Asiatic Russia");
}

TEST_F(WAEDCTest, EntrantsOutsideEuropeWorkOnlyEuropeAndCountItsCountries)
{
    const auto r = outside();
    EXPECT_FALSE(r->hasRegionMultipliers());
    // VK2XYZ is refused because both ends lie outside Europe, the mirror image of DL2XYZ for the
    // other side. Country keys put an underscore before the band, as in DL_80, where region keys
    // have none.
    checkRows(*r, {
                      {qso("VK2XYZ", 20, "SSB"), false, "Invalid QSO:",
                       "Entrants outside Europe may work only entrants in Europe.", -1},
                      {qso("DL1ABC", 80, "SSB"), true, {}, {}, 1, {{"Country", "DL"}}, {{"Country", "DL_80"}}},
                      // Sicily is a country of its own in the full list.
                      {qso("IT9XYZ", 20, "SSB"), true, {}, {}, 1, {{"Country", "IT9"}}},
                      {qso("DL1ABC", 20, "CW"), false, "Wrong QSO mode:"},
                  });
}

TEST_F(WAEDCTest, ScoresWeighMultipliersByBandAndCountQtcsAsPoints)
{
    struct Case {
        const char* name;
        bool europe;
        QList<TransientQso> qsos;
        int qtcs;
        qint64 points, multipliers;
        quint64 total;
        const char* information; // nullptr: not checked
    };
    // A multiplier weighs 4 on 80 m, 3 on 40 m and 2 on 20 m. DL on 80 m and on 40 m gives 4 + 3,
    // and DL, F and IT9 on 20 m give 6, together 13.
    const QList<TransientQso> outsideLog{qso("DL1ABC", 80, "SSB"), qso("DL1ABC", 40, "SSB"), qso("DL2XYZ", 20, "SSB"),
                                         qso("F5XYZ", 20, "SSB"), qso("IT9XYZ", 20, "SSB")};
    // K7 on 80 m weighs 4, and K7, JA1 and K1 on 20 m weigh 2 each, together 10.
    const QList<TransientQso> europeLog{qso("W7XYZ", 80), qso("W7XYZ", 20), qso("JA1XYZ", 20), qso("W1XYZ", 20)};
    // QTCs enter only the total, and scored.points stays at the QSO points. Outside Europe 5 × 13
    // = 65 becomes (5 + 10) × 13 = 195 with ten QTCs; in Europe 4 × 10 = 40 becomes (4 + 6) × 10 =
    // 100 with six.
    const Case cases[] = {
        {"outside", false, outsideLog, 0, 5, 13, 65, nullptr},
        {"outside with QTCs", false, outsideLog, 10, 5, 13, 195, "Score: 195  QTCs: 10"},
        // The side's own kind is weighed: regions in Europe (a log there scored 0 before).
        {"in Europe", true, europeLog, 0, 4, 10, 40, nullptr},
        {"in Europe with QTCs", true, europeLog, 6, 4, 10, 100, "Score: 100  QTCs: 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all cases of this test, so series from the case before would add
        // their QTCs to a case that expects none.
        log.series.clear();
        if (c.qtcs > 0) {
            LoggedQtcSeries s = series(c.europe ? "DL1ABC" : "DL1ABC", "W1XYZ", 1, c.qtcs, utc(8, 9, 1, 30));
            // Fills the series with as many QTCs as its count states, so that the two agree. Each
            // gets its own call, time and serial and is thus distinct.
            for (int i = 0; i < c.qtcs; ++i)
                s.qtcs.append(qtc(QStringLiteral("K%1ABC").arg(i), 1200 + i, 10 + i));
            log.series = {s};
        }
        const auto r = c.europe ? inEurope() : outside();
        const ScoredLog scored = score(r, c.qsos);
        EXPECT_EQ(scored.points, c.points);
        EXPECT_EQ(scored.multiplierTotal, c.multipliers);
        EXPECT_EQ(scored.total, c.total);
        if (c.information) {
            EXPECT_EQ(scored.information, c.information);
        }
    }
}

TEST_F(WAEDCTest, QsoLinesCarryReportAndSerial)
{
    const auto r = inEurope();
    const TransientQso q = qso("W7XYZ")
                               .frequency(14025000)
                               .at(utc(8, 8, 12, 0))
                               .sentCall("DL1ABC")
                               .sent(Exchange::Report, "599")
                               .sent(Exchange::Serial, "1")
                               .received(Exchange::Report, "599")
                               .serial("12");
    // Serials are padded with zeros to three digits and then with spaces to six places. The 80
    // characters include the closing line feed, so the spaces after the last serial belong to the
    // line and must not be trimmed.
    const QString line = r->cabrilloQsoLine(q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-08-08 1200 DL1ABC        599 001    W7XYZ         599 012   \n"),
                  line);
    EXPECT_EQ(line.size(), 80);
}

TEST_F(WAEDCTest, QtcLinesFollowTheirColumns)
{
    // The line that the unchanged series below must give. Each case replaces one or two columns of
    // it, so an unwanted shift anywhere else shows up as well. Its 93 characters include the line
    // feed.
    const QString base =
        QStringLiteral("QTC: 14025 CW 2026-08-09 0130 DL1ABC        003/10     W1XYZ         0005 K1ABC         0042\n");
    ASSERT_EQ(base.size(), 93);
    struct Case {
        const char* name;
        std::function<void(LoggedQtcSeries&)> change;
        QString expected; // "" no line
    };
    // Columns are counted from 1, hence the subtraction. The text must be exactly as wide as the
    // column it replaces, since a shorter one would pull all later columns to the left.
    auto with = [&](qsizetype column, qsizetype width, const QString& text) {
        QString line = base;
        line.replace(column - 1, width, text);
        return line;
    };
    const Case cases[] = {
        {"base", [](LoggedQtcSeries&) {}, base},
        {"rounded up", [](LoggedQtcSeries& s) { s.frequency = 14025500; }, with(6, 5, "14026")},
        {"below 10 MHz", [](LoggedQtcSeries& s) { s.frequency = 7012000; }, with(6, 5, " 7012")},
        {"phone", [](LoggedQtcSeries& s) { s.mode = "SSB"; }, with(12, 2, "PH")},
        {"FSK", [](LoggedQtcSeries& s) { s.mode = "FSK"; }, with(12, 2, "RY")},
        {"PSK", [](LoggedQtcSeries& s) { s.mode = "PSK"; }, with(12, 2, "RY")},
        {"lower-case received-by kept", [](LoggedQtcSeries& s) { s.receivedByCall = "dl1abc"; },
         with(31, 13, "dl1abc       ")},
        {"lower-case QTC call kept", [](LoggedQtcSeries& s) { s.qtcs[0].qsoCall = "k1abc"; },
         with(75, 13, "k1abc        ")},
        {"long call cut", [](LoggedQtcSeries& s) { s.qtcs[0].qsoCall = "K1ABCDEFGHIJKL"; },
         with(75, 13, "K1ABCDEFGHIJK")},
        {"line feed and tab", [](LoggedQtcSeries& s) {
             // Control characters become single spaces inside the fixed width. The expectation
             // chains a plain QString::replace, which counts from 0, so its 30 is the same place
             // as column 31 used with the helper above.
             s.qtcs[0].qsoCall = "K1\nABC";
             s.receivedByCall = "DL1\tABC";
         },
         with(75, 13, "K1 ABC       ").replace(30, 13, "DL1 ABC      ")},
        {"no sent-by call", [](LoggedQtcSeries& s) { s.sentByCall = ""; }, ""},
        {"no QTC call", [](LoggedQtcSeries& s) { s.qtcs[0].qsoCall = ""; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sent-by call is given in lower case while the base line has W1XYZ, so this field is
        // put in upper case. The received-by and QTC calls are written as they stand, which two of
        // the cases confirm.
        LoggedQtcSeries s = series("DL1ABC", "w1xyz", 3, 10, utc(8, 9, 1, 30));
        s.qtcs = {qtc("K1ABC", 5, 42)};
        // Applied after the QTC has been added, because several changes reach into s.qtcs[0].
        c.change(s);
        log.series = {s};
        const auto r = inEurope();
        const QString text = qtcLines(*r);
        EXPECT_GOLDEN(c.expected, text);
        // A single line feed also proves that the one inside a QTC call did not break the record.
        // A series or QTC with an empty call writes nothing at all.
        EXPECT_EQ(text.count(u'\n'), c.expected.isEmpty() ? 0 : 1);
    }
    // Field starts, counted from 1.
    QList<qsizetype> starts;
    // A field starts where a character other than a space follows a space. The index counts from
    // 0, so i + 1 is the column. The leading "QTC:" has no space before it and is not listed, and
    // the loop stops ahead of the final line feed.
    for (qsizetype i = 1; i < base.size() - 1; ++i)
        if (base.at(i - 1) == u' ' && base.at(i) != u' ')
            starts.append(i + 1);
    EXPECT_EQ(starts, (QList<qsizetype>{6, 12, 15, 26, 31, 45, 56, 70, 75, 89}));
}

TEST_F(WAEDCTest, SeriesAreWrittenInTimeAndNumberOrderAndQtcsInSendOrder)
{
    // The QTCs stand in the reverse of their time and serial order, so any sorting inside the
    // series would be noticed.
    LoggedQtcSeries late = series("DL1ABC", "W1XYZ", 2, 2, utc(8, 9, 3, 0));
    late.qtcs = {qtc("K3CCC", 1300, 3), qtc("K2BBB", 1200, 2)};
    LoggedQtcSeries earlyTwo = series("DL1ABC", "W2XYZ", 5, 1, utc(8, 9, 1, 0));
    earlyTwo.qtcs = {qtc("K5EEE", 1500, 5)};
    LoggedQtcSeries earlyOne = series("DL1ABC", "W3XYZ", 4, 1, utc(8, 9, 1, 0));
    earlyOne.qtcs = {qtc("K4DDD", 1400, 4)};
    // Stored in the reverse of the expected order. The series at 01:00 come before the one at
    // 03:00, and of the two at the same minute number 4 goes before number 5, which gives K4DDD,
    // K5EEE and then the late pair as sent.
    log.series = {late, earlyTwo, earlyOne};
    const auto r = inEurope();
    const QString text = qtcLines(*r);
    QStringList calls;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        calls.append(line.mid(74, 13).trimmed());
    EXPECT_EQ(calls, (QStringList{"K4DDD", "K5EEE", "K3CCC", "K2BBB"}));
    EXPECT_EQ(qtcLines(*r), text) << "two exports are byte-identical";
}

TEST_F(WAEDCTest, ASeriesWithoutFrequencyTakesTheLastQsoWithItsStation)
{
    // A frequency of 0 marks the series as having none, so the export has to look for one in the
    // log's QSOs.
    LoggedQtcSeries s = series("DL1ABC", "W1XYZ", 1, 10, utc(8, 9, 1, 30), 0);
    s.qtcs = {qtc("K1ABC", 5, 42)};
    log.series = {s};
    // Of the three QSOs only the first qualifies for a series with W1XYZ at 01:30. The second is
    // with the same station but at 02:00, after the series, and the third is close in time but
    // with another station. The line therefore shows 7012.
    log.qsos = {qso("W1XYZ").frequency(7012000).at(utc(8, 9, 1, 0)), qso("W1XYZ").frequency(3512000).at(utc(8, 9, 2, 0)),
                qso("W2XYZ").frequency(21012000).at(utc(8, 9, 1, 10))};
    const auto r = inEurope();
    StatusLog::shared().clear();
    EXPECT_TRUE(qtcLines(*r).startsWith(QStringLiteral("QTC:  7012 CW ")));
    // Pending events are run before the status text is read. Without this a message still waiting
    // in the queue would be missed, and the check for no warning could pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(StatusLog::shared().text().contains(QStringLiteral("Warning:")));

    // No QSO with the station at or before the series: the stand-in frequency and one warning.
    log.qsos = {qso("W1XYZ").frequency(3512000).at(utc(8, 9, 2, 0))};
    StatusLog::shared().clear();
    EXPECT_TRUE(qtcLines(*r).startsWith(QStringLiteral("QTC: 21041 CW ")));
    QCoreApplication::processEvents();
    const QString status = StatusLog::shared().text();
    // The warning must identify the series by number and count, here 001/10, and by its station,
    // so that the operator can find the record.
    EXPECT_EQ(status.count(QStringLiteral("Warning:")), 1) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("001/10"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("W1XYZ"))) << status.toStdString();
}

TEST_F(WAEDCTest, TheGeneratorAndTheOperatingLimits)
{
    // Both rules are made before the loop body first runs, inEurope first, so the log is left in
    // SSB while the CW entry is checked. A check that depends on the log's mode does not belong in
    // this loop.
    for (const auto& r : {inEurope(), outside()}) {
        ASSERT_TRUE(r->practiceGenerator());
        EXPECT_EQ(r->practiceGenerator()->generatorName(), "WAEDCGenerator");
        // Two calls must return the same object, so the generator is kept by the rules and not
        // made anew for each request.
        EXPECT_EQ(r->practiceGenerator(), r->practiceGenerator());
        const auto event = r->contestEventTemplate();
        ASSERT_TRUE(event);
        // The limits are in seconds: 129600 is 36 hours of operation, and 3600 means that a break
        // counts from one hour on.
        EXPECT_EQ(event->maximumOnTime(), 129600);
        EXPECT_EQ(event->minimumOffTime(), 3600);
        EXPECT_EQ(r->contestBands(), (QList<quint64>{80, 40, 20, 15, 10}));
        EXPECT_EQ(r->activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 3}));
        EXPECT_TRUE(r->hasSentSerial());
    }
}

// The region table over the public country file.
TEST_F(WAEDCTest, TheRegionTableOverThePublicCountryFile)
{
    // The file may be absent on a machine, in which case the test is skipped and not failed, as it
    // says nothing about the rules then.
    if (!QFile::exists(KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "needs " << KitCountries::sharedCtyPath().toStdString();
    // Not passed on to the rules, so it has to be constructed before they are made and kept until
    // the end of the test. The exact table size below holds for this file's contents and changes
    // when entities are added or removed.
    KitCountries real(KitCountries::sharedCtyPath());
    ASSERT_TRUE(real.loaded());
    const auto r = inEurope();
    const auto regions = r->regionMultipliers();
    ASSERT_TRUE(regions);
    EXPECT_EQ(regions->size(), 343);
    for (const MultiplierInfoPtr& record : *regions)
        EXPECT_NE(record->continent, "EU") << record->code.toStdString();
    for (int digit = 0; digit <= 9; ++digit) {
        const QString code = QStringLiteral("K%1").arg(digit);
        // Checked with a fatal assertion because the next line dereferences the record.
        ASSERT_TRUE(regions->contains(code));
        EXPECT_EQ(regions->value(code)->name, "United States" + code);
    }
    for (const char* code : {"UA8", "UA9", "UA0"})
        EXPECT_EQ(regions->value(code)->name, QStringLiteral("Asiatic Russia") + code);
    // The entities whose codes are also call areas keep their own records.
    for (const char* code : {"ZL7", "ZL8", "ZL9", "ZS8"}) {
        ASSERT_TRUE(regions->contains(code)) << code;
        EXPECT_FALSE(regions->value(code)->name.startsWith(QStringLiteral("New Zealand"))) << code;
        EXPECT_FALSE(regions->value(code)->name.startsWith(QStringLiteral("South Africa"))) << code;
    }
    // Asiatic Russia outside call areas 8, 9 and 0 still counts, under a code of its own area
    // that the table does not list.
    EXPECT_EQ(r->regionMultiplierCode(qso("R16KAZ")), "UA1");
    EXPECT_FALSE(regions->contains("UA1"));
}

} // namespace
