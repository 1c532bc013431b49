/*
 * Checks how single Cabrillo columns are written and read back: frequency, date and time, padded
 * text, numbers, and the cleaning that keeps a text on one line. Columns can be made in two ways:
 * free functions return one column as a string, while CabrilloFields::Line appends columns to a
 * caller's QString through chained calls. Several tests use the free functions as the reference
 * for Line, so a change of format has to reach both.
 */
#include "model/CabrilloFields.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <QTimeZone>

TEST(CabrilloFields, FrequencyInKilohertzOrTheBandsDesignator)
{
    // The frequency is rounded to whole kilohertz and right-aligned in five columns: 14025499
    // gives 14025 and 14025500 gives 14026. From 6 m up a frequency inside a band gives the band's
    // designator, so 903000000 becomes 902. Outside the bands the kilohertz stay, and a longer
    // number is not cut: 100000000 gives the six characters 100000.
    const std::pair<quint64, const char*> rows[] = {
        {3525000, " 3525"},       {14025499, "14025"},        {14025500, "14026"},
        {144200000, "  144"},     {49999499, "49999"},        {49999500, "   50"},
        {30000499, "30000"},      {70200000, "   70"},        {222100000, "  222"},
        {432100000, "  432"},     {903000000, "  902"},       {1296000000ULL, " 1.2G"},
        {2304000000ULL, " 2.3G"}, {3400000000ULL, " 3.4G"},   {5760000000ULL, " 5.7G"},
        {100000000, "100000"},    {6000000000ULL, "6000000"}, {0, "    0"},
    };
    for (const auto& [hz, text] : rows)
        EXPECT_EQ(CabrilloFields::frequency(hz), text) << hz;
}

