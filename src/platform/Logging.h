#pragma once
#include <QLoggingCategory>

// The program's logging categories for the system log (journal or terminal). Lines follow the
// house style: "Error: ...", "Warning: ...", "Info: ...". Debug output is off by default and
// switched on per category, e.g. QT_LOGGING_RULES="quorvel.transport.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)       // "quorvel.app": start-up, quit, menus
Q_DECLARE_LOGGING_CATEGORY(lcTransport) // "quorvel.transport": serial, TCP, UDP, USB and MIDI transports
Q_DECLARE_LOGGING_CATEGORY(lcDevice)    // "quorvel.device": device models
Q_DECLARE_LOGGING_CATEGORY(lcCIV)       // "quorvel.CI-V": ICOM CI-V framing and commands
Q_DECLARE_LOGGING_CATEGORY(lcICOMLan)   // "quorvel.ICOMLan": the ICOM network protocol
Q_DECLARE_LOGGING_CATEGORY(lcHID)       // "quorvel.HID": USB-HID devices
Q_DECLARE_LOGGING_CATEGORY(lcDeviceGeneral) // "quorvel.general": device-package parsers

// Radio control and the serial stack.
Q_DECLARE_LOGGING_CATEGORY(lcSerial)       // "quorvel.serial": serial ports
Q_DECLARE_LOGGING_CATEGORY(lcSerialDevice) // "quorvel.serialdevice": the serial device base
Q_DECLARE_LOGGING_CATEGORY(lcRadioBase)    // "quorvel.radio": serial radio drivers
Q_DECLARE_LOGGING_CATEGORY(lcPhantom)      // "quorvel.radio.phantom": the simulated radio
Q_DECLARE_LOGGING_CATEGORY(lcHub)          // "quorvel.radiohub": the two-radio hub
