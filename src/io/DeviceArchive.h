#pragma once
#include <QCborMap>
#include <QString>

#include <optional>

#include "platform/Error.h"

// Readers of the device package's keyed containers: a required key that is missing, or a
// value of the wrong type, fails the whole record with an error naming the key.
namespace DeviceArchive {
bool fail(QLError* error, const QString& detail);
bool requireString(const QCborMap& map, const QString& key, QString& out, QLError* error);
bool requireInteger(const QCborMap& map, const QString& key, qint64& out, QLError* error);
bool requireDouble(const QCborMap& map, const QString& key, double& out, QLError* error);
bool requireBool(const QCborMap& map, const QString& key, bool& out, QLError* error);
bool requireMap(const QCborMap& map, const QString& key, QCborMap& out, QLError* error);
bool requireArray(const QCborMap& map, const QString& key, QCborArray& out, QLError* error);
bool optionalString(const QCborMap& map, const QString& key, std::optional<QString>& out, QLError* error);
// The "Invalid number of keys found, expected one." error of one-key case containers.
bool failKeyCount(QLError* error, const QString& typeName);
inline const QString kKeyCountText = QStringLiteral("Invalid number of keys found, expected one.");
} // namespace DeviceArchive
