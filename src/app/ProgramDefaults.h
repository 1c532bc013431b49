#pragma once
#include <functional>
#include <QList>

// The defaults registrations the program entry makes before anything reads a setting,
// in their fixed order.
namespace ProgramDefaults {
struct Registration {
    const char* className;
    void (*registerDefaults)();
};

// The seventeen registrations, in the order they run.
const QList<Registration>& registrations();

// Runs every registration in order; willRegister (if given) hears each class name first.
void registerAll(const std::function<void(const char* className)>& willRegister = {});
} // namespace ProgramDefaults
