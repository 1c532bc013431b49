/*
 * Holds one process-wide pointer that the latest constructed object takes over and that this
 * object's own destruction clears.
 */
#include "ui/ApplicationUi.h"

namespace {
ApplicationUi*& current()
{
    static ApplicationUi* instance = nullptr;
    return instance;
}
} // namespace

ApplicationUi::ApplicationUi()
{
    current() = this;
}

ApplicationUi::~ApplicationUi()
{
    if (current() == this)
        current() = nullptr;
}

ApplicationUi* ApplicationUi::instance()
{
    return current();
}
