#pragma once
// What every fuzz program sets up once, before its first input: a Qt application object, a
// private profile (settings file, application and resource folders, XDG homes in a temporary
// folder), UTC as the time zone, a clock that stands still and an alert presenter that answers
// every question with its default button and asks for no file.
//
// A property that does not hold calls fuzzFailure(), which prints what broke and aborts, so
// libFuzzer keeps the input as a crash.
#include <QByteArray>
#include <QString>

namespace FuzzEnvironment {

// Sets everything up (idempotent); call from LLVMFuzzerInitialize or the first input.
void initialize(int* argc, char*** argv);

// The private folders.
QString root();
QString supportFolder();
QString resourceFolder();
// A scratch path inside the profile.
QString scratchPath(const QString& name);

// Writes bytes to a file of the profile (replacing it); false when it could not be written.
bool writeFile(const QString& path, const QByteArray& bytes);

// Runs the events queued for the main thread (status lines, deferred deletes).
void settle();

[[noreturn]] void failure(const char* what, const QString& detail = {});

} // namespace FuzzEnvironment

// A property of the input that must hold.
#define FUZZ_CHECK(condition, detail)                                                                  \
    do {                                                                                               \
        if (!(condition))                                                                              \
            FuzzEnvironment::failure(#condition, (detail));                                            \
    } while (false)
