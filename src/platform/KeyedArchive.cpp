#include "platform/KeyedArchive.h"

#include <QCborStreamReader>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace KeyedArchive {
namespace {
const QString kClassKey = QStringLiteral("$class");

// The archives of this program nest a few levels at most. Deeper input is refused before it is
// built into values: building deeply nested containers takes time that grows with the square
// of the depth (a few kilobytes of nested headers would take seconds).
constexpr int kMaxNesting = 32;

// Whether the CBOR in data nests containers or tags deeper than kMaxNesting: a walk over the
// items' headers that builds and decodes nothing (texts are passed over by their lengths). Only
// input that reads as CBOR needs the right answer, since input that does not is refused either
// way; the walk gives up (answers no) only where the reader fails at once (a header cut short,
// a text running past the end), never where building a tree could take long first.
bool nestsTooDeep(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const auto* const end = p + data.size();
    // Per open container: the items still to come (-1: until a break).
    struct Open {
        qint64 left;
    };
    Open stack[kMaxNesting + 1];
    int depth = 0;
    int tags = 0; // tags in a row: each wraps the item after it
    // One item done: count it against the containers it closes.
    auto itemDone = [&] {
        while (depth > 0 && stack[depth - 1].left > 0 && --stack[depth - 1].left == 0)
            --depth;
    };
    while (p < end) {
        const unsigned major = *p >> 5;
        const unsigned info = *p & 0x1f;
        ++p;
        quint64 value = info;
        if (info >= 24 && info <= 27) {
            const int n = 1 << (info - 24);
            if (end - p < n)
                return false;
            value = 0;
            for (int i = 0; i < n; ++i)
                value = (value << 8) | *p++;
        } else if (info >= 28 && info < 31) {
            return false;
        }
        if (major == 7 && info == 24 && value < 32) // a simple value in two bytes below 32
            return false;
        const bool indefinite = info == 31;
        if (major == 7 && indefinite) { // a break: closes the innermost container of unknown length
            if (depth == 0 || stack[depth - 1].left != -1)
                return false;
            --depth;
            itemDone();
            continue;
        }
        switch (major) {
        case 2:
        case 3:
            if (indefinite) {
                // Chunks of the same kind up to a break.
                while (p < end && *p != 0xff) {
                    const unsigned chunkInfo = *p & 0x1f;
                    if ((*p >> 5) != major || chunkInfo > 27)
                        return false;
                    ++p;
                    quint64 len = chunkInfo;
                    if (chunkInfo >= 24) {
                        const int n = 1 << (chunkInfo - 24);
                        if (end - p < n)
                            return false;
                        len = 0;
                        for (int i = 0; i < n; ++i)
                            len = (len << 8) | *p++;
                    }
                    if (quint64(end - p) < len)
                        return false;
                    p += len;
                }
                if (p == end)
                    return false;
                ++p;
            } else {
                if (quint64(end - p) < value)
                    return false;
                p += value;
            }
            tags = 0;
            itemDone();
            break;
        case 4:
        case 5:
            if (++depth + tags > kMaxNesting)
                return true;
            tags = 0;
            if (indefinite) {
                stack[depth - 1].left = -1;
            } else if (value == 0) {
                --depth;
                itemDone();
            } else {
                // A count beyond the bytes left is read on (as the reader would) until the bytes
                // end: what nests inside it still counts.
                const quint64 count = std::min<quint64>(value, quint64(1) << 60);
                stack[depth - 1].left = qint64(major == 5 ? count * 2 : count);
            }
            break;
        case 6:
            if (indefinite)
                return false;
            if (++tags + depth > kMaxNesting)
                return true;
            break;
        default: // integers, simple values, numbers
            if (indefinite)
                return false;
            tags = 0;
            itemDone();
            break;
        }
    }
    return false;
}

bool typeError(QLError* error, const QString& key, const char* expected)
{
    return failWith(error, QStringLiteral("Invalid archive"),
                    QStringLiteral("The value for \"%1\" is not %2.").arg(key, QLatin1String(expected)));
}
} // namespace

bool checkBounds(const QByteArray& data, QLError* error, qsizetype maxBytes)
{
    if (data.size() > maxBytes)
        return failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive is larger than allowed."));
    if (nestsTooDeep(data))
        return failUnreadable(error);
    return true;
}

bool failUnreadable(QLError* error)
{
    return failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive cannot be read."));
}

bool failWrongClass(QLError* error, const QString& expectedClass)
{
    return failWith(error, QStringLiteral("Invalid archive"),
                    QStringLiteral("The archive does not hold a %1.").arg(expectedClass));
}

