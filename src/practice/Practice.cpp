#include "practice/Practice.h"

Practice& Practice::sharedPractice()
{
    static Practice* instance = new Practice;
    return *instance;
}

void Practice::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit enabledChanged(on);
}
