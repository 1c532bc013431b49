// Reading a DXSpider node's lines: the spot columns, the comment's mode and split words, the
// WWV announcement and forecast rows, and the spot filter's calls.
#include <gtest/gtest.h>

#include "net/DXClusterLines.h"
#include "support/TestProfile.h"

using namespace DXClusterLines;

namespace {
// Lays the fields of a spot into their columns: "DX de " and the spotter with its colon in 6
// to 15, the frequency right-aligned in 16 to 23, the call in 26 to 37, the comment in 39 to
// 68 and the time in 70 to 73, then "Z" and a line feed; cut or padded to length.
QString spotLine(const QString& spotter, const QString& kHz, const QString& call, const QString& comment,
                 const QString& hhmm, int length = 76)
{
    // The true flag cuts an over-long field as well as padding a short one, so no field can push
    // the later ones out of their columns. A spotter of ten or more characters would lose its
    // colon this way.
    QString line = QStringLiteral("DX de ") + (spotter + QLatin1Char(':')).leftJustified(10, QLatin1Char(' '), true);
    line += kHz.rightJustified(8, QLatin1Char(' '), true) + QStringLiteral("  ");
    line += call.leftJustified(12, QLatin1Char(' '), true) + QLatin1Char(' ');
    line += comment.leftJustified(30, QLatin1Char(' '), true) + QLatin1Char(' ');
    line += hhmm + QStringLiteral("Z\n");
    // Cutting works from the end: a length of 75 drops the line feed, 74 drops the Z too, and 73
    // also takes the last digit of the time.
    if (line.size() > length)
        line.truncate(length);
    // The spaces go in before the last character, so a line feed stays at the end. With a
    // four-digit time the line is already 76 characters, so this runs only for a greater length.
    while (line.size() < length)
        line.insert(line.size() - 1, QLatin1Char(' '));
    return line;
}

// A fixed clock keeps the expected dates and ages independent of when the tests run; a spot
// carries only hours and minutes, and its date is worked out from this moment.
const QDateTime kNoon(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);

// Sets only the clock and the own call; the tests change single fields on a copy, so whatever else
// they rely on is SpotContext's own default.
SpotContext context(const QDateTime& now = kNoon)
{
    SpotContext c;
    c.now = now;
    c.myCall = QStringLiteral("N2QXZ");
    return c;
}

// The diagnostic is handed over whether or not the spot was kept, so a caller can also read a
// message that came with a kept spot. Anything already in why is overwritten.
std::optional<Activity> parse(const QString& line, const SpotContext& c = context(), QString* why = nullptr)
{
    QString diagnostic;
    auto a = parseSpot(line, c, &diagnostic);
    if (why)
        *why = diagnostic;
    return a;
}
} // namespace

TEST(DXClusterSpotLine, FieldsComeFromTheirColumns)
{
    TestProfile profile;
    // At 75 characters the line ends with the Z and has no line feed, which shows that the parser
    // does not need one.
    const QString line = spotLine(QStringLiteral("W3LPL"), QStringLiteral("14025.0"), QStringLiteral("K1ABC"), {},
                                  QStringLiteral("1158"), 75);
    ASSERT_EQ(line.size(), 75);
    const auto a = parse(line);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mainReceiveFrequency, 14025000u);
    EXPECT_EQ(a->transmitFrequency(), 14025000u);
    EXPECT_EQ(a->receivedExchange.call(), QStringLiteral("K1ABC"));
    EXPECT_EQ(a->sentExchange.call(), QStringLiteral("N2QXZ"));
    EXPECT_EQ(a->sourceCall.value_or(QString()), QStringLiteral("W3LPL"));
    // With an empty comment the mode follows from the frequency: 14025.0 gives CW and 14250.0
    // below gives SSB. The report goes with the mode, 599 for the first and 59 for the second.
    EXPECT_EQ(a->mode(), QStringLiteral("CW"));
    EXPECT_EQ(a->receivedExchange.report(), QStringLiteral("599"));
    EXPECT_EQ(a->timeStamp, QDateTime(QDate(2026, 6, 15), QTime(11, 58), Qt::UTC));

    const auto phone = parse(spotLine(QStringLiteral("W3LPL"), QStringLiteral("14250.0"), QStringLiteral("K1ABC"), {},
                                      QStringLiteral("1158"), 75));
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->mode(), QStringLiteral("SSB"));
    EXPECT_EQ(phone->receivedExchange.report(), QStringLiteral("59"));

    // Two decimals of a kilohertz must survive the conversion to whole hertz: 7018.65 becomes
    // 7018650.
    const auto fraction = parse(spotLine(QStringLiteral("DL1X"), QStringLiteral("7018.65"), QStringLiteral("OH2BH"),
                                         {}, QStringLiteral("1158")));
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->mainReceiveFrequency, 7018650u);
}

