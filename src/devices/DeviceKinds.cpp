/*
 * Translates the device enumerations to and from display texts, numbers and archive keys. The
 * archive form is a map with the case's name as key over an empty map; caseName() and encodeCase()
 * build it, and the decode functions share decodeCase() to read it back. Names and enum values are
 * matched by position alone, so the name lists and the enums must change together.
 */
#include "devices/DeviceKinds.h"

#include "io/DeviceArchive.h"

QString deviceKnobTypeText(DeviceKnobType type)
{
    switch (type) {
    case DeviceKnobType::VFOA:
        return QStringLiteral("VFO A");
    case DeviceKnobType::VFOB:
        return QStringLiteral("VFO B");
    case DeviceKnobType::RITXIT:
        return QStringLiteral("RIT/XIT");
    case DeviceKnobType::Default:
        return QStringLiteral("<default>");
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    case DeviceKnobType::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

std::optional<DeviceKnobType> deviceKnobTypeFromInt(qint64 value)
{
    // The limits are the positions of VFOA (0) and Unknown (4), so 5 gives nothing. A new case
    // needs a higher limit.
    if (value < 0 || value > 4)
        return std::nullopt;
    return DeviceKnobType(value);
}

const QList<DeviceKnobType>& allDeviceKnobTypes()
{
    static const QList<DeviceKnobType> all{DeviceKnobType::VFOA, DeviceKnobType::VFOB, DeviceKnobType::RITXIT,
                                           DeviceKnobType::Default, DeviceKnobType::Unknown};
    return all;
}

const QList<DeviceKnobType>& assignableKnobTypes()
{
    // Default and Unknown are left out, as neither names a function a knob could be given.
    static const QList<DeviceKnobType> some{DeviceKnobType::VFOA, DeviceKnobType::VFOB, DeviceKnobType::RITXIT};
    return some;
}

QString deviceLedActionText(DeviceLedAction action)
{
    switch (action) {
    case DeviceLedAction::Enable:
        return QStringLiteral("On");
    case DeviceLedAction::Disable:
        return QStringLiteral("Off");
    case DeviceLedAction::Toggle:
        break;
    }
    return QStringLiteral("Toggle");
}

const QList<DeviceLedAction>& allDeviceLedActions()
{
    static const QList<DeviceLedAction> all{DeviceLedAction::Enable, DeviceLedAction::Disable, DeviceLedAction::Toggle};
    return all;
}

namespace {
// The order must follow DeviceType: "Tuner" is at 3, as is DeviceType::Tuner. The names are also
// archive keys, so renaming one makes existing archives unreadable.
const QStringList& deviceTypeNames()
{
    static const QStringList names{"Invalid", "Radio",   "Amplifier", "Tuner",     "KPod",
                                   "XK24Keypad", "MOAS_II", "CTR2_MIDI", "Panadapter"};
    return names;
}
const QStringList& inputNames()
{
    static const QStringList names{"Macro", "Knob"};
    return names;
}
const QStringList& outputNames()
{
    static const QStringList names{"Led"};
    return names;
}

// The position of the one case key of map among names.
std::optional<int> decodeCase(const QCborMap& map, const QStringList& names, const QString& typeName, QLError* error)
{
    int found = -1;
    int count = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Keys that are not strings, or not in names, are skipped, so {"Radio": {}, "x": {}} still
        // decodes as Radio.
        if (!it.key().isString())
            continue;
        const int at = int(names.indexOf(it.key().toString()));
        if (at >= 0) {
            found = at;
            ++count;
        }
    }
    // No known name, or two of them, leaves the case undecided. Past this check found is a valid
    // index.
    if (count != 1) {
        DeviceArchive::failKeyCount(error, typeName);
        return std::nullopt;
    }
    // The value must be a map, but its contents are ignored.
    QCborMap inner;
    if (!DeviceArchive::requireMap(map, names[found], inner, error))
        return std::nullopt;
    return found;
}
} // namespace

// value() gives an empty string for a number outside the list instead of asserting.
QString caseName(DeviceType type) { return deviceTypeNames().value(int(type)); }
QString caseName(DeviceInput input) { return inputNames().value(int(input)); }
QString caseName(DeviceOutput output) { return outputNames().value(int(output)); }

QCborMap encodeCase(const QString& name)
{
    QCborMap m;
    m.insert(name, QCborMap());
    return m;
}

std::optional<DeviceType> decodeDeviceType(const QCborMap& map, QLError* error)
{
    const auto at = decodeCase(map, deviceTypeNames(), QStringLiteral("DeviceType"), error);
    return at ? std::optional<DeviceType>(DeviceType(*at)) : std::nullopt;
}

std::optional<DeviceInput> decodeDeviceInput(const QCborMap& map, QLError* error)
{
    const auto at = decodeCase(map, inputNames(), QStringLiteral("DeviceInput"), error);
    return at ? std::optional<DeviceInput>(DeviceInput(*at)) : std::nullopt;
}

std::optional<DeviceOutput> decodeDeviceOutput(const QCborMap& map, QLError* error)
{
    const auto at = decodeCase(map, outputNames(), QStringLiteral("DeviceOutput"), error);
    return at ? std::optional<DeviceOutput>(DeviceOutput(*at)) : std::nullopt;
}
