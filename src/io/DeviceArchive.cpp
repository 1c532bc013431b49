/*
 * Reads typed values out of CBOR maps and reports failure through a bool result plus a filled
 * QLError. The require functions test for the key first and go on to the typed read only if it
 * holds a value; optionalString() instead accepts an absent key.
 */
#include "io/DeviceArchive.h"

#include <QCborArray>

#include "platform/KeyedArchive.h"

namespace DeviceArchive {
namespace {
bool missing(const QCborMap& map, const QString& key, QLError* error)
{
    // A key stored with an explicit null counts as missing, just like one that is not there.
    if (map.contains(key) && !map.value(key).isNull())
        return false;
    failWith(error, QStringLiteral("Invalid archive"),
             QStringLiteral("No value associated with key \"%1\".").arg(key));
    return true;
}
} // namespace

bool fail(QLError* error, const QString& detail)
{
    return failWith(error, QStringLiteral("Invalid archive"), detail);
}

bool requireString(const QCborMap& map, const QString& key, QString& out, QLError* error)
{
    // The && stops at a missing key, so the typed read neither runs nor touches out.
    return !missing(map, key, error) && KeyedArchive::readString(map, key, out, error);
}

bool requireInteger(const QCborMap& map, const QString& key, qint64& out, QLError* error)
{
    return !missing(map, key, error) && KeyedArchive::readInteger(map, key, out, error);
}

bool requireDouble(const QCborMap& map, const QString& key, double& out, QLError* error)
{
    return !missing(map, key, error) && KeyedArchive::readDouble(map, key, out, error);
}

bool requireBool(const QCborMap& map, const QString& key, bool& out, QLError* error)
{
    return !missing(map, key, error) && KeyedArchive::readBool(map, key, out, error);
}

bool requireMap(const QCborMap& map, const QString& key, QCborMap& out, QLError* error)
{
    return !missing(map, key, error) && KeyedArchive::readMap(map, key, out, error);
}

bool requireArray(const QCborMap& map, const QString& key, QCborArray& out, QLError* error)
{
    if (missing(map, key, error))
        return false;
    const QCborValue v = map.value(key);
    if (!v.isArray())
        return fail(error, QStringLiteral("Expected a list under \"%1\".").arg(key));
    out = v.toArray();
    return true;
}

bool optionalString(const QCborMap& map, const QString& key, std::optional<QString>& out, QLError* error)
{
    // Cleared first, so a key that is absent leaves no value from an earlier record.
    out.reset();
    // Only an absent key is passed over; a stored null still goes to readString(), whose verdict
    // stands.
    if (!map.contains(key))
        return true;
    QString s;
    if (!KeyedArchive::readString(map, key, s, error))
        return false;
    out = s;
    return true;
}

bool failKeyCount(QLError* error, const QString& typeName)
{
    return failWith(error, QStringLiteral("Type mismatch for %1").arg(typeName), kKeyCountText);
}
} // namespace DeviceArchive
