#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "quorvel.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransport, "quorvel.transport", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDevice, "quorvel.device", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCIV, "quorvel.CI-V", QtInfoMsg)
Q_LOGGING_CATEGORY(lcICOMLan, "quorvel.ICOMLan", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHID, "quorvel.HID", QtInfoMsg)
