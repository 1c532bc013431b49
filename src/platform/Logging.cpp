/*
 * Defines the program's logging categories, one object each; where QtInfoMsg is the third
 * argument, the category's debug messages stay off until a logging rule turns them on, while info
 * and anything more serious gets through.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "quorvel.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransport, "quorvel.transport", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDevice, "quorvel.device", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCIV, "quorvel.CI-V", QtInfoMsg)
Q_LOGGING_CATEGORY(lcICOMLan, "quorvel.ICOMLan", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHID, "quorvel.HID", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDeviceGeneral, "quorvel.general", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSerial, "quorvel.serial")
Q_LOGGING_CATEGORY(lcSerialDevice, "quorvel.serialdevice")
Q_LOGGING_CATEGORY(lcRadioBase, "quorvel.radio")
Q_LOGGING_CATEGORY(lcPhantom, "quorvel.radio.phantom")
Q_LOGGING_CATEGORY(lcHub, "quorvel.radiohub")
