#pragma once
#include <limits>
#include <QString>

// Small text helpers of the rules.
namespace RulesText {

// The integer value of the text's leading number: blanks skipped, an optional sign, then
// decimal digits up to the first other character; 0 when there are none ("14-XX" is 14).
inline qint64 intValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            break;
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace RulesText
