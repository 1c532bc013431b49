#pragma once
#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "io/DeviceTransport.h"

class ConnectableDevice;

// The kind of a device; the number is the case's position.
enum class DeviceType { Invalid, Radio, Amplifier, Tuner, KPod, XK24Keypad, MOAS_II, CTR2_MIDI, Panadapter };
enum class ConnectedStatus { disconnected, connecting, connected };
enum class DeviceInput { Macro, Knob };
enum class DeviceOutput { Led };

enum class DeviceKnobType { VFOA, VFOB, RITXIT, Default, Unknown };
QString deviceKnobTypeText(DeviceKnobType type); // "VFO A", "VFO B", "RIT/XIT", "<default>", "Unknown"
std::optional<DeviceKnobType> deviceKnobTypeFromInt(qint64 value);
const QList<DeviceKnobType>& allDeviceKnobTypes();
const QList<DeviceKnobType>& assignableKnobTypes();

enum class DeviceLedAction { Enable, Disable, Toggle };
QString deviceLedActionText(DeviceLedAction action); // "On", "Off", "Toggle"
const QList<DeviceLedAction>& allDeviceLedActions();

// Archive forms: a container with the one key of the case's name over an empty container.
QString caseName(DeviceType type);
QString caseName(DeviceInput input);
QString caseName(DeviceOutput output);
QCborMap encodeCase(const QString& name);
std::optional<DeviceType> decodeDeviceType(const QCborMap& map, QLError* error);
std::optional<DeviceInput> decodeDeviceInput(const QCborMap& map, QLError* error);
std::optional<DeviceOutput> decodeDeviceOutput(const QCborMap& map, QLError* error);

// What an event handler is handed.
struct ConnectableEventInfo {
    DeviceTransportEvent event = DeviceTransportEvent::connected;
    std::shared_ptr<ConnectableDevice> device;
    std::shared_ptr<DeviceTransport> transport;
    bool success = true;
    std::optional<QByteArray> data;
    std::optional<MidiEvent> midiEvent;
    std::optional<DeviceSpuriousEvent> spuriousEvent;
    std::optional<DeviceError> error;
};
