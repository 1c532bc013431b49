#pragma once
#include <QByteArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QDateTime>
#include <QUuid>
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

// ---- Reading straight from the stream ----------------------------------------------------------
// Records read item by item with QCborStreamReader, without building a tree of the whole input,
// see exactly what the tree would hold: the same values accepted, the same ones refused. Readers
// check the input with checkBounds first (size cap and nesting depth, as decode does), then read.

// The size cap and nesting depth of decode and parseValue; fills error the same way.
bool checkBounds(const QByteArray& data, QLError* error, qsizetype maxBytes);
// The error of an input that is not one whole readable archive ("The archive cannot be read.").
bool failUnreadable(QLError* error);
// The error of a record of another class than expected.
bool failWrongClass(QLError* error, const QString& expectedClass);
// The error of a key holding a value of another type (e.g. "a text").
bool failType(QLError* error, const QString& key, const char* expected);

// One value as a tree would hold it. Integers and texts (the common values) are read directly;
// any other value is built as a QCborValue, so its reading (tags, numbers out of range) is the
// tree's own.
struct StreamItem {
    enum Kind { Undefined, Null, Integer, Text, Uuid, DateTime, Other };
    Kind kind = Undefined;
    qint64 integer = 0;
    QString text;       // Text: never null (an empty text is "")
    QUuid uuid;         // Uuid
    QDateTime dateTime; // DateTime (may be invalid, as the tree's may)
    QCborValue other;   // Other (and any tagged value not as written)
    bool isAbsent() const { return kind == Undefined || kind == Null; }
};
// The text of a time in a keyed archive: exactly QDateTime::toString(Qt::ISODateWithMs) of the
// time in UTC, as QCborValue writes it, without its general formatter for the usual years.
QByteArray dateTimeText(const QDateTime& time);
// Reads the value at the reader; false when the stream cannot be read.
bool readItem(QCborStreamReader& reader, StreamItem& out);
// Reads a text string at the reader into out (never null); false when the stream cannot be read.
bool readText(QCborStreamReader& reader, QString& out);
// Reads a map key: a text key into key (isText true); a key of any other type is passed over
// (isText false), as a lookup by text never finds it.
bool readKey(QCborStreamReader& reader, QString& key, bool& isText);
// Passes over the value at the reader, checking it as a tree would be; false when it cannot be read.
bool skipItem(QCborStreamReader& reader);
} // namespace KeyedArchive
