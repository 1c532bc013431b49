// The map settings' registered defaults and the locator formatter as an operator types and
// pastes into a field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "platform/ArchivedColor.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"
#include "ui/display/GridFormatter.h"
#include "ui/preferences/PreferencesGreatCircleMap.h"

namespace {
// These tests pin two things: the values PreferencesGreatCircleMap::registerDefaults puts into
// UserDefaults, and how GridFormatter edits a locator inside a real QLineEdit. The defaults are
// registered into a fresh TestProfile, then read back through UserDefaults::standard() and
// compared with a table. The formatter tests send keys and clipboard pastes to the field, so the
// validator sees what Qt hands it, and then compare the field's text with the refused character
// the formatter reports. Typing is judged key by key, while a paste is taken or refused as a
// whole.
TEST(MapSettings, RegisteredDefaults)
{
    // The profile comes before the registration and stays alive for the whole test. The date check
    // further down asks for equality with Clock::shared().now(), so it holds only while the clock
    // does not move between registration and comparison.
    TestProfile profile;
    PreferencesGreatCircleMap::registerDefaults();
    const UserDefaults& d = UserDefaults::standard();
    const QByteArray colourA = ArchivedColor{QString(), 0, 0, 0, 64}.archive();
    const QByteArray colourB = ArchivedColor{QString(), 255, 0, 0, 255}.archive();
    const QVariantMap expected{
        {"GreatCircleMapShowBackground", true},
        {"GreatCircleMapShowTerminator", false},
        {"GreatCircleMapShowAntennaPattern", false},
        {"GreatCircleMapShowReceiveAntennaPattern", false},
        {"GreatCircleMapShowTargetPoint", true},
        {"GreatCircleMapTerminatorStrokeColor", colourA},
        {"GreatCircleMapTerminatorFillColor", colourA},
        {"GreatCircleMapAntennaPatternStrokeColor", colourA},
        {"GreatCircleMapAntennaPatternFillColor", colourA},
        {"GreatCircleMapTargetPointStrokeColor", colourB},
        {"GreatCircleMapTargetPointFillColor", colourB},
        {"GreatCircleMapZoomFactor", -1.0},
        {"MaidenheadMapZoomFactor", -1.0},
        {"UseMaidenheadMapImage", false},
        {"GreatCircleMapUseCurrentUTC", true},
        {"DrawRegionMarkers", false},
        {"DrawWorkedCountryMarkers", false},
        {"HideMapAntennaNames", false},
        {"HideMapTerminatorControls", false},
        {"HideMapWWVReport", false},
        {"HideMapOverlayControls", false},
        {"SetUnidirectionalPatternToLongPath", false},
    };
    const QVariantMap registered = PreferencesGreatCircleMap::defaults();
    // 23 is the 22 entries of the table plus GreatCircleMapStaticDate, which depends on the clock
    // and is checked on its own. A default added to the program fails here until the table is
    // extended.
    EXPECT_EQ(registered.size(), 23);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Stops at a missing key, because d.value() below would otherwise compare an unregistered
        // setting.
        ASSERT_TRUE(registered.contains(it.key()));
        EXPECT_EQ(d.value(it.key()), it.value());
    }
    // The static date is the time of registration, on the program's clock.
    EXPECT_EQ(d.value(QStringLiteral("GreatCircleMapStaticDate")).toDateTime(), Clock::shared().now());
    // Colour A is black at a quarter opacity, B opaque red.
    const std::optional<ArchivedColor> a = ArchivedColor::unarchive(d.data(QStringLiteral("GreatCircleMapTerminatorFillColor")));
    ASSERT_TRUE(a);
    EXPECT_EQ(QColor(a->red, a->green, a->blue, a->alpha), QColor(0, 0, 0, 64));
    const std::optional<ArchivedColor> b = ArchivedColor::unarchive(d.data(QStringLiteral("GreatCircleMapTargetPointFillColor")));
    ASSERT_TRUE(b);
    EXPECT_EQ(QColor(b->red, b->green, b->blue, b->alpha), QColor(Qt::red));
    // The overlay switches are not registered: absent, they read 0.
    for (const char* key : {"GCMShowRXAntenna", "GCMShowTXAntenna", "GCMShowTerminator", "GCMShowTargetPoint",
                            "GCMShowWorkedCountries"}) {
        EXPECT_FALSE(registered.contains(QString::fromLatin1(key)));
        EXPECT_EQ(d.integer(QString::fromLatin1(key)), 0) << key;
    }
}

// QLineEdit does not take ownership of its validator, so the formatter is kept beside the field
// and both live for one case.
struct LocatorField {
    QLineEdit edit;
    GridFormatter formatter;
    LocatorField()
    {
        edit.setValidator(&formatter);
        edit.show();
        edit.setFocus();
    }
};

TEST(GridFormatter, TypedLocatorsAreUpperCase)
{
    struct Case {
        const char* typed;
        const char* shown;
        const char* error; // the refused character, empty when every key was taken
    };
    // The refused character is the last one typed in each case that has one. FN4A stops at A
    // because the fourth place takes a digit, FN42AY at Y because the subsquare letters end at X,
    // and FN42AB123 at its ninth character. The bare s shows that the refused key is reported in
    // upper case too.
    static const Case cases[] = {
        {"fn42ab", "FN42AB", ""},
        {"FN42AB12", "FN42AB12", ""},
        {"s", "", "S"},
        {"FN4A", "FN4", "A"},
        {"FN42AY", "FN42A", "Y"},
        {"FN42AB123", "FN42AB12", "3"},
        {"rr99xx99", "RR99XX99", ""},
        {"F1", "F", "1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        LocatorField field;
        QString refused;
        // The signal is connected before the first key, and the string starts empty for each case,
        // so an empty result means that nothing was refused.
        QObject::connect(&field.formatter, &GridFormatter::editRefused, [&](const QString& c) { refused = c; });
        // Keys arrive one at a time, so each prefix of a locator has to pass the validator as
        // well: F, FN, FN4 and so on.
        QTest::keyClicks(&field.edit, QString::fromLatin1(k.typed));
        EXPECT_EQ(field.edit.text(), QString::fromLatin1(k.shown));
        EXPECT_EQ(refused, QString::fromLatin1(k.error));
    }
}

TEST(GridFormatter, EmptyPassesAndPastesAreChecked)
{
    LocatorField field;
    QString input;
    int pos = 0;
    // An empty field counts as complete, not as an unfinished locator, so an operator can leave it
    // blank.
    EXPECT_EQ(field.formatter.validate(input, pos), QValidator::Acceptable);

    QApplication::clipboard()->setText(QStringLiteral("fn42ab"));
    field.edit.paste();
    EXPECT_EQ(field.edit.text(), QStringLiteral("FN42AB"));

    field.edit.clear();
    // Typing the same text would leave FN42A in the field; pasted, it is refused whole and the
    // field stays empty.
    QApplication::clipboard()->setText(QStringLiteral("FN42AY"));
    field.edit.paste();
    EXPECT_EQ(field.edit.text(), QString());
    EXPECT_EQ(field.formatter.errorDescription(), QStringLiteral("Y"));
    // The field keeps what it had before a refused paste.
    QTest::keyClicks(&field.edit, QStringLiteral("jo"));
    // Pasted after JO this would give JOZ9, where Z stands in a digit's place, so Z is the
    // character reported.
    QApplication::clipboard()->setText(QStringLiteral("Z9"));
    field.edit.paste();
    EXPECT_EQ(field.edit.text(), QStringLiteral("JO"));
    EXPECT_EQ(field.formatter.errorDescription(), QStringLiteral("Z"));
}
} // namespace
