#pragma once
#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <optional>

#include "platform/Error.h"

// Keyed archives as CBOR maps: {"$class": name, key: value, ...}. Decoding is strict: a value
// of the wrong type or an input over the size cap fails the whole record with an error;
// absent keys read as absent (callers choose the default).
namespace KeyedArchive {
inline constexpr qsizetype kDefaultMaxBytes = 1 << 20;

QByteArray encode(const QString& className, const QCborMap& fields);
// Parses data, checks its class name; returns the map without "$class".
std::optional<QCborMap> decode(const QByteArray& data, const QString& expectedClass, QLError* error,
                               qsizetype maxBytes = kDefaultMaxBytes);

// Parses any CBOR value under the same checks (size cap, nesting depth, one whole item with
// nothing after it); for containers that are not keyed archives, such as network packets.
std::optional<QCborValue> parseValue(const QByteArray& data, QLError* error, qsizetype maxBytes = kDefaultMaxBytes);

// Strict field readers: return false (and fill error) when the key holds another type.
// When the key is absent they leave out untouched and return true.
bool readString(const QCborMap& map, const QString& key, QString& out, QLError* error);
bool readInteger(const QCborMap& map, const QString& key, qint64& out, QLError* error);
bool readDouble(const QCborMap& map, const QString& key, double& out, QLError* error);
bool readBool(const QCborMap& map, const QString& key, bool& out, QLError* error);
bool readBytes(const QCborMap& map, const QString& key, QByteArray& out, QLError* error);
bool readMap(const QCborMap& map, const QString& key, QCborMap& out, QLError* error);
} // namespace KeyedArchive
