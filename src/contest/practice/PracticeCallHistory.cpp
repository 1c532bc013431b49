/*
 * Reads the call-history text in one pass over the bytes: it cuts out each piece between blanks,
 * drops what is not 7-bit, a comment or too short, and keeps a record only if its call is valid
 * and its name and location are not empty.
 */
#include "contest/practice/PracticeCallHistory.h"

#include <QStringList>
#include <algorithm>

#include "model/Callsigns.h"

namespace PracticeCallHistory {
namespace {
QString capitalised(const QString& word)
{
    // The flag marks the start of a word, so "BOB" becomes "Bob". A first character that is no
    // letter clears it as well, and "3ab" stays "3ab".
    QString out = word.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
} // namespace

bool isText(const QByteArray& bytes)
{
    return std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == 0 || (c & 0x80); });
}

QList<Record> parse(const QByteArray& bytes)
{
    QList<Record> records;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        while (i < n && isBlank(bytes.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !isBlank(bytes.at(i)))
            ++i;
        // An empty piece arises only from blanks at the very end, where i has reached n and the
        // loop stops.
        if (i == start)
            continue;
        // The file is ASCII: a piece with any other byte is no record.
        if (!isText(QByteArray::fromRawData(bytes.constData() + start, i - start)))
            continue;
        const QString piece = QString::fromLatin1(bytes.constData() + start, i - start);
        if (piece.startsWith(u'#') || piece.startsWith(QStringLiteral("!!")))
            continue;
        // Empty fields are kept by the split: "K1ABC,,CT" still has three, and falls to the
        // empty-name test below.
        const QStringList fields = piece.split(u',');
        if (fields.size() < 3)
            continue;
        const QString call = fields.at(0).toUpper();
        if (!Callsigns::isValid(call))
            continue;
        const QString name = capitalised(fields.at(1));
        const QString& location = fields.at(2);
        if (name.isEmpty() || location.isEmpty())
            continue;
        records.append({call, name, location});
    }
    return records;
}
} // namespace PracticeCallHistory
