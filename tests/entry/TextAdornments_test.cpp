/*
 * Checks how a contact's callsign and flags turn into a display state, a font and a colour, and
 * how chosen weights and colours travel through the user settings. The tests share one
 * TextAdornments object, so later lines see what earlier ones changed on it. Tests that touch
 * settings or buddies create an EntryProfile before anything else. The main table fixes which flag
 * wins when several are set; the others cover weight names, stored styles and damaged colour
 * archives.
 */
#include <gtest/gtest.h>

#include "EntryTestSupport.h"
#include "platform/ArchivedColor.h"
#include "platform/UserDefaults.h"

namespace {
TransientQso qsoWith(const QString& call, quint32 flags)
{
    TransientQso q;
    q.receivedExchange.setCall(call);
    q.flags = flags;
    return q;
}
} // namespace

TEST(TextAdornments, DisplayStatesFontsAndColours)
{
    EntryProfile p;
    // The buddy list must be in place before the table runs, because the first two rows expect
    // K1BUD to be recognised, the second of them in lower case.
    Buddies::sharedInstance().setBuddyArray({Buddy{QStringLiteral("K1BUD")}});
    TextAdornments& a = TextAdornments::sharedTextAdornments();
    using namespace QsoFlag;
    // One contact and its expected look. The state doubles as the label in failure messages, which
    // works because each row has a different one.
    struct Case {
        QString call;
        quint32 flags;
        int state;
        TextAdornments::Family family;
        QColor color;
        bool italic;
    };
    // Rows pair a winning flag with a weaker one: Duplicate beats CountryMultiplier (state 2, not
    // 3), a sure multiplier beats a possible one, and both PossibleZoneMultiplier and ZeroPoint
    // beat MaybeViable. A buddy changes the colour but not the worked-before font, as the second
    // row shows.
    const Case cases[] = {
        {"K1BUD", MaybeViable, 0, TextAdornments::BuddyFamily, a.buddyColor(), false},
        {"k1bud", Duplicate, 1, TextAdornments::WorkedBeforeFamily, a.buddyColor(), true},
        {"W1AW", Duplicate | CountryMultiplier, 2, TextAdornments::WorkedBeforeFamily, a.workedBeforeColor(), true},
        {"W1AW", CountryMultiplier | PossibleZoneMultiplier, 3, TextAdornments::NeededMultiplierFamily,
         a.neededMultiplierColor(), false},
        {"W1AW", PossibleZoneMultiplier | MaybeViable, 4, TextAdornments::PossibleMultiplierFamily,
         a.possibleMultiplierColor(), false},
        {"W1AW", MaybeViable, 5, TextAdornments::NeededQsoFamily, a.neededQsoColor(), false},
        {"W1AW", ZeroPoint | MaybeViable, 6, TextAdornments::ZeroPointFamily, a.zeroPointQsoColor(), true},
        {"W1AW", 0, 7, TextAdornments::MonoFamily, TextAdornments::textColor(), false},
    };
    for (const Case& c : cases) {
        const TransientQso q = qsoWith(c.call, c.flags);
        EXPECT_EQ(TextAdornments::neededStateForQso(q), c.state) << c.state;
        EXPECT_EQ(a.colorForQso(q), c.color) << c.state;
        for (int size = 0; size < 3; ++size) {
            const QFont f = a.fontForQso(q, size);
            EXPECT_EQ(f, a.familyFont(c.family, size)) << c.state << " size " << size;
            EXPECT_EQ(f.italic(), c.italic) << c.state;
        }
        // Point size depends on the size index and not on the family: index 0 is 11 points and
        // index 2 is 16 in all eight rows.
        EXPECT_EQ(a.fontForQso(q, 2).pointSizeF(), 16.0);
        EXPECT_EQ(a.fontForQso(q, 0).pointSizeF(), 11.0);
        // Starts true so that the false checked below can only come from the call.
        bool valid = true;
        a.fontForQso(q, 3, &valid);
        EXPECT_FALSE(valid) << "size 3 has no font";
    }
    // A rover is drawn small in the possible-multiplier style whatever its state.
    const auto [font, color] = a.stringAttributesForQso(qsoWith("W1AW", Rover | Duplicate));
    // Duplicate alone would give W1AW the worked-before family, so this match shows that Rover is
    // looked at first.
    EXPECT_EQ(font, a.familyFont(TextAdornments::PossibleMultiplierFamily, 0));
    EXPECT_EQ(color, a.possibleMultiplierColor());
}