TEST(DXClusterSpotLine, DroppedLinesSayWhy)
{
    TestProfile profile;
    const QString w3 = QStringLiteral("W3LPL");
    const QString t = QStringLiteral("1158");
    // The default context drops a spot on 14000.0 as a band edge; with this flag off the same line
    // is kept.
    SpotContext keepEdges = context();
    keepEdges.ignoreBandEdge = false;
    SpotContext rejecting = context();
    rejecting.isRejected = [](const QString& c) { return c == QLatin1String("K1ABC"); };
    // Now is 12:00, so a spot of 1059 is 61 minutes old and dropped, while one of 1100 is exactly
    // 60 and kept: only an age above the threshold is stale.
    SpotContext threshold = context();
    threshold.ageThresholdMinutes = 60;
    // Each row changes one thing in a line that would otherwise be kept, so the diagnostic names
    // the check that row is meant to reach. The texts are matched as parts of the message, because
    // several go on to quote the line.
    struct Case {
        const char* name;
        QString line;
        SpotContext context;
        const char* diagnostic; // empty: the spot is kept
    } cases[] = {
        {"73 characters", spotLine(w3, "14025.0", "K1ABC", {}, t, 73), context(), "Too-short DX announcement: "},
        {"74 characters", spotLine(w3, "14025.0", "K1ABC", {}, t, 74), context(), ""},
        {"band edge", spotLine(w3, "14000.0", "K1ABC", {}, t), context(), "Ignoring band-edge spot: "},
        {"band edge kept", spotLine(w3, "14000.0", "K1ABC", {}, t), keepEdges, ""},
        {"beacon", spotLine(w3, "14100.0", "4U1UN/B", {}, t), context(), "Ignoring beacon spot 4U1UN/B"},
        {"rejected", spotLine(w3, "14025.0", "K1ABC", "USB", t), rejecting, "Ignoring spot for rejected call K1ABC"},
        {"stale", spotLine(w3, "14025.0", "K1ABC", {}, "1059"), threshold, "Encountered stale (61 min) spot: "},
        {"at the threshold", spotLine(w3, "14025.0", "K1ABC", {}, "1100"), threshold, ""},
        {"no colon", spotLine(w3, "14025.0", "K1ABC", {}, t).replace(QLatin1Char(':'), QLatin1Char(' ')), context(),
         "without a spotter"},
        {"no call", spotLine(w3, "14025.0", "K1<b>X", {}, t), context(), "without a spotted call"},
        {"no frequency", spotLine(w3, "abc", "K1ABC", {}, t), context(), "outside the bands"},
    };
    for (const Case& c : cases) {
        QString why;
        const auto a = parse(c.line, c.context, &why);
        // An empty text marks a spot that must be kept; the diagnostic is then only printed on
        // failure and not compared.
        if (!*c.diagnostic) {
            EXPECT_TRUE(a) << c.name << ": " << qPrintable(why);
        } else {
            EXPECT_FALSE(a) << c.name;
            EXPECT_TRUE(why.contains(QLatin1String(c.diagnostic))) << c.name << ": " << qPrintable(why);
        }
    }
}

// The date is chosen so that a time slightly ahead of the clock stays on the same day, while one
// almost a whole day ahead belongs to the day before. At 00:00, 2359 goes to 14 June; at 12:00,
// 1230 stays on 15 June although it is half an hour ahead.
TEST(DXClusterSpotLine, ATimeAheadOfNowIsTodayOrYesterday)
{
    TestProfile profile;
    const QDateTime midnight(QDate(2026, 6, 15), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(dateFromString(QStringLiteral("2359"), midnight), QDateTime(QDate(2026, 6, 14), QTime(23, 59), Qt::UTC));
    EXPECT_EQ(dateFromString(QStringLiteral("1230"), kNoon), QDateTime(QDate(2026, 6, 15), QTime(12, 30), Qt::UTC));
    // Digits that form no time of day give an invalid date rather than a wrapped one.
    EXPECT_FALSE(dateFromString(QStringLiteral("9999"), kNoon).isValid());

    // The same midnight case through parseSpot, which must take the day from the context's clock
    // and not from the system's.
    const auto late = parse(spotLine(QStringLiteral("W3LPL"), QStringLiteral("14025.0"), QStringLiteral("K1ABC"), {},
                                     QStringLiteral("2359")),
                            context(midnight));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->timeStamp, QDateTime(QDate(2026, 6, 14), QTime(23, 59), Qt::UTC));
}

