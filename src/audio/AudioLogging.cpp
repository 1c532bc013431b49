/*
 * Defines the audio log category, which drops debug lines by default.
 */
#include "audio/AudioLogging.h"

Q_LOGGING_CATEGORY(lcAudio, "quorvel.audio", QtInfoMsg)
