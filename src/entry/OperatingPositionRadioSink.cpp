#include "entry/OperatingPositionRadioSink.h"

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/NotificationCenter.h"
#include "radio/RadioController.h"

OperatingPositionRadioSink::OperatingPositionRadioSink(OperatingPosition& position) : m_position(position) {}

OperatingPositionRadioSink::~OperatingPositionRadioSink()
{
    // A position that goes while its sink is the hub's takes the sink out first.
    if (m_installed) {
        RadioController* hub = RadioController::sharedInstance();
        if (hub->links().log == this) {
            RadioHubLinks links = hub->links();
            links.log = nullptr;
            hub->setLinks(links);
        }
    }
    setInstalled(false);
}

void OperatingPositionRadioSink::setInstalled(bool installed)
{
    if (installed == m_installed)
        return;
    m_installed = installed;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (!installed) {
        center.removeObserver(this);
        return;
    }
    center.addObserver(this, RadioController::kModeNotification, [this](const Notification& n) {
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

int OperatingPositionRadioSink::keyboardFocus() const { return int(m_position.keyboardFocus()); }
int OperatingPositionRadioSink::transmitFocus() const { return int(m_position.transmitFocus()); }
void OperatingPositionRadioSink::setTransmitFocus(int focus) { m_position.setTransmitFocus(focus); }
void OperatingPositionRadioSink::changeTransmitFocusToRun() { m_position.setTransmitFocus(0); }
void OperatingPositionRadioSink::changeTransmitFocusToPounce() { m_position.setTransmitFocus(1); }

void OperatingPositionRadioSink::toggleQsoEntryFocus()
{
    m_position.setKeyboardFocus(m_position.keyboardFocus() == 0 ? 1 : 0);
    m_position.log().window().select();
}

QString OperatingPositionRadioSink::nextStackedCall() const
{
    const QsoEntryController* line = m_position.entryControllerWithKeyboardFocus();
    return line ? line->nextStackedCall() : QString();
}

QString OperatingPositionRadioSink::hisCallToSend() const { return m_position.hisCall(); }

void OperatingPositionRadioSink::setEntryStatus(const QString& text)
{
    if (QsoEntryController* line = m_position.entryControllerWithKeyboardFocus())
        line->setStatus(text, false);
}
