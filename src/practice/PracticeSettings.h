#pragma once
// The simulator's settings: their keys and registered defaults, in registration order.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace PracticeSettings {
// Every key with its default, in registration order (80 of them).
const QList<QPair<QString, QVariant>>& table();
QVariantMap defaults();
// Registers the defaults with the user-defaults store; never touches the user's own values.
void registerDefaults();
} // namespace PracticeSettings
