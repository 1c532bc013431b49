#include "model/CabrilloFields.h"

#include <algorithm>
#include <QLocale>
#include <QTimeZone>

#include "model/Bands.h"

namespace CabrilloFields {

namespace {

bool breaksLine(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// A number of exactly `count` ASCII digits at `at`; -1 otherwise.
int digits(const QString& s, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s.at(at + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QDate dateOf(const QString& s)
{
    if (s.size() != 10 || s.at(4) != u'-' || s.at(7) != u'-')
        return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QTime timeOf(const QString& s)
{
    if (s.size() != 4)
        return {};
    const int h = digits(s, 0, 2), m = digits(s, 2, 2);
    return h < 0 || m < 0 || h > 23 || m > 59 ? QTime() : QTime(h, m);
}

} // namespace

QString frequency(quint64 hz)
{
    const QString designator = Bands::cabrilloDesignatorForFrequency(hz);
    return rightAligned(designator.isNull() ? QString::number((hz + 500) / 1000) : designator, 5);
}

quint64 frequencyForWord(const QString& word, bool* ok)
{
    if (const quint64 hz = Bands::frequencyForCabrilloDesignator(word)) {
        *ok = true;
        return hz;
    }
    qsizetype count = 0;
    while (count < word.size() && count < 12 && word.at(count).isDigit() && word.at(count).unicode() < 128)
        ++count;
    // Another designator of a band above 1 GHz ("10G", "24G", "LIGHT") names no frequency here.
    if (count == 0 || word.endsWith(u'G', Qt::CaseInsensitive)) {
        *ok = false;
        return 0;
    }
    *ok = true;
    const quint64 n = word.left(count).toULongLong();
    return n < 1000 ? n * 1000000ULL : n * 1000ULL;
}

QString dateTime(const QDateTime& time)
{
    // A fresh formatter per call: the en_US locale and UTC, never the machine's own.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(time.toUTC(), QStringLiteral("yyyy-MM-dd HHmm"));
}

QDateTime dateTimeFromWords(const QString& date, const QString& time)
{
    const QDate day = dateOf(date);
    const QTime clock = timeOf(time);
    return day.isValid() && clock.isValid() ? QDateTime(day, clock, QTimeZone::utc()) : QDateTime();
}

QString padded(const QString& text, qsizetype width)
{
    // A text longer than its column is written whole: the columns are blank-separated words,
    // and a cut call or exchange would be a wrong QSO in the file.
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

QString rightAligned(const QString& text, qsizetype width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

QString number(quint64 value, int width, int digits, bool leftAligned)
{
    QString text = QString::number(value);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), QLatin1Char('0')));
    if (text.size() < width) {
        const QString fill(width - text.size(), QLatin1Char(' '));
        text = leftAligned ? text + fill : fill + text;
    }
    return text;
}

QString singleLine(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean)
        if (breaksLine(c))
            c = QLatin1Char(' ');
    return clean;
}

bool isSingleLine(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), breaksLine);
}

QString field(const QString& text, qsizetype width)
{
    return padded(singleLine(text), width);
}

} // namespace CabrilloFields
