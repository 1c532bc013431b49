#pragma once
#include <QLoggingCategory>

// The audio chain's lines in the system log ("quorvel.audio").
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
