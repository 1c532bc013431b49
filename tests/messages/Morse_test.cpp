// Morse durations and the message-text formatters.
#include <gtest/gtest.h>
#include <QValidator>

#include "messages/Morse.h"

TEST(Morse, DurationsOfCharactersAndTexts)
{
    // The dot lasts 1.2 / 20 = 0.06 s, and each dot or dash is followed by one dot of silence.
    // PARIS then takes 12 + 6 + 8 + 4 + 6 = 36 dots, or 2.16 s, with no extra gap between its
    // letters.
    EXPECT_NEAR(Morse::durationForText(QStringLiteral("PARIS"), 20), 2.16, 1e-9);
    EXPECT_NEAR(Morse::durationForText(QStringLiteral("paris"), 20), 2.16, 1e-9);
    EXPECT_NEAR(Morse::durationForCharacter(QStringLiteral("E"), 30), 0.08, 1e-9);
    EXPECT_NEAR(Morse::durationForCharacterSpaceAtSpeed(30), 0.08, 1e-9);
    // At speed 12 the dot is 0.1 s, so a blank lasts three dots and "|" one.
    EXPECT_NEAR(Morse::durationForCharacter(QStringLiteral(" "), 12), 0.3, 1e-9);
    EXPECT_NEAR(Morse::durationForCharacter(QStringLiteral("|"), 12), 0.1, 1e-9);

    QStringList logged;
    // Static, because only a lambda without captures converts to the handler's function pointer,
    // and it can still reach a static local.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { sink->append(m); });
    EXPECT_EQ(Morse::durationForCharacter(QStringLiteral("*"), 20), 0.0);
    // Restored before the ASSERT below, which could leave the test with the handler still pointing
    // at the local list.
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(u"*"));
}

TEST(MorseMessageFormatter, UpperCasesAndRefusesWhatCannotBeKeyed)
{
    MorseMessageFormatter f;
    const struct {
        QString typed;
        bool accepted;
        QString shown;
    } cases[] = {
        {QStringLiteral("tu 5nn"), true, QStringLiteral("TU 5NN")},
        {QStringLiteral("cq {1} ~ & # * +!"), true, QStringLiteral("CQ {1} ~ & # * +!")},
        {QStringLiteral("\u00e9t\u00e9"), true, QStringLiteral("\u00c9T\u00c9")},
        {QStringLiteral("tu\t5nn"), false, {}},
        {QStringLiteral("tu\\"), false, {}},
    };
    for (const auto& c : cases) {
        // validate() rewrites its argument in upper case, so it needs a copy it may change.
        QString text = c.typed;
        int pos = 0;
        const bool ok = f.validate(text, pos) == QValidator::Acceptable;
        EXPECT_EQ(ok, c.accepted) << c.typed.toStdString();
        if (ok) {
            EXPECT_EQ(text, c.shown);
        }
    }
    QChar refused;
    // The refused character comes back through the last argument: here the backslash between a and
    // b.
    EXPECT_FALSE(MorseMessageFormatter::check(QStringLiteral("a\\b"), nullptr, &refused));
    EXPECT_EQ(refused, QChar(u'\\'));
}

TEST(MagicMessageFormatter, AcceptsOnlyFreeSymbols)
{
    EXPECT_TRUE(MagicMessageFormatter::isSpecialCharacter(u';'));
    EXPECT_TRUE(MagicMessageFormatter::isSpecialCharacter(u'='));
    for (QChar c : QStringLiteral("&*,./?\u00B0-_A1 "))
        EXPECT_FALSE(MagicMessageFormatter::isSpecialCharacter(c)) << int(c.unicode());
}
