#pragma once
// The settings of the entry keys and the run/pounce actions, read each time with their
// defaults when the user has stored nothing (and nothing registered another default).
#include <QString>
#include <QVariant>

#include "platform/UserDefaults.h"

namespace EntryDefaults {
// The defaults of the settings whose unset value is not "no" or 0.
inline QVariant builtIn(const QString& key)
{
    if (key == u"TypingStopsBeaconCQ" || key == u"ChangeModeWhenSetRadioFrequency" ||
        key == u"ClearRemovesNearbyActivities" || key == u"CreateActivityClearsQSOEntry")
        return true;
    if (key == u"FocusChangeDelay")
        return 0.5;
    if (key == u"AutoRebuildChecksheetsThreshold")
        return 1000;
    return {};
}

inline QVariant value(const QString& key)
{
    const QVariant v = UserDefaults::standard().value(key);
    return v.isValid() ? v : builtIn(key);
}

inline bool boolean(const QString& key)
{
    return value(key).toBool();
}
inline qint64 integer(const QString& key)
{
    return value(key).toLongLong();
}
inline double doubleValue(const QString& key)
{
    return value(key).toDouble();
}
} // namespace EntryDefaults