bool failType(QLError* error, const QString& key, const char* expected)
{
    return typeError(error, key, expected);
}

bool readText(QCborStreamReader& reader, QString& out)
{
    auto chunk = reader.readString();
    if (chunk.status == QCborStreamReader::Ok) {
        out = std::move(chunk.data);
        chunk = reader.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            out += chunk.data;
            chunk = reader.readString();
        }
    } else {
        out.clear();
    }
    // The reader ends the text even when what follows it cannot be read; it then stays on the
    // text and ends it again at every call, so that error must stop the reading here.
    if (chunk.status != QCborStreamReader::EndOfString || reader.lastError() != QCborError::NoError)
        return false;
    if (out.isNull())
        out = QLatin1String("");
    return true;
}

namespace {
void put2(char* at, int v)
{
    at[0] = char('0' + v / 10);
    at[1] = char('0' + v % 10);
}

int digits(const char* at, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (at[i] < '0' || at[i] > '9')
            return -1;
        v = v * 10 + (at[i] - '0');
    }
    return v;
}

// A time text as written (see dateTimeText) read back: the time, or an invalid one when the
// text is not exactly in that form.
QDateTime writtenDateTime(const QString& text)
{
    if (text.size() != 24)
        return {};
    char b[24];
    for (int i = 0; i < 24; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0x7f)
            return {};
        b[i] = char(c);
    }
    const QDate date(digits(b, 4), digits(b + 5, 2), digits(b + 8, 2));
    const QTime time(digits(b + 11, 2), digits(b + 14, 2), digits(b + 17, 2), digits(b + 20, 3));
    if (!date.isValid() || !time.isValid())
        return {};
    QDateTime dt(date, time, QTimeZone::utc());
    if (dateTimeText(dt) != QByteArrayView(b, 24))
        return {};
    return dt;
}

bool readBytes(QCborStreamReader& reader, QByteArray& out)
{
    out.clear();
    auto chunk = reader.readByteArray();
    while (chunk.status == QCborStreamReader::Ok) {
        out += chunk.data;
        chunk = reader.readByteArray();
    }
    return chunk.status == QCborStreamReader::EndOfString && reader.lastError() == QCborError::NoError;
}

// A tagged value: the identifiers and times as written read directly, any other built as the
// tree builds it (the tag applied to its item makes the same extended value).
bool readTagged(QCborStreamReader& reader, StreamItem& out)
{
    const QCborTag tag = reader.toTag();
    if (!reader.next())
        return false;
    if (tag == QCborTag(QCborKnownTags::Uuid) && reader.isByteArray() && reader.isLengthKnown() &&
        reader.length() == 16) {
        QByteArray bytes;
        if (!readBytes(reader, bytes))
            return false;
        out.kind = StreamItem::Uuid;
        out.uuid = QUuid::fromRfc4122(bytes);
        return true;
    }
    QCborValue item;
    if (tag == QCborTag(QCborKnownTags::DateTimeString) && reader.isString()) {
        QString text;
        if (!readText(reader, text))
            return false;
        out.dateTime = writtenDateTime(text);
        if (out.dateTime.isValid()) {
            out.kind = StreamItem::DateTime;
            return true;
        }
        item = QCborValue(text);
    } else {
        item = QCborValue::fromCbor(reader);
        if (reader.lastError() != QCborError::NoError)
            return false;
    }
    out.other = QCborValue(tag, item);
    if (out.other.isUuid()) {
        out.kind = StreamItem::Uuid;
        out.uuid = out.other.toUuid();
    } else if (out.other.isDateTime()) {
        out.kind = StreamItem::DateTime;
        out.dateTime = out.other.toDateTime();
    } else {
        out.kind = StreamItem::Other;
    }
    return true;
}
} // namespace

QByteArray dateTimeText(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    if (d.year() < 1 || d.year() > 9999)
        return utc.toString(Qt::ISODateWithMs).toLatin1();
    const QTime t = utc.time();
    char b[24] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', 'T', '0',
                  '0', ':', '0', '0', ':', '0', '0', '.', '0', '0', '0', 'Z'};
    put2(b, d.year() / 100);
    put2(b + 2, d.year() % 100);
    put2(b + 5, d.month());
    put2(b + 8, d.day());
    put2(b + 11, t.hour());
    put2(b + 14, t.minute());
    put2(b + 17, t.second());
    b[20] = char('0' + t.msec() / 100);
    put2(b + 21, t.msec() % 100);
    return QByteArray(b, 24);
}

