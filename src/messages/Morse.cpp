/*
 * Estimates how long Morse text takes to send and checks which characters an input field may hold.
 * Timing rests on one lookup table of units per character, which the duration functions turn into
 * seconds from the speed in words per minute. The two validators work apart from that table, so a
 * character can pass validation and still have no duration, as "{" does.
 */
#include "messages/Morse.h"

#include <QHash>
#include <QtDebug>

namespace {

const QHash<QChar, int>& unitsTable()
{
    static const QHash<QChar, int> table = [] {
        QHash<QChar, int> t;
        const int letters[] = {6, 10, 12, 8,  2, 10, 10, 8, 4,  14, 10, 10, 10,
                               6, 14, 12, 14, 8, 6,  6,  8, 10, 10, 12, 14, 12};
        for (int i = 0; i < 26; ++i)
            t.insert(QChar(u'A' + i), letters[i]);
        const int digits[] = {20, 18, 16, 14, 12, 10, 12, 14, 16, 18};
        for (int i = 0; i < 10; ++i)
            t.insert(QChar(u'0' + i), digits[i]);
        const QList<QPair<char16_t, int>> other = {
            {u' ', 3},  {u'!', 20}, {u'"', 16}, {u'$', 18}, {u'%', 12}, {u'\'', 16}, {u'(', 16},
            {u')', 20}, {u'+', 14}, {u',', 14}, {u'-', 16}, {u'.', 18}, {u'/', 14},  {u':', 18},
            {u';', 18}, {u'<', 14}, {u'=', 14}, {u'>', 16}, {u'?', 16}, {u'@', 18},  {u'[', 12},
            {u']', 16}, {u'_', 18}, {u'`', 16}, {u'#', 0},  {u'&', 0},  {u'|', 1}};
        for (const auto& [c, u] : other)
            t.insert(QChar(c), u);
        return t;
    }();
    return table;
}

} // namespace

int Morse::unitsForCharacter(QChar c)
{
    // -1 marks a character missing from the table, which keeps it distinct from "#" and "&", whose
    // entries are 0.
    return unitsTable().value(c.toUpper(), -1);
}

double Morse::durationForCharacter(const QString& character, int wordsPerMinute)
{
    const QString upper = character.toUpper();
    // Text that is empty or longer than one character after upper-casing counts as unknown; a zero
    // or negative speed also gives 0, but without a log line.
    const int units = upper.size() == 1 ? unitsTable().value(upper.at(0), -1) : -1;
    if (units < 0 || wordsPerMinute <= 0) {
        if (units < 0)
            qInfo("Character %s not in Morse UnitsPerCharacter table", qPrintable(character));
        return 0;
    }
    // One unit lasts 1.2 / speed seconds: at 24 words per minute that is 0.05 s, so "5" with 10
    // units takes 0.5 s.
    return units * (1.2 / wordsPerMinute);
}

double Morse::durationForCharacterSpaceAtSpeed(int wordsPerMinute)
{
    return wordsPerMinute > 0 ? 2 * 1.2 / wordsPerMinute : 0;
}

double Morse::durationForText(const QString& text, int wordsPerMinute)
{
    double total = 0;
    // Adds character times alone, without durationForCharacterSpaceAtSpeed; unknown characters add
    // nothing.
    for (QChar c : text)
        total += durationForCharacter(QString(c), wordsPerMinute);
    return total;
}

bool MorseMessageFormatter::isAllowed(QChar c)
{
    if (c.isLetter())
        return c.isUpper() || c.toUpper() == c; // letters are checked in their upper-case form
    if (c.isDigit())
        return true;
    static const QString others = QStringLiteral(" `,.?[]|;:!%_~&#^*+{}\"$'()-/<=>@");
    return others.contains(c);
}

bool MorseMessageFormatter::check(const QString& proposed, QString* upper, QChar* refused)
{
    const QString u = proposed.toUpper();
    for (QChar c : u) {
        // The second test refuses letters that have no case, which isAllowed lets through because
        // upper-casing leaves them unchanged.
        if (!isAllowed(c) || (c.isLetter() && !c.isUpper())) {
            // The refused character is reported in upper-case form, and upper stays untouched on
            // failure; either pointer may be null.
            if (refused)
                *refused = c;
            return false;
        }
    }
    if (upper)
        *upper = u;
    return true;
}

QValidator::State MorseMessageFormatter::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    QString upper;
    if (!check(input, &upper, nullptr))
        return Invalid; // the field keeps the text it had before the edit
    input = upper;
    return Acceptable;
}

bool MagicMessageFormatter::isSpecialCharacter(QChar c)
{
    // Letters, digits and spaces fail here, before the reserved list is consulted.
    if (!(c.isPunct() || c.isSymbol()))
        return false;
    static const QString reserved = QStringLiteral("&*,./?\u00B0-_");
    return !reserved.contains(c);
}

QValidator::State MagicMessageFormatter::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    const QString upper = input.toUpper();
    // An empty input skips the loop and is acceptable.
    for (QChar c : upper)
        if (!isSpecialCharacter(c))
            return Invalid;
    input = upper;
    return Acceptable;
}
