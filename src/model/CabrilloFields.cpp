#include "model/CabrilloFields.h"

#include <algorithm>
#include <chrono>
#include <QLocale>
#include <QTimeZone>

#include "model/Bands.h"

namespace CabrilloFields {

namespace {

bool breaksLine(QChar c)
{
    // Below 128 only the C0 controls and DEL are controls; the table is asked above.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u < 0x20 || u == 0x7F;
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// Where the first character of text that breaks a line is; its size for none. Printable ASCII,
// nearly every character of a log, is passed by one comparison.
qsizetype firstBreak(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (char16_t(u - 0x20) >= 0x5F && breaksLine(QChar(u)))
            return i;
    }
    return text.size();
}

// Two decimal digits of value at out.
void putTwoDigits(char16_t* out, int value)
{
    out[0] = char16_t(u'0' + value / 10);
    out[1] = char16_t(u'0' + value % 10);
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
    QString text;
    Line(text).frequency(hz);
    return text;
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
    // At most twelve ASCII digits: their value, read in place.
    quint64 n = 0;
    for (qsizetype i = 0; i < count; ++i)
        n = n * 10 + quint64(word.at(i).unicode() - u'0');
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
    return dateTimeFromWords(date, time, QTimeZone::utc());
}

QDateTime dateTimeFromWords(const QString& date, const QString& time, const QTimeZone& utc)
{
    const QDate day = dateOf(date);
    const QTime clock = timeOf(time);
    return day.isValid() && clock.isValid() ? QDateTime(day, clock, utc) : QDateTime();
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
    QString text;
    text.reserve(std::max({width, digits, 20}));
    Line(text).number(value, width, digits, leftAligned);
    return text;
}

QString singleLine(const QString& text)
{
    // A text already on one line is handed back shared, not copied (a null text comes back
    // empty, as the copying form gave it).
    if (text.isNull())
        return QStringLiteral("");
    const qsizetype first = firstBreak(text);
    if (first == text.size())
        return text;
    QString clean = text;
    for (qsizetype i = first; i < clean.size(); ++i)
        if (breaksLine(clean[i]))
            clean[i] = QLatin1Char(' ');
    return clean;
}

bool isSingleLine(const QString& text)
{
    return firstBreak(text) == text.size();
}

QString field(const QString& text, qsizetype width)
{
    return padded(singleLine(text), width);
}

// ---- Line --------------------------------------------------------------------------------

Line& Line::blanks(qsizetype count)
{
    if (count > 0)
        m_text.resize(m_text.size() + count, QLatin1Char(' '));
    return *this;
}

Line& Line::frequency(quint64 hz)
{
    const QLatin1String designator = Bands::cabrilloDesignatorTextForFrequency(hz);
    if (designator.isNull())
        return number((hz + 500) / 1000, 5, 0, false);
    blanks(5 - designator.size());
    return text(designator);
}

Line& Line::dateTime(const QDateTime& time)
{
    if (time.isValid()) {
        // The UTC day and time of day straight from the instant (the proleptic Gregorian
        // calendar, as QDate's).
        using namespace std::chrono;
        const sys_time<milliseconds> instant{milliseconds{time.toMSecsSinceEpoch()}};
        const sys_days day = floor<days>(instant);
        const year_month_day date{day};
        const int year = int(date.year());
        // Four-digit years in the common era are written here; the locale writes any other.
        if (year >= 1000 && year <= 9999) {
            const int minuteOfDay = int(duration_cast<minutes>(instant - day).count());
            char16_t words[15] = {u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0', u' ', u'0', u'0', u'0', u'0'};
            putTwoDigits(words, year / 100);
            putTwoDigits(words + 2, year % 100);
            putTwoDigits(words + 5, int(unsigned(date.month())));
            putTwoDigits(words + 8, int(unsigned(date.day())));
            putTwoDigits(words + 11, minuteOfDay / 60);
            putTwoDigits(words + 13, minuteOfDay % 60);
            return text(QStringView(words, 15));
        }
    }
    m_text += CabrilloFields::dateTime(time);
    return *this;
}

Line& Line::padded(QStringView text, qsizetype width)
{
    m_text.append(text);
    return blanks(width - text.size());
}

Line& Line::upperPadded(const QString& text, qsizetype width)
{
    // Upper case may change the length of a text beyond ASCII ("ß" becomes "SS"): such a text
    // is padded first and then raised, as a whole.
    if (!std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        m_text += CabrilloFields::padded(text, width).toUpper();
        return *this;
    }
    const qsizetype at = m_text.size();
    m_text.append(text);
    for (QChar* c = m_text.data() + at, *end = m_text.data() + m_text.size(); c != end; ++c) {
        if (c->unicode() >= u'a' && c->unicode() <= u'z')
            *c = QChar(char16_t(c->unicode() - (u'a' - u'A')));
    }
    return blanks(width - text.size());
}

Line& Line::rightAligned(QStringView text, qsizetype width)
{
    blanks(width - text.size());
    m_text.append(text);
    return *this;
}

Line& Line::number(quint64 value, int width, int digits, bool leftAligned)
{
    char16_t buffer[20]; // the 20 digits of the largest quint64
    char16_t* const end = buffer + 20;
    char16_t* first = end;
    do {
        *--first = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    const qsizetype count = end - first;
    const qsizetype zeros = std::max<qsizetype>(0, digits - count);
    const qsizetype fill = std::max<qsizetype>(0, width - count - zeros);
    if (!leftAligned)
        blanks(fill);
    if (zeros > 0)
        m_text.resize(m_text.size() + zeros, QLatin1Char('0'));
    m_text.append(QStringView(first, count));
    if (leftAligned)
        blanks(fill);
    return *this;
}

Line& Line::singleLine(QStringView text)
{
    const qsizetype first = firstBreak(text);
    const qsizetype at = m_text.size();
    m_text.append(text);
    if (first == text.size())
        return *this;
    for (QChar* c = m_text.data() + at + first, *end = m_text.data() + m_text.size(); c != end; ++c) {
        if (breaksLine(*c))
            *c = QLatin1Char(' ');
    }
    return *this;
}

Line& Line::field(QStringView text, qsizetype width)
{
    singleLine(text);
    return blanks(width - text.size());
}

} // namespace CabrilloFields
