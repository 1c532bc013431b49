/*
 * Checks the text that CabrilloCategoryLines::append writes for a log's category. One helper
 * builds a category with the values of a new log, another appends it to an empty text and splits
 * the result into lines. The first test compares the whole output for those values, order
 * included. The second changes one field for each row of a table and looks for the line that must
 * appear, the prefix that must not, or both.
 */
#include <gtest/gtest.h>

#include "contest/CabrilloCategoryLines.h"
#include "RulesTestSupport.h"

namespace {
// Ten fields are set but only eight lines are expected from them: the time "Not Applicable" and
// the overlay "None" write no line.
CabrilloCategory newLogDefaults()
{
    CabrilloCategory c;
    c.call = "N2QXZ";
    c.assisted = "Assisted";
    c.band = "All";
    c.mode = "Mixed";
    c.operatorType = "Single-Op";
    c.power = "High";
    c.station = "Fixed";
    c.time = "Not Applicable";
    c.transmitter = "One";
    c.overlay = "None";
    return c;
}

// The text must end with a newline. Splitting there leaves an empty last piece, which
// SkipEmptyParts drops, so the list holds just the lines written.
QStringList linesOf(const CabrilloCategory& c)
{
    QString text;
    CabrilloCategoryLines::append(text, c);
    EXPECT_TRUE(text.endsWith('\n'));
    return text.split('\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(CabrilloCategoryLines, NewLogDefaultsGiveEightLines)
{
    const QStringList expected = {
        "CALLSIGN: N2QXZ",         "CATEGORY-ASSISTED: ASSISTED",  "CATEGORY-BAND: ALL",
        "CATEGORY-MODE: MIXED",    "CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-POWER: HIGH",
        "CATEGORY-STATION: FIXED", "CATEGORY-TRANSMITTER: ONE"};
    QString text = "CONTEST: X\n";
    // Comparing addresses shows that append returns the very text it was given, so calls can be
    // chained, and the next line shows that it adds after what was there.
    EXPECT_EQ(&CabrilloCategoryLines::append(text, newLogDefaults()), &text);
    EXPECT_TRUE(text.startsWith("CONTEST: X\nCALLSIGN: N2QXZ\n"));
    EXPECT_EQ(linesOf(newLogDefaults()), expected);
}

TEST(CabrilloCategoryLines, BandsModesTimesAndOverlays)
{
    struct Case {
        const char* field;
        const char* value;
        const char* line; // expected line, or nullptr for "no such line"
        const char* absentPrefix;
    } cases[] = {
        {"band", "9cm", "CATEGORY-BAND: 3.4G", nullptr},
        {"band", "6cm", "CATEGORY-BAND: 5.7G", nullptr},
        {"band", "HF", "CATEGORY-BAND: ALL", nullptr},
        {"band", "Three Bands", "CATEGORY-BAND: TB", nullptr},
        {"band", "125cm", "CATEGORY-BAND: 222", nullptr},
        {"band", "23cm", "CATEGORY-BAND: 1.2G", nullptr},
        {"band", "2m", "CATEGORY-BAND: 2M", nullptr},
        {"band", "70cm", "CATEGORY-BAND: 432", nullptr},
        {"band", "60m", "CATEGORY-BAND: 60M", nullptr},
        {"band", "Light", "CATEGORY-BAND: LIGHT", nullptr},
        {"mode", "PSK", "CATEGORY-MODE: DIGI", nullptr},
        {"mode", "DIGI", "CATEGORY-MODE: DIGI", nullptr},
        {"mode", "RTTY", "CATEGORY-MODE: RTTY", nullptr},
        {"mode", "FM", "CATEGORY-MODE: FM", nullptr},
        {"mode", "Data", nullptr, "CATEGORY-MODE:"},
        {"time", "12-Hours", "CATEGORY-TIME: 12-HOURS", nullptr},
        {"overlay", "RSGB Club Calls Member Station", "CLUB-OVERLAY: MEMBER", "CATEGORY-OVERLAY:"},
        {"overlay", "RSGB Club Calls Nonmember", "CLUB-OVERLAY: NONE", "CATEGORY-OVERLAY:"},
        {"overlay", "Tribander-wires", "CATEGORY-OVERLAY: TB-WIRES", "CLUB-OVERLAY:"},
        {"overlay", "Rookie", "CATEGORY-OVERLAY: ROOKIE", nullptr},
    };
    for (const Case& c : cases) {
        // Each row starts from new defaults, so a value set by one row can't reach the next.
        CabrilloCategory cat = newLogDefaults();
        const QString field = c.field;
        // Any field name other than band, mode or time sets the overlay, so a row for another
        // field needs its own branch here.
        if (field == "band")
            cat.band = c.value;
        else if (field == "mode")
            cat.mode = c.value;
        else if (field == "time")
            cat.time = c.value;
        else
            cat.overlay = c.value;
        // The capture must exist before linesOf runs, because the message about an unknown mode is
        // given while the lines are being written.
        MessageCapture capture;
        const QStringList lines = linesOf(cat);
        if (c.line) {
            EXPECT_TRUE(lines.contains(c.line)) << c.value;
        }
        // A prefix covers every value of the line: "Tribander-wires" must give CATEGORY-OVERLAY:
        // TB-WIRES and no line starting with CLUB-OVERLAY:, whatever follows it.
        if (c.absentPrefix) {
            for (const QString& l : lines)
                EXPECT_FALSE(l.startsWith(c.absentPrefix)) << c.value << " " << l.toStdString();
        }
        // An unknown mode leaves its line out and gives exactly one message, which holds the mode
        // as entered.
        if (QString(c.value) == "Data") {
            EXPECT_EQ(capture.messages(), QStringList{"Unhandled category-mode: Data"});
        }
    }
}
