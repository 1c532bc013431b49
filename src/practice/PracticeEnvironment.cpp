/*
 * Returns a shared environment, created on first use and never deleted.
 */
#include "practice/PracticeEnvironment.h"

PracticeEnvironment& PracticeEnvironment::current()
{
    static PracticeEnvironment* environment = new PracticeEnvironment;
    return *environment;
}
