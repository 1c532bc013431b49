/*
 * Translates modifier sets between Qt's flags and the program's own key bits. Both directions walk
 * one table, so a new row serves both: Ctrl with Shift becomes 2 | 1 = 3 and back, and a modifier
 * without a row is dropped.
 */
#include "platform/ModifierKeys.h"

namespace ModifierKeys {
namespace {
struct Pair {
    Key key;
    Qt::KeyboardModifier qt;
};
constexpr Pair kTable[] = {
    {Shift, Qt::ShiftModifier},
    {Command, Qt::ControlModifier},
    {Option, Qt::AltModifier},
    {Control, Qt::MetaModifier},
};
} // namespace

unsigned fromQt(Qt::KeyboardModifiers modifiers)
{
    unsigned keys = None;
    for (const Pair& p : kTable)
        if (modifiers.testFlag(p.qt))
            keys |= p.key;
    return keys;
}

Qt::KeyboardModifiers toQt(unsigned keys)
{
    Qt::KeyboardModifiers m;
    for (const Pair& p : kTable)
        if (keys & p.key)
            m |= p.qt;
    return m;
}
} // namespace ModifierKeys
