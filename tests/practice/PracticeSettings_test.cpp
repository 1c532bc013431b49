// The simulator's 80 settings: registered with their types, and a removed value falls back to
// the registered one.
#include <gtest/gtest.h>

#include <QSet>

#include "platform/UserDefaults.h"
#include "practice/PracticeSettings.h"
#include "support/TestProfile.h"
#include "ui/preferences/PreferencesPractice.h"

// Checks the table of simulator settings against what UserDefaults has registered, and the path a
// read takes when no value is stored. The first test registers through the preferences class and
// the second through PracticeSettings itself, and both then read through the shared UserDefaults.
// Registration has to come before the reads, and each test creates its own TestProfile first.
TEST(PracticeSettings, RegistersEightyKeysWithTheirTypes)
{
    TestProfile profile;
    PreferencesPractice::registerDefaults();
    const auto& table = PracticeSettings::table();
    ASSERT_EQ(table.size(), 80);
    QSet<QString> keys;
    for (const auto& [key, value] : table) {
        keys.insert(key);
        EXPECT_TRUE(key.startsWith(QStringLiteral("Practice")) || key == u"UseSO2RDeviceForPracticeAudioRouting" ||
                    key.startsWith(QStringLiteral("PropagationModel")))
            << key.toStdString();
        EXPECT_EQ(UserDefaults::standard().registeredValue(key), value) << key.toStdString();
    }
    EXPECT_EQ(keys.size(), 80) << "no key twice";

    UserDefaults& d = UserDefaults::standard();
    struct Row {
        const char* key;
        QMetaType::Type type;
        // The integers are written as qint64 because a plain int would give the QVariant another
        // type than LongLong.
        QVariant value;
    };
    const Row rows[] = {
        {"PracticeQSKTailSeconds", QMetaType::Double, 0.1},
        {"PropagationModelTag", QMetaType::LongLong, qint64(17)},
        {"UseSO2RDeviceForPracticeAudioRouting", QMetaType::Bool, false},
        {"PracticeRadioOneReceiveNoiseBandwidth", QMetaType::Double, 1000.0},
        {"PracticeEnableQSK", QMetaType::Bool, true},
        {"PracticePouncersPerBand", QMetaType::LongLong, qint64(50)},
        {"Practice1T2RAudioFollowsTransmit", QMetaType::Bool, true},
    };
    for (const Row& r : rows) {
        const QVariant v = d.registeredValue(QString::fromLatin1(r.key));
        // The type is checked apart from the value because QVariant compares numbers across types:
        // an int 17 equals a 64-bit 17.
        EXPECT_EQ(v.typeId(), int(r.type)) << r.key;
        EXPECT_EQ(v, r.value) << r.key;
    }
    EXPECT_DOUBLE_EQ(d.doubleValue(QStringLiteral("PracticeQSKTailSeconds")), 0.1);
    EXPECT_EQ(d.integer(QStringLiteral("PropagationModelTag")), 17);
    EXPECT_FALSE(d.boolean(QStringLiteral("UseSO2RDeviceForPracticeAudioRouting")));
}

TEST(PracticeSettings, ARemovedValueFallsBackToTheRegisteredOne)
{
    TestProfile profile;
    PracticeSettings::registerDefaults();
    UserDefaults& d = UserDefaults::standard();
    const QString key = QStringLiteral("PracticeRunnersPerBand");
    // The stored 3 differs from the registered 10, so reading 10 after the removal proves that the
    // registered value was used.
    d.setInteger(key, 3);
    EXPECT_EQ(d.integer(key), 3);
    d.removeValue(key);
    EXPECT_FALSE(d.hasStoredValue(key));
    EXPECT_EQ(d.integer(key), 10);
    d.setDouble(QStringLiteral("PracticeQSKTailSeconds"), 0.5);
    d.removeValue(QStringLiteral("PracticeQSKTailSeconds"));
    EXPECT_DOUBLE_EQ(d.doubleValue(QStringLiteral("PracticeQSKTailSeconds")), 0.1);
}
