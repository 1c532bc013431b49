/*
 * Builds the section check-off window on request, around the check-off controller it was handed at
 * construction.
 */
#include "ui/log/SectionCheckoffWindowController.h"

SectionCheckoffWindowController::SectionCheckoffWindowController(SectionCheckoffController* checkoff, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("SectionCheckoff"), parent), m_checkoff(checkoff)
{
}

QWidget* SectionCheckoffWindowController::makeWindow()
{
    return new SectionCheckoffWindow(m_checkoff);
}
