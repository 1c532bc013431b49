#pragma once
#include <QRegularExpression>
#include <QStringList>

// The two patterns every reader of a line-oriented file uses: one match per line (without
// its line end, empty lines included) and the words of a line.
class QLRegex {
public:
    static const QRegularExpression& separateIntoLinesRegex(); // "^.*$", multi-line
    static const QRegularExpression& wordRegex();              // "(\S+)\s+"
    // The words of the text, in order; runs of blanks, tabs and line ends separate them.
    static QStringList fields(const QString& text);
    // The lines of the text as the line pattern finds them.
    static QStringList lines(const QString& text);
};

// Ordering of operator calls: plain case-sensitive character comparison, no locale rules.
// Returns <0, 0 or >0.
int compareOperatorCalls(const QString& a, const QString& b);
