#include "app/wiring/LogRadioSink.h"

#include "entry/EntryServices.h"
#include "entry/OperatingPosition.h"
#include "entry/OperatingPositionRadioSink.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/LogDocumentController.h"
#include "platform/NotificationCenter.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"

#include <QPointer>

LogRadioSink::LogRadioSink(std::function<Log*()> currentLog, QObject* parent)
    : QObject(parent), m_currentLog(std::move(currentLog))
{
    // The mode change reaches the log as the hub's notification.
    NotificationCenter::defaultCenter().addObserver(
        this, RadioController::kModeNotification, [this](const Notification& n) {
            if (Log* log = p_log())
                log->radioModeDidChange(n.userInfo.value(QStringLiteral("RadioMode")).toInt(),
                                        n.userInfo.value(QStringLiteral("WhichRadio")).toInt());
        });
}

LogRadioSink::~LogRadioSink()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

namespace {
// Makes the sink of the log's operating position the hub's (none without a log).
void installSinkOf(Log* log)
{
    RadioController* hub = RadioController::sharedInstance();
    RadioHubLinks links = hub->links();
    auto* position = log ? dynamic_cast<OperatingPosition*>(&log->operatingPosition()) : nullptr;
    OperatingPositionRadioSink* sink = position ? &position->radioSink() : nullptr;
    static QPointer<OperatingPositionRadioSink> installed;
    if (installed && installed != sink)
        installed->setInstalled(false);
    installed = sink;
    links.log = sink;
    hub->setLinks(links);
    if (sink)
        sink->setInstalled(true);
}
} // namespace

void LogRadioSink::installIntoProgram()
{
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(&LogDocumentController::shared(), &LogDocumentController::currentLogChanged,
                         &LogDocumentController::shared(), &installSinkOf);
    }
    installSinkOf(LogDocumentController::shared().currentLog());
    // The entry lines keep the radios the entry wiring gave them: the whole hub, commands
    // included (a typed frequency or band tunes the transmitting radio).
}

bool LogRadioSink::hasLog() const
{
    return p_log() != nullptr;
}

void LogRadioSink::radioMainReceiveFrequencyDidChange(quint64 hz, int radio)
{
    if (Log* log = p_log())
        log->radioMainReceiveFrequencyDidChange(hz, radio);
}

void LogRadioSink::radioSubReceiveFrequencyDidChange(quint64 hz, int radio)
{
    if (Log* log = p_log())
        log->radioSubReceiveFrequencyDidChange(hz, radio);
}

void LogRadioSink::radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio)
{
    if (Log* log = p_log())
        log->radioTransmitFrequencyDidChange(hz, oldBand, newBand, radio);
}

void LogRadioSink::updateTransmitFrequencyOffset(int line)
{
    if (Log* log = p_log())
        if (QsoEntryController* c =
                line == 0 ? log->entryControllerForRun() : log->entryControllerForPounce())
            c->updateTransmitFrequencyOffset();
}

int LogRadioSink::keyboardFocus() const
{
    const Log* log = p_log();
    return log ? int(log->keyboardFocus()) : 0;
}

int LogRadioSink::transmitFocus() const
{
    const Log* log = p_log();
    return log ? int(log->transmitFocus()) : 0;
}

void LogRadioSink::setTransmitFocus(int focus)
{
    if (Log* log = p_log())
        log->setTransmitFocus(focus);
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
    Log* log = p_log();
    if (!log)
        return;
    log->keyboardFocus() == 0 ? log->changeKeyboardFocusToPounce() : log->changeKeyboardFocusToRun();
    log->window().select();
}

QString LogRadioSink::nextStackedCall() const
{
    const Log* log = p_log();
    const QsoEntryController* line = log ? log->entryControllerWithKeyboardFocus() : nullptr;
    return line ? line->nextStackedCall() : QString();
}

QString LogRadioSink::hisCallToSend() const
{
    const Log* log = p_log();
    return log ? log->hisCall() : QString();
}

void LogRadioSink::setEntryStatus(const QString& text)
{
    if (Log* log = p_log())
        if (QsoEntryController* line = log->entryControllerWithKeyboardFocus())
            line->setStatus(text, false);
}