TEST(CabrilloFields, FrequencyWordsAsRead)
{
    struct Case {
        const char* word;
        quint64 hertz;
        bool ok;
    };
    // A plain number below 1000 is read as megahertz and one from 1000 up as kilohertz: "999" is
    // 999000000 Hz but "1000" is 1000000 Hz. A fraction of a kilohertz is dropped, so "7040.5"
    // gives 7040000. A refused word gives 0 and a false flag.
    const Case cases[] = {{"14025", 14025000, true},
                          {"7040.5", 7040000, true},
                          {"144", 144000000, true},
                          {"50", 50000000, true},
                          {"999", 999000000, true},
                          {"1000", 1000000, true},
                          {"1.2G", 1296000000ULL, true},
                          {"1.2g", 1296000000ULL, true},
                          {"2.3G", 2304000000ULL, true},
                          {"3.4G", 3400000000ULL, true},
                          {"5.7G", 5760000000ULL, true},
                          {"10G", 0, false},
                          {"24g", 0, false},
                          {"LIGHT", 0, false},
                          {"", 0, false},
                          {"PH", 0, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves it unset fails the
        // check.
        bool ok = !c.ok;
        EXPECT_EQ(CabrilloFields::frequencyForWord(QString::fromLatin1(c.word), &ok), c.hertz) << c.word;
        EXPECT_EQ(ok, c.ok) << c.word;
    }
}

TEST(CabrilloFields, DateAndTimeAreZeroPaddedUtc)
{
    // The 59 seconds show that the minute is cut off, not rounded up to 0006.
    const QDateTime early(QDate(2024, 1, 2), QTime(0, 5, 59), QTimeZone::utc());
    EXPECT_EQ(CabrilloFields::dateTime(early), "2024-01-02 0005");
    // Five hours behind UTC this instant reads 19:05 on 1 January, so the text is right only if it
    // is converted to UTC first.
    EXPECT_EQ(CabrilloFields::dateTime(early.toOffsetFromUtc(-5 * 3600)), "2024-01-02 0005");
    EXPECT_EQ(CabrilloFields::dateTime(QDateTime()), "");

    struct Case {
        const char* date;
        const char* time;
        QDateTime expected; // invalid: the words are refused
    };
    // The shape is strict: two-digit month, dashes, a date that exists, hours to 23, minutes to 59
    // and exactly four digits. "+005" has the right length but a sign where a digit belongs.
    const Case cases[] = {
        {"2024-01-02", "0005", QDateTime(QDate(2024, 1, 2), QTime(0, 5), QTimeZone::utc())},
        {"2024-12-31", "2359", QDateTime(QDate(2024, 12, 31), QTime(23, 59), QTimeZone::utc())},
        {"2024-1-02", "0005", {}},
        {"2024/01/02", "0005", {}},
        {"2024-02-30", "0005", {}},
        {"2024-01-02", "2400", {}},
        {"2024-01-02", "0060", {}},
        {"2024-01-02", "005", {}},
        {"2024-01-02", "00:05", {}},
        {"2024-01-02", "+005", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        const QDateTime t = CabrilloFields::dateTimeFromWords(c.date, c.time);
        // Two invalid QDateTime values compare equal, so the refused rows match their empty entry
        // here.
        EXPECT_EQ(t, c.expected) << c.date << " " << c.time;
        EXPECT_EQ(t.isValid(), c.expected.isValid()) << c.date << " " << c.time;
    }
    // Digits of other scripts are no digits here.
    EXPECT_FALSE(
        CabrilloFields::dateTimeFromWords("2024-01-02", QString::fromUtf8("\u0661\u0662\u0663\u0664"))
            .isValid());
}

TEST(CabrilloFields, PaddedAlignedAndEmptyColumns)
{
    // The column is computed while the table is built; the loop below just compares and uses the
    // name to tell which row failed.
    struct Case {
        const char* name;
        QString made;
        const char* expected;
    };
    // The arguments of number() are the value, the column width, the least number of digits and
    // whether to align left: 7 with 6 and 3 becomes 007 and then three blanks plus 007. A width is
    // a minimum, so longer content stays whole. Cleaning puts one blank in place of one character,
    // so "\r\n" leaves two blanks, and it does not trim blanks at the ends.
    const Case cases[] = {
        {"padded, short", CabrilloFields::padded("NY", 6), "NY    "},
        {"padded, longer than the column stays whole", CabrilloFields::padded("ABCDEFG", 3), "ABCDEFG"},
        {"padded, exact", CabrilloFields::padded("ABC", 3), "ABC"},
        {"padded, empty", CabrilloFields::padded(QString(), 3), "   "},
        {"right-aligned, short", CabrilloFields::rightAligned("12", 6), "    12"},
        {"right-aligned, long stays whole", CabrilloFields::rightAligned("ABCDEFG", 3), "ABCDEFG"},
        {"right-aligned, empty", CabrilloFields::rightAligned(QString(), 4), "    "},
        {"serial, right", CabrilloFields::number(7, 6, 3, false), "   007"},
        {"serial, left", CabrilloFields::number(7, 6, 3, true), "007   "},
        {"zone, left", CabrilloFields::number(5, 5, 2, true), "05   "},
        {"four digits", CabrilloFields::number(12, 4, 4, false), "0012"},
        {"no zeros", CabrilloFields::number(0, 4, 1, false), "   0"},
        {"long number stays whole", CabrilloFields::number(1234567, 4, 4, false), "1234567"},
        {"field, control characters", CabrilloFields::field("A\tB\nC", 6), "A B C "},
        {"field, line separator, longer than the column", CabrilloFields::field(QString::fromUtf8("AB\u2028CDEF"), 4), "AB CDEF"},
        {"field, empty", CabrilloFields::field(QString(), 6), "      "},
        {"single line", CabrilloFields::singleLine("x\r\ny\x7f"), "x  y "},
        {"single line, break first and last", CabrilloFields::singleLine("\nDL1ABC\t"), " DL1ABC "},
        {"single line, nothing to clean", CabrilloFields::singleLine("599 NY"), "599 NY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.made, QString::fromUtf8(c.expected)) << c.name;

    // A null text comes back empty (not null): the QSO copies made for a file hold no nulls.
    EXPECT_FALSE(CabrilloFields::singleLine(QString()).isNull());
    EXPECT_TRUE(CabrilloFields::singleLine(QString()).isEmpty());
    EXPECT_TRUE(CabrilloFields::isSingleLine("599 NY"));
    // A null text has nothing that breaks a line, so it passes.
    EXPECT_TRUE(CabrilloFields::isSingleLine(QString()));
    EXPECT_FALSE(CabrilloFields::isSingleLine("599\tNY"));
    EXPECT_FALSE(CabrilloFields::isSingleLine(QString::fromUtf8("NY\u2029")));
}

// A line writes an instant's UTC day and minute as the locale's formatter does: across leap days,
// year and century ends, before 1970, the last millisecond of a day, and at the ends of the
// four-digit years.
TEST(CabrilloFields, LineDatesAreTheFormattersDates)
{
    const QTimeZone utc = QTimeZone::utc();
    // Years 999 and 10000 lie just outside the four-digit range, where both writers must still
    // agree. The last entry is 5 h 30 min ahead of UTC, so 01:02 on 1 June has to come out as
    // 19:32 on 31 May.
    QList<QDateTime> times{
        QDateTime(QDate(1000, 1, 1), QTime(0, 0), utc),         QDateTime(QDate(1582, 10, 4), QTime(12, 0), utc),
        QDateTime(QDate(1600, 2, 29), QTime(23, 59, 59, 999), utc), QDateTime(QDate(1900, 2, 28), QTime(23, 59), utc),
        QDateTime(QDate(1900, 3, 1), QTime(0, 1), utc),        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), utc),
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), utc),        QDateTime(QDate(2000, 2, 29), QTime(6, 30), utc),
        QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30), utc), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), utc),
        QDateTime(QDate(999, 12, 31), QTime(23, 59), utc),     QDateTime(QDate(10000, 1, 1), QTime(0, 0), utc),
        QDateTime(QDate(2024, 6, 1), QTime(1, 2), QTimeZone(3600 * 5 + 1800)),
    };
    // A day about every eleven weeks and a varying minute, from 1000 to 9999.
    QDateTime t(QDate(1000, 1, 1), QTime(0, 0), utc);
    // The counter is raised before the date moves, so the first move is 77 days and 613 seconds,
    // the second 77 days and 1226 seconds. The growing remainder spreads the times over the day.
    // The loop ends before a date in year 10000 is added.
    for (int step = 0; t.date().year() < 10000; ++step, t = t.addSecs(qint64(77) * 86400 + step * 613))
        times << t;
    for (const QDateTime& time : times) {
        QString text;
        // Line writes into the string it was given, so the text is complete once this temporary
        // has done its work.
        CabrilloFields::Line(text).dateTime(time);
        ASSERT_EQ(text, CabrilloFields::dateTime(time)) << time.toString(Qt::ISODateWithMs).toStdString();
    }
}

