#pragma once

// Where the components of the program join the start-up and quit sequences of the application
// object. Each component adds its lines to connectAll(), for example
//     AppController::setVersionSource("Countries", [] { return ...country file version...; });
//     ProgramRegistry::shared().at(ProgramPoint::SharedPartials, [](const QVariantMap&) { ...; });
// and each member of the device list one line to registerDevices(), which names it in the
// device registry (ExternalDeviceRegistry) with its factory. The program entry calls connectAll
// once, after creating the application object and before the launch sequence; the start-up
// tests call it too, so they run what the program runs.
namespace ProgramComponents {
void connectAll();
// The device list, in its order: the radios, the amplifier, the antennas, the DX cluster, the
// CW keyer, the rotators, the keypad and the SO2R box.
void registerDevices();
} // namespace ProgramComponents
