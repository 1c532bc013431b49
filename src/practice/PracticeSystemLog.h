#pragma once
// The simulator's lines for the system log. Each line goes to the "quorvel.practice" category
// and to an observer that tests and the simulator window may install.
#include <QString>
#include <functional>

namespace PracticeSystemLog {
void write(const QString& line);
// Replaces the observer (an empty function: none); returns the previous one.
std::function<void(const QString&)> setObserver(std::function<void(const QString&)> observer);
} // namespace PracticeSystemLog
