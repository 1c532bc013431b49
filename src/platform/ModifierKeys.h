#pragma once
#include <Qt>

// The modifier keys by the names the program's commands use, mapped once from Qt's keyboard
// modifiers: Command is the Ctrl key, Option the Alt key and Control the Meta key (the Super
// or Windows key on a PC keyboard). Shift is Shift.
namespace ModifierKeys {
enum Key : unsigned {
    None = 0,
    Shift = 1u << 0,
    Command = 1u << 1,
    Option = 1u << 2,
    Control = 1u << 3,
};
unsigned fromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers toQt(unsigned keys);
} // namespace ModifierKeys
