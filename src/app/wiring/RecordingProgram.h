#pragma once
// Audio recording in the running program: the device list and capture over Qt Multimedia,
// files opened through the program's opener, each log's recording controller a named instance
// of the device registry until the log closes, and the recorder stopped when the program quits.
namespace RecordingProgram {
void connect();
// The registry name of the controllers made so far (tests).
inline constexpr const char* kKind = "AudioRecordingController";
} // namespace RecordingProgram
