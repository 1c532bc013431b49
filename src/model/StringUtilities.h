#pragma once
#include <QString>
#include <QStringView>

// Small text helpers shared by the model.
namespace StringUtilities {
// The decimal value at the start of the text: leading blanks skipped, an optional sign, then
// digits up to the first other character; 0 when no digits follow.
qint64 integerValue(QStringView text);
// The text with leading and trailing blanks and tabs removed.
QStringView trimBlanksAndTabs(QStringView text);
// Every run of blanks reduced to one blank, blanks and tabs trimmed at both ends.
QString collapseBlanks(const QString& text);
// Cut numbers back to digits: A->1, E->5, N->9, T->0, O->0 (upper case only).
QString decutify(const QString& text);
bool containsLetter(QStringView text);
bool containsDigit(QStringView text);
} // namespace StringUtilities
