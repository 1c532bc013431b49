/*
 * Small text helpers that depend only on their arguments: reading a leading integer, trimming and
 * collapsing blanks, replacing letters sent for digits, and testing for letters or digits.
 */
#include "model/StringUtilities.h"

namespace StringUtilities {

// Skips leading white space, takes one optional sign and stops at the first non-digit: " -12x"
// gives -12. Text without digits there gives 0.
qint64 integerValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') ||
                     text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        const int d = text[i].unicode() - '0';
        // Tested before multiplying, so the sum below cannot overflow. After 922337203685477580 a
        // 7 still fits, while an 8 returns the limit for the sign.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + d;
        ++i;
    }
    return negative ? -value : value;
}

QStringView trimBlanksAndTabs(QStringView text)
{
    qsizetype b = 0, e = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    // The result points into the caller's characters and must not outlive them.
    return text.mid(b, e - b);
}

QString collapseBlanks(const QString& text)
{
    const QStringView t = trimBlanksAndTabs(text);
    QString out;
    out.reserve(t.size());
    bool lastBlank = false;
    for (QChar c : t) {
        // Only spaces are merged; a tab inside the text is kept and ends the run.
        if (c == QLatin1Char(' ')) {
            if (lastBlank)
                continue;
            lastBlank = true;
        } else {
            lastBlank = false;
        }
        out.append(c);
    }
    return out;
}

QString decutify(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // Only these capitals change, one for one, so the length stays the same: "5NN" becomes
        // "599".
        switch (c.unicode()) {
        case 'A':
            c = QLatin1Char('1');
            break;
        case 'E':
            c = QLatin1Char('5');
            break;
        case 'N':
            c = QLatin1Char('9');
            break;
        case 'T':
        case 'O':
            c = QLatin1Char('0');
            break;
        default:
            break;
        }
    }
    return out;
}

bool containsLetter(QStringView text)
{
    for (QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

bool containsDigit(QStringView text)
{
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace StringUtilities