TEST(TextAdornments, WeightNamesMapInOrder)
{
    // Position i here belongs to styles().at(i), so reordering either list breaks the pairing.
    const QFont::Weight expected[] = {QFont::Thin,     QFont::ExtraLight, QFont::Light,
                                      QFont::Normal,   QFont::Medium,     QFont::DemiBold,
                                      QFont::Bold,     QFont::ExtraBold,  QFont::Black};
    ASSERT_EQ(TextAdornments::styles().size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(TextAdornments::weightForWeightName(TextAdornments::styles().at(i)), expected[i]);
    // An unknown name and a null string both fall back to Normal instead of failing.
    EXPECT_EQ(TextAdornments::weightForWeightName(QStringLiteral("Extra Fat")), QFont::Normal);
    EXPECT_EQ(TextAdornments::weightForWeightName(QString()), QFont::Normal);
}

TEST(TextAdornments, StyleSettingsAndWeightChanges)
{
    EntryProfile p;
    // Written before initializeFonts(), which has to pick the stored style up for the check below
    // to hold.
    UserDefaults::standard().setString(QStringLiteral("WorkedBeforeFontStyle"), QStringLiteral("Bold"));
    TextAdornments& a = TextAdornments::sharedTextAdornments();
    a.initializeFonts();
    EXPECT_EQ(a.familyFont(TextAdornments::WorkedBeforeFamily, 1).weight(), QFont::Bold);
    // The numbers here run one above the states in the first test: the needed-multiplier family is
    // state 3 there and 4 here, zero-point is 6 there and 7 here. The style names are not Qt's
    // either, as "Ultra Light" gives QFont::Thin and "Heavy" gives QFont::ExtraBold.
    a.changeFontWeight(4, QStringLiteral("Ultra Light"));
    for (int size = 0; size < 3; ++size)
        EXPECT_EQ(a.familyFont(TextAdornments::NeededMultiplierFamily, size).weight(), QFont::Thin);
    a.changeFontWeight(7, QStringLiteral("Heavy"));
    // A new weight must leave the slant alone, since italic is part of what marks a zero-point
    // contact.
    EXPECT_TRUE(a.familyFont(TextAdornments::ZeroPointFamily, 2).italic());
    EXPECT_EQ(a.familyFont(TextAdornments::ZeroPointFamily, 2).weight(), QFont::ExtraBold);
    a.changeFontWeight(99, QStringLiteral("Bold"));  // nothing
    EXPECT_EQ(a.qsoEntryFont().weight(), QFont::Normal);
}

TEST(TextAdornments, ColoursPersistAsArchivesAndBadArchivesLeaveTheDefault)
{
    EntryProfile p;
    UserDefaults& d = UserDefaults::standard();
    TextAdornments& a = TextAdornments::sharedTextAdornments();
    const QColor builtIn = a.neededQsoColor();
    a.changeColor(5, QColor(10, 20, 30));
    // changeColor() writes the setting at once, so the archive can be decoded here without a
    // separate save.
    const auto stored = ArchivedColor::unarchive(d.data(QStringLiteral("ColorForNeededQso")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(QColor(stored->red, stored->green, stored->blue), QColor(10, 20, 30));

    d.setValue(QStringLiteral("ColorForWorkedBefore"), QByteArray("not an archive"));
    d.setValue(QStringLiteral("ColorForBuddy"), TextAdornments::archiveColor(QColor(1, 2, 3)));
    // Reads the three settings back: one written by changeColor(), one that cannot be decoded and
    // one archived by hand. A bad entry affects its own colour and does not stop the others from
    // loading.
    a.initializeColors();
    EXPECT_EQ(a.neededQsoColor(), QColor(10, 20, 30)) << "read back from the settings";
    EXPECT_EQ(a.workedBeforeColor(), QColor(255, 59, 48)) << "an unreadable archive leaves the default";
    EXPECT_EQ(a.buddyColor(), QColor(1, 2, 3));
    a.changeColor(9, Qt::blue);  // no such well
    EXPECT_NE(builtIn, QColor());
}
