#include "app/wiring/LogRadioSink.h"

#include "entry/EntryServices.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "platform/NotificationCenter.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"

LogRadioSink::LogRadioSink(std::function<OperatingPosition*()> currentPosition, QObject* parent)
    : QObject(parent), m_currentPosition(std::move(currentPosition))
{
    // The mode change reaches the position as the hub's notification.
    NotificationCenter::defaultCenter().addObserver(
        this, RadioController::kModeNotification, [this](const Notification& n) {
            if (OperatingPosition* position = p_position())
                position->radioModeDidChange(n.userInfo.value(QStringLiteral("RadioMode")).toInt(),
                                        n.userInfo.value(QStringLiteral("WhichRadio")).toInt());
        });
}

LogRadioSink::~LogRadioSink()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void LogRadioSink::installIntoProgram()
{
    static LogRadioSink* sink = nullptr;
    if (!sink)
        sink = new LogRadioSink([] { return LogDocumentController::shared().currentPosition(); });
    RadioController* hub = RadioController::sharedInstance();
    RadioHubLinks links = hub->links();
    links.log = sink;
    hub->setLinks(links);
    // The entry lines keep the radios the entry wiring gave them: the whole hub, commands
    // included (a typed frequency or band tunes the transmitting radio).
}

bool LogRadioSink::hasLog() const
{
    return p_position() != nullptr;
}

void LogRadioSink::radioMainReceiveFrequencyDidChange(quint64 hz, int radio)
{
    if (OperatingPosition* position = p_position())
        position->radioMainReceiveFrequencyDidChange(hz, radio);
}

void LogRadioSink::radioSubReceiveFrequencyDidChange(quint64 hz, int radio)
{
    if (OperatingPosition* position = p_position())
        position->radioSubReceiveFrequencyDidChange(hz, radio);
}

void LogRadioSink::radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio)
{
    if (OperatingPosition* position = p_position())
        position->radioTransmitFrequencyDidChange(hz, oldBand, newBand, radio);
}

void LogRadioSink::updateTransmitFrequencyOffset(int line)
{
    if (OperatingPosition* position = p_position())
        if (QsoEntryController* c =
                line == 0 ? position->entryControllerForRun() : position->entryControllerForPounce())
            c->updateTransmitFrequencyOffset();
}

int LogRadioSink::keyboardFocus() const
{
    const OperatingPosition* position = p_position();
    return position ? int(position->keyboardFocus()) : 0;
}

int LogRadioSink::transmitFocus() const
{
    const OperatingPosition* position = p_position();
    return position ? int(position->transmitFocus()) : 0;
}

void LogRadioSink::setTransmitFocus(int focus)
{
    if (OperatingPosition* position = p_position())
        position->setTransmitFocus(focus);
}

void LogRadioSink::changeTransmitFocusToRun()
{
    setTransmitFocus(0);
}

void LogRadioSink::changeTransmitFocusToPounce()
{
    setTransmitFocus(1);
}

void LogRadioSink::toggleQsoEntryFocus()
{
    OperatingPosition* position = p_position();
    if (!position)
        return;
    position->keyboardFocus() == 0 ? position->changeKeyboardFocusToPounce() : position->changeKeyboardFocusToRun();
    position->log().window().select();
}

QString LogRadioSink::nextStackedCall() const
{
    const OperatingPosition* position = p_position();
    const QsoEntryController* line = position ? position->entryControllerWithKeyboardFocus() : nullptr;
    return line ? line->nextStackedCall() : QString();
}

QString LogRadioSink::hisCallToSend() const
{
    const OperatingPosition* position = p_position();
    return position ? position->hisCall() : QString();
}

void LogRadioSink::setEntryStatus(const QString& text)
{
    if (OperatingPosition* position = p_position())
        if (QsoEntryController* line = position->entryControllerWithKeyboardFocus())
            line->setStatus(text, false);
}