// Every character is judged alike by each way of keeping a text on one line: the controls (C0,
// DEL, C1) and the two Unicode separators break a line, nothing else does, wherever it stands.
TEST(CabrilloFields, EveryCharacterIsJudgedTheSameEverywhere)
{
    // The counter is wider than 16 bits so that the loop can end: a char16_t would wrap from
    // 0xFFFF to 0 and stay within the bound.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        const bool breaks = c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                            c == QChar::ParagraphSeparator;
        // The character stands between K1 and AB, so a breaking one gives "K1 AB", with exactly
        // one blank. Lone surrogates are met here too and must pass through unchanged.
        const QString text = QStringLiteral("K1") + c + QStringLiteral("AB");
        const QString clean = breaks ? QStringLiteral("K1 AB") : text;
        ASSERT_EQ(CabrilloFields::isSingleLine(text), !breaks) << "U+" << std::hex << unsigned(u);
        ASSERT_EQ(CabrilloFields::singleLine(text), clean) << "U+" << std::hex << unsigned(u);
        QString line;
        CabrilloFields::Line(line).singleLine(text);
        ASSERT_EQ(line, clean) << "U+" << std::hex << unsigned(u);
    }
}

// A line built column by column in place writes what the column functions give, after
// whatever the text held already.
TEST(CabrilloFields, LineColumnsMatchTheColumnFunctions)
{
    using CabrilloFields::Line;
    const QDateTime utc(QDate(2024, 1, 2), QTime(0, 5, 59), QTimeZone::utc());
    // The function adds one or more columns to the Line it gets; the expected text is just what it
    // adds, without what stood there before.
    struct Case {
        const char* name;
        std::function<void(Line&)> write;
        QString expected;
    };
    // Six characters, three of which break a line, so a field of width 7 gets one blank of padding
    // after the three that replace them.
    const QString controls = QString::fromUtf8("A\tB\u2028C\x7f");
    // Rows with a literal pin the text itself, the others pin agreement with the free function.
    // Limits are covered too: zero with no width and no digits still prints "0", and the largest
    // quint64 keeps its twenty digits in a column of four.
    const Case cases[] = {
        {"frequency, kilohertz", [](Line& l) { l.frequency(3525000); }, CabrilloFields::frequency(3525000)},
        {"frequency, designator", [](Line& l) { l.frequency(1296000000ULL); }, " 1.2G"},
        {"frequency, beyond the columns", [](Line& l) { l.frequency(6000000000ULL); }, "6000000"},
        {"date and time", [&](Line& l) { l.dateTime(utc); }, "2024-01-02 0005"},
        {"date and time, from an offset", [&](Line& l) { l.dateTime(utc.toOffsetFromUtc(-5 * 3600)); },
         "2024-01-02 0005"},
        {"date and time, three-digit year", [](Line& l) {
             l.dateTime(QDateTime(QDate(999, 3, 4), QTime(5, 6), QTimeZone::utc()));
         }, CabrilloFields::dateTime(QDateTime(QDate(999, 3, 4), QTime(5, 6), QTimeZone::utc()))},
        {"date and time, none", [](Line& l) { l.dateTime(QDateTime()); }, ""},
        {"padded", [](Line& l) { l.padded(u"NY", 6); }, "NY    "},
        {"padded, long stays whole", [](Line& l) { l.padded(u"ABCDEFG", 3); }, "ABCDEFG"},
        {"upper, ASCII", [](Line& l) { l.upperPadded("dl1abc/p", 10); }, "DL1ABC/P  "},
        {"upper, beyond ASCII", [](Line& l) { l.upperPadded(QString::fromUtf8("stra\u00dfe"), 8); },
         CabrilloFields::padded(QString::fromUtf8("stra\u00dfe"), 8).toUpper()},
        {"right-aligned", [](Line& l) { l.rightAligned(u"12", 6); }, "    12"},
        {"number, right", [](Line& l) { l.number(7, 6, 3, false); }, "   007"},
        {"number, left", [](Line& l) { l.number(5, 5, 2, true); }, "05   "},
        {"number, zero without digits", [](Line& l) { l.number(0, 0, 0, false); }, "0"},
        {"number, largest", [](Line& l) { l.number(std::numeric_limits<quint64>::max(), 4, 4, false); },
         "18446744073709551615"},
        {"field, controls", [&](Line& l) { l.field(controls, 7); }, CabrilloFields::field(controls, 7)},
        {"single line", [&](Line& l) { l.singleLine(controls); }, CabrilloFields::singleLine(controls)},
        {"a whole line", [&](Line& l) {
             // Each call returns the Line, so a whole QSO line can be chained. The call is padded
             // to 13, which leaves seven blanks after DL1ABC, and blank() adds the eighth.
             // number() with width 0 and three digits gives 012, and end() adds the line feed.
             l.text(QLatin1String("QSO: ")).frequency(14025000).blank().text(u"CW").blank().dateTime(utc).blank()
                 .upperPadded("dl1abc", 13).blank().field(u"599", 3).blanks(2).number(12, 0, 3, false).end();
         }, "QSO: 14025 CW 2024-01-02 0005 DL1ABC        599  012\n"},
    };
    for (const Case& c : cases) {
        // The text already there shows that Line appends, and that widths count from the start of
        // a column rather than from the start of the string.
        QString text = QStringLiteral("before|");
        Line line(text);
        c.write(line);
        EXPECT_EQ(text, QStringLiteral("before|") + c.expected) << c.name;
    }
    EXPECT_EQ(CabrilloFields::number(7, 6, 3, false), "   007");
    // Padding comes before the change to upper case: the six letters get two blanks, then the
    // sharp s becomes SS, so the result has nine characters instead of eight. Line's upperPadded()
    // has to give the same.
    EXPECT_EQ(CabrilloFields::padded(QString::fromUtf8("stra\u00dfe"), 8).toUpper(), QString::fromUtf8("STRASSE  "));
}
