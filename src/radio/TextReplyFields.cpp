/*
 * Strict parsing and formatting of fixed-width protocol fields. The readers write their result
 * only on success, so a caller's variable keeps its value after a bad field.
 */
#include "radio/TextReplyFields.h"

namespace TextReplyFields {

bool readDigits(QByteArrayView text, quint64* out)
{
    if (text.isEmpty())
        return false;
    quint64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + quint64(c - '0');
    }
    *out = v;
    return true;
}

bool readSigned(QByteArrayView text, qint64* out)
{
    if (text.isEmpty())
        return false;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        // A second sign fails in readDigits, and so does a sign with no digits after it.
        text = text.sliced(1);
    }
    quint64 v = 0;
    if (!readDigits(text, &v))
        return false;
    *out = negative ? -qint64(v) : qint64(v);
    return true;
}

QString printable(QByteArrayView reply)
{
    QString out;
    // The limit counts bytes before escaping, so 80 control bytes still give 320 characters.
    const qsizetype shown = qMin<qsizetype>(reply.size(), 80);
    for (qsizetype i = 0; i < shown; ++i) {
        const uchar u = uchar(reply[i]);
        if (u < 0x20 || u > 0x7e)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(char(u));
    }
    if (reply.size() > shown)
        out += QStringLiteral("…");
    return out;
}

QString freq11(quint64 hz)
{
    return QStringLiteral("%1").arg(hz, 11, 10, QLatin1Char('0'));
}

} // namespace TextReplyFields
