/*
 * Parses a small Russian Districts list held in memory, then checks how
 * RussianDistricts::multipliers() behaves before and after rda_eng.txt appears in a temporary
 * profile. Both tests use the same fixture text, first passed straight to parseRDAList and then
 * written to disk. The second test relies on its order of calls: the misses come first, then the
 * file is written, then the table is read and kept.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "contest/regions/RussianDistricts.h"
#include "platform/StatusLog.h"
#include "support/TestProfile.h"

namespace {
// Lines that open with a tab are headers and set the area for the codes below them. AL-1, A-01 and
// the nameless AL-02 break the expected shape and leave no record.
const char* kFixture = "Russian Districts Award list\n"
                       "\tRDA list   (Valid since 2020)\n"
                       "ZZ-01\tBEFORE ANY HEADER\n"
                       "\tAdygeya   Republic   AD\n"
                       "AD-01\tMAIKOP\n"
                       "AD-02   ADYGEYSK\r\n"
                       "AD-03\tdeleted\n"
                       "AD-04\tgiaginsky-DISTRICT\textra field\n"
                       "AD-03\tKOSHEHABLSKY\n"
                       "\tAltaysky   Kray   AL\n"
                       "AL-01\tBARNAUL\n"
                       "AL-1\tSHORT CODE\n"
                       "A-01\tNO DASH AT THREE\n"
                       "AL-02\n"
                       "AL-01\tBARNAUL CITY\n";
} // namespace

TEST(RussianDistricts, ReadsTheDocumentedLayout)
{
    const RegionTable t = RussianDistricts::parseRDAList(QString::fromLatin1(kFixture));
    struct Case {
        const char* code;
        const char* name;
        // The header's parts come back reordered: "Adygeya   Republic   AD" becomes "AD Republic
        // Adygeya", with two blanks before the name.
        const char* area;
    } cases[] = {
        {"ZZ01", "Before Any Header", ""},
        {"AD01", "Maikop", "AD Republic  Adygeya"},
        {"AD02", "Adygeysk", "AD Republic  Adygeya"},     // three blanks read as a tab
        {"AD03", "Koshehablsky", "AD Republic  Adygeya"}, // "deleted" made none, the later line does
        {"AD04", "Giaginsky-District", "AD Republic  Adygeya"},
        {"AL01", "Barnaul City", "AL Kray  Altaysky"}, // a later line replaces an earlier one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto r = t.value(QString::fromLatin1(c.code));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->code, QString::fromLatin1(c.code));
        EXPECT_EQ(r->name, QString::fromLatin1(c.name));
        EXPECT_EQ(r->area, QString::fromLatin1(c.area));
    }
    EXPECT_EQ(t.size(), qsizetype(std::size(cases))); // malformed lines make nothing
    EXPECT_TRUE(RussianDistricts::parseRDAList({}).isEmpty());
}

TEST(RussianDistricts, WithoutTheFileThereIsNoTableUntilItIsPlaced)
{
    TestProfile profile;
    // The log is shared by the whole process, so lines left by earlier tests would spoil the count
    // below.
    StatusLog::shared().clear();
    EXPECT_EQ(RussianDistricts::multipliers(), nullptr);
    EXPECT_EQ(RussianDistricts::multipliers(), nullptr);
    // Gives any message still queued in the event loop a chance to reach the log before it is
    // read.
    QCoreApplication::processEvents();
    QStringList lines = StatusLog::shared().lines().filter(QStringLiteral("rda_eng.txt"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(profile.supportFolder()));

    QFile file(profile.supportFolder() + QStringLiteral("/rda_eng.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kFixture);
    // Closing flushes QFile's buffer, so the next call finds the complete list on disk.
    file.close();

    const RegionTable* table = RussianDistricts::multipliers();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->value("AD01")->name, QStringLiteral("Maikop"));
    EXPECT_EQ(RussianDistricts::multipliers(), table) << "kept once read";
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusLog::shared().lines().filter(QStringLiteral("rda_eng.txt")).size(), 1)
        << "no second message";
}