TEST(DXClusterSpotComment, SplitModeAndSkimmerLevel)
{
    TestProfile profile;
    // A QSX value may be in megahertz with a point or comma, or just the kilohertz within the
    // receive frequency's megahertz: 205 heard on 14025.0 means 14205000. A zero, a missing number
    // or a lower-case qsx leaves transmit equal to receive. Mode words, in contrast, match in
    // mixed case, as ft8 and uSb show. The split does not alter the mode: 14205 with reception on
    // 14025 is still CW.
    struct Case {
        QString spotter;
        QString kHz;
        QString comment;
        quint64 transmit;
        QString mode;
        // No value and 0.0 are different results. In the skimmer rows the number starts at offset
        // 4, 6 or 5 of the comment and the levels expected are 24, 0 and 1, so the level is read
        // by position and not by searching for the number.
        std::optional<double> level;
    } cases[] = {
        {"W3LPL", "14025.0", "QSX 14.205", 14205000, "CW", {}},
        {"W3LPL", "14025.0", "QSX 205", 14205000, "CW", {}},
        {"W3LPL", "14025.0", "QSX 14,205", 14205000, "CW", {}},
        {"W3LPL", "14025.0", "QSX 0", 14025000, "CW", {}},
        {"W3LPL", "14025.0", "QSX", 14025000, "CW", {}},
        {"W3LPL", "14025.0", "qsx 14.205", 14025000, "CW", {}},
        {"W3LPL", "14074.0", "ft8 -12", 14074000, "Data", {}},
        {"W3LPL", "14090.0", "Fox Hound", 14090000, "Data", {}},
        {"W3LPL", "14025.0", "uSb up 5", 14025000, "SSB", {}},
        {"W3LPL", "14085.0", "RTTY", 14085000, "FSK", {}},
        {"W3LPL", "14025.0", "OTHER", 14025000, "NS", {}},
        {"W3LPL", "14025.0", "PSK31", 14025000, "PSK", {}},
        {"DL8LAS-#", "14025.0", "CW  24 dB  22 WPM  CQ", 14025000, "CW", 24.0},
        {"DL8LAS-#", "14025.0", "CW    24 dB  22 WPM  CQ", 14025000, "CW", 0.0},
        {"DL8LAS-#", "14025.0", "CW  QSX 14.205", 14025000, "CW", {}},
        {"DL8LAS-#", "14085.0", "RTTY 12 dB 45 BPS", 14085000, "FSK", 1.0}, // the column is 4 wide
    };
    for (const Case& c : cases) {
        const auto a = parse(spotLine(c.spotter, c.kHz, QStringLiteral("K1ABC"), c.comment, QStringLiteral("1158")));
        ASSERT_TRUE(a) << qPrintable(c.comment);
        EXPECT_EQ(a->transmitFrequency(), c.transmit) << qPrintable(c.comment);
        EXPECT_EQ(a->mode(), c.mode) << qPrintable(c.comment);
        EXPECT_EQ(a->signalLevel, c.level) << qPrintable(c.comment);
    }
    // The loop has already asserted that this same line parses, so the result is used here without
    // a check. The info text starts after the mode column, at the level.
    const auto skimmer = parse(spotLine(QStringLiteral("DL8LAS-#"), QStringLiteral("14025.0"), QStringLiteral("K1ABC"),
                                        QStringLiteral("CW  24 dB  22 WPM  CQ"), QStringLiteral("1158")));
    EXPECT_TRUE(skimmer->info.value_or(QString()).startsWith(QLatin1String("24 dB")));

    // A fixed choice overrides the guess: 14025.0 without a comment gave CW in the first test and
    // must give SSB here.
    SpotContext always = context();
    always.modeChoice = ModeChoice::SSB;
    EXPECT_EQ(parse(spotLine(QStringLiteral("W3LPL"), QStringLiteral("14025.0"), QStringLiteral("K1ABC"), {},
                             QStringLiteral("1158")),
                    always)
                  ->mode(),
              QStringLiteral("SSB"));
    // With no choice set, the mode falls back to CW even on 14250.0, where the guess is SSB. The
    // spot is kept, yet a diagnostic is written, so a message alone does not mean that a line was
    // dropped.
    always.modeChoice = ModeChoice::None;
    QString why;
    EXPECT_EQ(parse(spotLine(QStringLiteral("W3LPL"), QStringLiteral("14250.0"), QStringLiteral("K1ABC"), {},
                             QStringLiteral("1158")),
                    always, &why)
                  ->mode(),
              QStringLiteral("CW"));
    EXPECT_EQ(why, QStringLiteral("None of expected SpotModeGuessing choices was set"));
}

