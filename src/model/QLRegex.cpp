/*
 * Splits text into lines and words with two patterns, each compiled on first use and shared by
 * later calls.
 */
#include "model/QLRegex.h"

const QRegularExpression& QLRegex::separateIntoLinesRegex()
{
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("^.*$"), QRegularExpression::MultilineOption);
        r.optimize();
        return r;
    }();
    return re;
}

const QRegularExpression& QLRegex::wordRegex()
{
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("(\\S+)\\s+"));
        r.optimize();
        return r;
    }();
    return re;
}

QStringList QLRegex::fields(const QString& text)
{
    // The word pattern demands white space after each word, so without this blank a last word
    // ending the text would be lost: "a b" would give only "a".
    const QString extended = text + QLatin1Char(' ');
    QStringList out;
    auto it = wordRegex().globalMatch(extended);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

QStringList QLRegex::lines(const QString& text)
{
    QStringList out;
    auto it = separateIntoLinesRegex().globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(0);
    return out;
}

int compareOperatorCalls(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}