bool readItem(QCborStreamReader& reader, StreamItem& out)
{
    switch (reader.type()) {
    case QCborStreamReader::UnsignedInteger:
        // Above the largest qint64 a tree holds a double: built below like any other value.
        if (reader.toUnsignedInteger() <= quint64(std::numeric_limits<qint64>::max())) {
            out.kind = StreamItem::Integer;
            out.integer = qint64(reader.toUnsignedInteger());
            return reader.next();
        }
        break;
    case QCborStreamReader::String:
        out.kind = StreamItem::Text;
        return readText(reader, out.text);
    case QCborStreamReader::SimpleType:
        if (reader.isNull() || reader.isUndefined()) {
            out.kind = reader.isNull() ? StreamItem::Null : StreamItem::Undefined;
            return reader.next();
        }
        break;
    case QCborStreamReader::Tag:
        return readTagged(reader, out);
    default:
        break;
    }
    out.other = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        return false;
    if (out.other.isInteger()) {
        out.kind = StreamItem::Integer;
        out.integer = out.other.toInteger();
    } else if (out.other.isUndefined()) {
        out.kind = StreamItem::Undefined;
    } else if (out.other.isNull()) {
        out.kind = StreamItem::Null;
    } else {
        out.kind = StreamItem::Other;
    }
    return true;
}

bool readKey(QCborStreamReader& reader, QString& key, bool& isText)
{
    isText = reader.isString();
    if (isText)
        return readText(reader, key);
    return skipItem(reader);
}

bool skipItem(QCborStreamReader& reader)
{
    // Built and dropped: the checks are those of the tree (rare keys and values only come here).
    (void)QCborValue::fromCbor(reader);
    return reader.lastError() == QCborError::NoError;
}

QByteArray encode(const QString& className, const QCborMap& fields)
{
    QCborMap map = fields;
    map.insert(kClassKey, className);
    return map.toCborValue().toCbor();
}

std::optional<QCborMap> decode(const QByteArray& data, const QString& expectedClass, QLError* error,
                               qsizetype maxBytes)
{
    if (data.size() > maxBytes) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive is larger than allowed."));
        return std::nullopt;
    }
    if (nestsTooDeep(data)) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive cannot be read."));
        return std::nullopt;
    }
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(data, &parseError);
    if (parseError.error != QCborError::NoError || !value.isMap()) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive cannot be read."));
        return std::nullopt;
    }
    QCborMap map = value.toMap();
    const QCborValue cls = map.value(kClassKey);
    if (!cls.isString() || cls.toString() != expectedClass) {
        failWith(error, QStringLiteral("Invalid archive"),
                 QStringLiteral("The archive does not hold a %1.").arg(expectedClass));
        return std::nullopt;
    }
    map.remove(kClassKey);
    return map;
}

std::optional<QCborValue> parseValue(const QByteArray& data, QLError* error, qsizetype maxBytes)
{
    if (data.size() > maxBytes) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive is larger than allowed."));
        return std::nullopt;
    }
    if (nestsTooDeep(data)) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive cannot be read."));
        return std::nullopt;
    }
    QCborStreamReader reader(data);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != data.size()) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The archive cannot be read."));
        return std::nullopt;
    }
    return value;
}

bool readString(const QCborMap& map, const QString& key, QString& out, QLError* error)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return typeError(error, key, "a text");
    out = v.toString();
    // An empty text is a text: it reads back empty, not absent (null), as it was written.
    if (out.isNull())
        out = QLatin1String("");
    return true;
}

bool readInteger(const QCborMap& map, const QString& key, qint64& out, QLError* error)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isInteger())
        return typeError(error, key, "an integer");
    out = v.toInteger();
    return true;
}

bool readDouble(const QCborMap& map, const QString& key, double& out, QLError* error)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (v.isDouble())
        out = v.toDouble();
    else if (v.isInteger())
        out = double(v.toInteger());
    else
        return typeError(error, key, "a number");
    return true;
}

bool readBool(const QCborMap& map, const QString& key, bool& out, QLError* error)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isBool())
        return typeError(error, key, "a boolean");
    out = v.toBool();
    return true;
}

bool readBytes(const QCborMap& map, const QString& key, QByteArray& out, QLError* error)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isByteArray())
        return typeError(error, key, "data");
    out = v.toByteArray();
    return true;
}

bool readMap(const QCborMap& map, const QString& key, QCborMap& out, QLError* error)
{
    const QCborValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isMap())
        return typeError(error, key, "a record");
    out = v.toMap();
    return true;
}
} // namespace KeyedArchive
