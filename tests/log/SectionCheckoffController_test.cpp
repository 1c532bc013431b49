/*
 * Checks that the section check-off controller gives one label to each ARRL section, groups the
 * labels under titles and follows a SectionCheckoff feed. Sections come from the shared table, go
 * into the feed as worked, and are read back from the controller's labels. The controller is given
 * its sections first and attached to the feed after that; from then on the feed's marks and resets
 * drive it.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "contest/regions/Multipliers.h"
#include "log/CheckSheet.h"
#include "log/SectionCheckoffController.h"
#include "support/DiagnosticCapture.h"

// The section check-off over the real section list, fed through the log's SectionCheckoff.
namespace {

// The raw pointer outlives the local shared pointer, so it relies on the section table keeping its
// own reference. A code outside the table fails the expectation and yields null.
const MultiplierInfo* section(const QString& code)
{
    const MultiplierInfoPtr info = Multipliers::arrlSections().value(code);
    EXPECT_TRUE(info) << code.toStdString();
    return info.get();
}

// Codes come out in label order, whatever the order they were worked in.
QStringList workedCodes(const SectionCheckoffController& c)
{
    QStringList codes;
    for (const auto& l : c.labels())
        if (l.worked)
            codes.append(l.identifier);
    return codes;
}

TEST(SectionCheckoffController, OneLabelPerSectionUnderTitles)
{
    SectionCheckoffController c;
    const RegionTable& table = Multipliers::arrlSections();
    c.setSections(table);
    QSet<QString> seen;
    int titles = 0;
    for (int i = 0; i < c.labels().size(); ++i) {
        const auto& l = c.labels().at(i);
        if (l.tag == SectionCheckoffController::kTitleTag) {
            ++titles;
            EXPECT_TRUE(l.identifier.isEmpty());
            continue;
        }
        EXPECT_TRUE(table.contains(l.identifier)) << l.identifier.toStdString();
        EXPECT_FALSE(seen.contains(l.identifier)) << l.identifier.toStdString();
        seen.insert(l.identifier);
        // The index counts the title labels too, since i runs over the whole label list.
        EXPECT_EQ(c.indexOfSection(l.identifier), i);
    }
    // Unknown codes and repeats were ruled out in the loop, so equal sizes mean that no section
    // lacks a label.
    EXPECT_EQ(seen.size(), table.size());
    EXPECT_GE(titles, 2);
    EXPECT_EQ(c.labels().first().tag, SectionCheckoffController::kTitleTag);
}

TEST(SectionCheckoffController, FollowsTheFeedThroughResetsAndRescores)
{
    SectionCheckoff feed;
    // Marked before the controller exists (a window never shown): taken over on attach.
    feed.didWorkSection(section(QStringLiteral("CT")));
    SectionCheckoffController c;
    c.setSections(Multipliers::arrlSections());
    c.attach(&feed);
    EXPECT_EQ(workedCodes(c), QStringList{QStringLiteral("CT")});

    QSignalSpy changed(&c, &SectionCheckoffController::labelChanged);
    feed.resetHighlighting();
    EXPECT_TRUE(workedCodes(c).isEmpty());
    // Worked on several bands: one look.
    for (int band = 0; band < 3; ++band)
        feed.didWorkSection(section(QStringLiteral("CT")));
    feed.didWorkSection(section(QStringLiteral("STX")));
    EXPECT_EQ(workedCodes(c).size(), 2);
    EXPECT_TRUE(c.isWorked(QStringLiteral("CT")));
    EXPECT_TRUE(c.isWorked(QStringLiteral("STX")));
    // The spy was already listening during the reset, so this total covers it as well: one signal
    // for CT, one for STX, none for the repeats of CT.
    EXPECT_EQ(changed.size(), 2);

    // An unknown code is logged and changes nothing.
    DiagnosticCapture diagnostics;
    // Built by hand because section() fails the test for a code outside the table.
    MultiplierInfo unknown;
    unknown.code = QStringLiteral("ZZ");
    feed.didWorkSection(&unknown);
    EXPECT_TRUE(diagnostics.contains(
        QStringLiteral("-[SectionCheckoffWindowController didWorkSection:] failed to match section code: ZZ")));
    EXPECT_EQ(workedCodes(c).size(), 2);

    // A rescore: all needed, then the replayed QSOs marked again.
    feed.resetHighlighting();
    feed.didWorkSection(section(QStringLiteral("STX")));
    EXPECT_EQ(workedCodes(c), QStringList{QStringLiteral("STX")});
}

} // namespace
