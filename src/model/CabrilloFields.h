#pragma once
#include <QDateTime>
#include <QString>

class QTimeZone;

// The fields of a Cabrillo 3.0 file as the program writes and reads them: a QSO line's
// frequency, date and time, and its number and text columns.
namespace CabrilloFields {

// A QSO line's frequency: kilohertz right-aligned in five columns (" 3525", "14025"); in a band
// from 6 m up, the band's designator in their place ("   50", " 1.2G").
QString frequency(quint64 hz);
// Hertz for a QSO line's frequency word: a designator of a band above 1 GHz ("1.2G"), a number
// below 1000 in megahertz ("144"), any other number in kilohertz. ok false (0 Hz) for a word
// that names no frequency here ("10G", "LIGHT").
quint64 frequencyForWord(const QString& word, bool* ok);

// "yyyy-MM-dd HHmm" in UTC, whatever the process time zone and locale.
QString dateTime(const QDateTime& time);
// A QSO line's date ("yyyy-MM-dd") and time ("HHmm") words as a UTC time; invalid unless both
// are exactly in that shape and name a real date and time.
QDateTime dateTimeFromWords(const QString& date, const QString& time);
// The same in `utc`, the UTC zone, which a reader of many lines makes once.
QDateTime dateTimeFromWords(const QString& date, const QString& time, const QTimeZone& utc);

// The text padded on the right with blanks to width characters; a longer text stays whole.
QString padded(const QString& text, qsizetype width);
// The text with blanks in front up to width characters; a longer text stays whole.
QString rightAligned(const QString& text, qsizetype width);
// An unsigned number with at least `digits` digits (zeros in front), aligned left or right in
// `width` columns; a longer number stays whole.
QString number(quint64 value, int width, int digits, bool leftAligned);

// The text with line breaks, tabs and every other control character made blanks, so that one
// QSO always stays on one line.
QString singleLine(const QString& text);
bool isSingleLine(const QString& text);
// padded(singleLine(text), width).
QString field(const QString& text, qsizetype width);

// A QSO line's columns written at the end of an export's text, in place: the same columns as
// the functions above, with no text of their own per column. Each call appends to the text
// the line was made over and returns the line for the next column.
class Line {
public:
    explicit Line(QString& text) : m_text(text) {}

    Line& frequency(quint64 hz);
    Line& dateTime(const QDateTime& time);
    Line& padded(QStringView text, qsizetype width);
    // padded(text, width).toUpper().
    Line& upperPadded(const QString& text, qsizetype width);
    Line& rightAligned(QStringView text, qsizetype width);
    Line& number(quint64 value, int width, int digits, bool leftAligned);
    Line& singleLine(QStringView text);
    Line& field(QStringView text, qsizetype width);
    // Text written as it is.
    Line& text(QStringView text)
    {
        m_text.append(text);
        return *this;
    }
    Line& text(QLatin1String text)
    {
        m_text.append(text);
        return *this;
    }
    Line& blank()
    {
        m_text.append(QLatin1Char(' '));
        return *this;
    }
    Line& blanks(qsizetype count);
    // The line's end.
    void end() { m_text.append(QLatin1Char('\n')); }

private:
    QString& m_text;
};

} // namespace CabrilloFields
