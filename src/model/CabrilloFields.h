#pragma once
#include <QDateTime>
#include <QString>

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

} // namespace CabrilloFields
