#include "platform/KeyedArchive.h"

#include <QCborStreamReader>

namespace KeyedArchive {
namespace {
const QString kClassKey = QStringLiteral("$class");

// The archives of this program nest a few levels at most. Deeper input is refused before it is
// built into values: building deeply nested containers takes time that grows with the square
// of the depth (a few kilobytes of nested headers would take seconds).
constexpr int kMaxNesting = 32;

// Whether the CBOR in data nests containers or tags deeper than kMaxNesting; a streaming pass
// that builds nothing.
bool nestsTooDeep(const QByteArray& data)
{
    QCborStreamReader reader(data);
    int depth = 0;
    int tags = 0; // tags in a row: each wraps the item after it
    while (reader.lastError() == QCborError::NoError) {
        if (!reader.hasNext()) {
            if (depth == 0 || !reader.leaveContainer())
                break;
            --depth;
            continue;
        }
        if (reader.isTag()) {
            if (++tags + depth > kMaxNesting)
                return true;
            reader.next();
            continue;
        }
        if (reader.isContainer()) {
            if (++depth + tags > kMaxNesting)
                return true;
            tags = 0;
            if (!reader.enterContainer())
                break;
            continue;
        }
        tags = 0;
        if (!reader.next())
            break;
    }
    return false;
}

bool typeError(QLError* error, const QString& key, const char* expected)
{
    return failWith(error, QStringLiteral("Invalid archive"),
                    QStringLiteral("The value for \"%1\" is not %2.").arg(key, QLatin1String(expected)));
}
} // namespace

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