TEST(DXClusterReports, AnnouncementAndForecast)
{
    TestProfile profile;
    const QString wwv = QStringLiteral("WWV de W1AW <18Z>:   SFI=146, A=5, K=1, No Storms -> Minor w/G1\n");
    EXPECT_EQ(reportFromAnnouncement(wwv, kNoon),
              QStringLiteral("2026-Jun-15 >: \nSFI=146, A=5, K=1\nNo Storms -> Minor w/G1"));
    // Three ways to get no report: the flux is missing, the values are not separated by commas, or
    // the line ends inside the hour.
    EXPECT_FALSE(reportFromAnnouncement(QStringLiteral("WWV de W1AW <18Z>:   A=5, K=1, No Storms\n"), kNoon));
    EXPECT_FALSE(reportFromAnnouncement(QStringLiteral("WWV de W1AW <18Z>:   SFI=146 A=5 K=1 No Storms\n"), kNoon));
    EXPECT_FALSE(reportFromAnnouncement(QStringLiteral("WWV de W1AW <18"), kNoon));

    // Date and hour 0-15, flux 19-24, A 24-27, K 28-29, forecast 31-68.
    const QString forecast = QStringLiteral("No Storms -> Minor w/G1").leftJustified(38);
    const QString row = QStringLiteral("15-Jun-2026   18") + QStringLiteral("     146") + QStringLiteral("  5")
                        + QStringLiteral(" 1  ") + forecast + QStringLiteral("<W1AW>");
    ASSERT_GE(row.size(), 71);
    // The padding of the forecast column is kept: the 23 characters of text are followed by 15
    // spaces in the expected result.
    EXPECT_EQ(reportFromForecast(row),
              QStringLiteral("15-Jun-2026   18Z\nSFI=146, A=5, K=1\n") + forecast);
    // The forecast ends at column 68, so it is still complete in these 70 characters; the row is
    // refused for its length alone.
    EXPECT_FALSE(reportFromForecast(row.left(70)));
}

TEST(DXClusterSpotFilter, OnlyValidCallsReachTheFilter)
{
    TestProfile profile;
    // The two marks in angle brackets are replaced by comma-separated calls, and the other lines
    // pass through unchanged.
    const QString filter =
        QStringLiteral("set/skimmer\nclear/spot all\naccept/spots 0 call <buddies>\nreject/spots 0 call <rejects>\n");
    // An empty list is filled with BOGUS, so the command still has a call to work on.
    EXPECT_EQ(spotFilter(filter, {QStringLiteral("N2QXZ")}, {}),
              QStringLiteral("set/skimmer\nclear/spot all\naccept/spots 0 call N2QXZ\nreject/spots 0 call BOGUS\n"));
    QStringList leftOut;
    // W1AW/4 is reduced to W1AW, while entries with spaces, wildcards, semicolons or line feeds
    // stay out of the text.
    const QString text = spotFilter(filter,
                                    {QStringLiteral("K1ABC"), QStringLiteral("W1AW/4"), QStringLiteral("new buddy"),
                                     QStringLiteral("K1ABC\nset/x"), QStringLiteral("W1*"), QStringLiteral("A B")},
                                    {QStringLiteral("DL1ABC"), QStringLiteral("sh/dx;x")}, &leftOut);
    EXPECT_TRUE(text.contains(QLatin1String("accept/spots 0 call K1ABC,W1AW\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("reject/spots 0 call DL1ABC\n"))) << qPrintable(text);
    // Each line is a command to the node, so the line feed inside one of the entries must not add
    // a fifth.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 4);
    // Five of the eight entries have no place in the text but four are expected here, so this size
    // is not the number omitted.
    EXPECT_EQ(leftOut.size(), 4);
}
