#pragma once
#include <QString>
#include <QValidator>

// How long characters take to key. One unit is a dot: 1.2 / wpm seconds; a character's units
// include one unit of silence after each element.
class Morse {
public:
    // Seconds for one character at the speed; a character without a Morse form writes one
    // diagnostic and lasts 0.
    static double durationForCharacter(const QString& character, int wordsPerMinute);
    static double durationForCharacterSpaceAtSpeed(int wordsPerMinute);
    // The sum of the characters' durations (no separate character spaces).
    static double durationForText(const QString& text, int wordsPerMinute);
    // Units of the upper-case form of c; -1 when it has none.
    static int unitsForCharacter(QChar c);
};

// The formatter of every field in which a CW message text is typed: upper case, and only
// characters that can be keyed or are tokens of the message language.
class MorseMessageFormatter : public QValidator {
public:
    using QValidator::QValidator;
    static bool isAllowed(QChar c);
    // The upper-case text, or nothing (with the refused character) when a character is refused.
    static bool check(const QString& proposed, QString* upper, QChar* refused);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override { input = input.toUpper(); }
};

// The formatter of the magic-message key field: only punctuation and symbols other than the
// characters that message texts and calls use, in upper case.
class MagicMessageFormatter : public QValidator {
public:
    using QValidator::QValidator;
    static bool isSpecialCharacter(QChar c);
    State validate(QString& input, int& pos) const override;
};
