// The message settings of a fresh profile and the labels fixed at every start.
#include <gtest/gtest.h>

#include "messages/MessageDefaults.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

// Checks the size of each key family first, then reads single values back through UserDefaults.
// The listed families add up to 319 of the 330 keys, so the total also guards keys that belong to
// none of them.
TEST(MessageDefaults, AFreshProfileHasTheMessageKeysInTheirFamilies)
{
    TestProfile profile;
    const QVariantMap d = MessageDefaults::defaults();
    EXPECT_EQ(d.size(), 330);
    // Counts the keys that satisfy a predicate; being generic, it takes a different lambda for
    // each family.
    auto count = [&](auto predicate) {
        int n = 0;
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            n += predicate(it.key()) ? 1 : 0;
        return n;
    };
    // The two Message counts split the same prefix by its ending, and they match: 44 labels and 44
    // texts.
    EXPECT_EQ(count([](const QString& k) { return k.startsWith(u"Message") && k.endsWith(u"Label"); }), 44);
    EXPECT_EQ(count([](const QString& k) { return k.startsWith(u"Message") && !k.endsWith(u"Label"); }), 44);
    EXPECT_EQ(count([](const QString& k) { return k.startsWith(u"SpecialKey"); }), 3);
    EXPECT_EQ(count([](const QString& k) { return k.endsWith(u"DVRID"); }), 8);
    EXPECT_EQ(count([](const QString& k) { return k.startsWith(u"QTC"); }), 26);
    EXPECT_EQ(count([](const QString& k) { return k.contains(u"VoiceKeyer"); }), 194);

    MessageDefaults::registerDefaults();
    UserDefaults& u = UserDefaults::standard();
    const struct {
        const char* key;
        QString value;
    } texts[] = {
        {"Message1", "CQ TEST ~ ~"},
        {"Message201", "CQ contest ~ ~ contest."},
        {"Message-1", ""},
        {"Message199", ""},
        {"Message-2", "R {2"},
        {"Message-6Label", "Magic Run Begin"},
        {"Message-194Label", "Magic Run Begin"},
        {"Message212", "USR 1 "},
        {"QTCSendRepeatSeriesNumberAndCountMessage", ""},
        {"QTCVoiceSendRepeatSeriesNumberAndCountMessage", "You have QTCs, "},
        {"SpecialKeyVoiceAcknowledgeAndQSYAndLogIt", "Thanks. Can you QSY to [!]?"},
        {"VoiceKeyerPhoneticForStroke", "Stroke"},
        {"Radio2VoiceKeyerPhoneticForJ", "Juliett"},
    };
    for (const auto& t : texts) {
        // Several texts are meant to be empty, and a missing key could read as empty text too. The
        // validity check tells a registered empty value from an absent one.
        EXPECT_TRUE(u.value(QString::fromLatin1(t.key)).isValid()) << t.key;
        EXPECT_EQ(u.string(QString::fromLatin1(t.key)), t.value) << t.key;
    }
    EXPECT_TRUE(u.array(QStringLiteral("VoiceKeyerDefaultVoice")).isEmpty());
    EXPECT_EQ(u.integer(QStringLiteral("Radio1VoiceKeyerType")), 0);
    EXPECT_EQ(u.integer(QStringLiteral("User1DVRID")), 8);
    EXPECT_DOUBLE_EQ(u.doubleValue(QStringLiteral("Radio2SSBBeaconInterval")), 4.0);
    EXPECT_FALSE(u.boolean(QStringLiteral("Radio1VoiceKeyerPhoneticAppliedForOnly9")));
}

// Registering twice in one profile imitates two program starts with the user's edits in between.
// Labels 3 and 207 get their standard wording back although the user stored others; 207 is the
// voice partner of F7, 200 above it. Label 12 lies beyond F11 and keeps the user's text.
TEST(MessageDefaults, FunctionKeyLabelsUpToF11AreRestoredAtEveryStart)
{
    TestProfile profile;
    MessageDefaults::registerDefaults();
    UserDefaults& u = UserDefaults::standard();
    u.setString(QStringLiteral("Message3Label"), QStringLiteral("TU"));
    u.setString(QStringLiteral("Message12Label"), QStringLiteral("Contest name"));
    u.setString(QStringLiteral("Message207Label"), QStringLiteral("AGN"));
    MessageDefaults::registerDefaults(); // the next start
    EXPECT_EQ(u.string(QStringLiteral("Message3Label")), QStringLiteral("Acknowledge"));
    EXPECT_EQ(u.string(QStringLiteral("Message207Label")), QStringLiteral("Again?"));
    EXPECT_EQ(u.string(QStringLiteral("Message12Label")), QStringLiteral("Contest name"));
}
