/*
 * Passes the radio hub's callbacks on to one operating position and answers the hub's questions
 * from it. install() writes a sink into the shared hub's links and starts its observer for mode
 * changes; the destructor undoes both. Frequency changes come in as direct calls, mode changes as
 * a notification. The sink holds a plain reference to its position, so the position must outlive
 * it.
 */
#include "entry/OperatingPositionRadioSink.h"

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/LogTrackers.h"
#include "platform/NotificationCenter.h"
#include "radio/RadioController.h"

OperatingPositionRadioSink::OperatingPositionRadioSink(OperatingPosition& position) : m_position(position) {}

OperatingPositionRadioSink::~OperatingPositionRadioSink()
{
    if (!m_installed)
        return;
    RadioController* hub = RadioController::sharedInstance();
    // Someone else may have set the hub's links since install(); then the hub's sink is left alone
    // and just the observer goes.
    if (hub->links().log == this) {
        RadioHubLinks links = hub->links();
        links.log = nullptr;
        hub->setLinks(links);
    }
    p_setInstalled(false);
}

void OperatingPositionRadioSink::install(OperatingPositionRadioSink* sink)
{
    RadioController* hub = RadioController::sharedInstance();
    // The links are copied, changed in one field and written back, so the hub's other links
    // survive the swap.
    RadioHubLinks links = hub->links();
    // Only a sink of this kind is ever installed by install(); another kind the hub holds
    // (a test's) is simply replaced.
    if (auto* old = dynamic_cast<OperatingPositionRadioSink*>(links.log); old && old != sink)
        old->p_setInstalled(false);
    links.log = sink;
    hub->setLinks(links);
    // Installing the sink the hub already holds is harmless: it is not switched off above, and
    // p_setInstalled() returns early.
    if (sink)
        sink->p_setInstalled(true);
}

void OperatingPositionRadioSink::p_setInstalled(bool installed)
{
    // Without this test a second install() would register a second observer, and one mode change
    // would reach the position twice.
    if (installed == m_installed)
        return;
    m_installed = installed;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (!installed) {
        center.removeObserver(this);
        return;
    }
    // The hub tells a mode change by notification; it reaches the lines while the hub holds
    // this sink (whoever else set the hub's links since).
    center.addObserver(this, RadioController::kModeNotification, [this](const Notification& n) {
        if (RadioController::sharedInstance()->links().log != this)
            return;
        // A missing key gives an invalid QVariant, which toInt() turns into 0.
        m_position.radioModeDidChange(n.userInfo.value(QStringLiteral("RadioMode")).toInt(),
                                      n.userInfo.value(QStringLiteral("WhichRadio")).toInt());
    });
}

void OperatingPositionRadioSink::radioMainReceiveFrequencyDidChange(quint64 hz, int radio)
{
    m_position.radioMainReceiveFrequencyDidChange(hz, radio);
}

void OperatingPositionRadioSink::radioSubReceiveFrequencyDidChange(quint64 hz, int radio)
{
    m_position.radioSubReceiveFrequencyDidChange(hz, radio);
}

void OperatingPositionRadioSink::radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio)
{
    m_position.radioTransmitFrequencyDidChange(hz, oldBand, newBand, radio);
}

void OperatingPositionRadioSink::updateTransmitFrequencyOffset(int line)
{
    if (QsoEntryController* c = line == 0 ? m_position.entryControllerForRun() : m_position.entryControllerForPounce())
        c->updateTransmitFrequencyOffset();
}

int OperatingPositionRadioSink::keyboardFocus() const
{
    return int(m_position.keyboardFocus());
}

int OperatingPositionRadioSink::transmitFocus() const
{
    return int(m_position.transmitFocus());
}

void OperatingPositionRadioSink::setTransmitFocus(int focus)
{
    m_position.setTransmitFocus(focus);
}

void OperatingPositionRadioSink::changeTransmitFocusToRun()
{
    m_position.setTransmitFocus(0);
}

void OperatingPositionRadioSink::changeTransmitFocusToPounce()
{
    m_position.setTransmitFocus(1);
}

void OperatingPositionRadioSink::toggleQsoEntryFocus()
{
    // Focus 0 goes to 1, and a value other than 0 goes back to 0.
    m_position.setKeyboardFocus(m_position.keyboardFocus() == 0 ? 1 : 0);
    m_position.log().window().select();
}

QString OperatingPositionRadioSink::nextStackedCall() const
{
    const QsoEntryController* line = m_position.entryControllerWithKeyboardFocus();
    // With no focused line the answer is a null string.
    return line ? line->nextStackedCall() : QString();
}

QString OperatingPositionRadioSink::hisCallToSend() const
{
    return m_position.hisCall();
}

void OperatingPositionRadioSink::setEntryStatus(const QString& text)
{
    if (QsoEntryController* line = m_position.entryControllerWithKeyboardFocus())
        line->setStatus(text, false);
}
