/*
 * Gives the message editor window its pages and passes reads and edits through to the log that is
 * current at that moment. No log pointer is stored: log() asks LogDocumentController on each call,
 * and p_follow() moves the signal connections whenever the current log changes. Changes reach the
 * window through contentsChanged(), after which it reads its fields again.
 */
#include "ui/messages/MessagesEditorPanelController.h"

#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "ui/messages/MessagesEditorWindow.h"

namespace {

// Both ends are included: range(-6, -1) gives six numbers, and a from above to gives an empty
// list.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> list;
    for (qint64 n = from; n <= to; ++n)
        list.append(n);
    return list;
}

} // namespace

MessagesEditorPanelController::MessagesEditorPanelController(const QString& windowName, QList<Page> pages,
                                                             QObject* parent)
    : AuxiliaryWindowController(windowName, parent), m_pages(std::move(pages))
{
    connect(&LogDocumentController::shared(), &LogDocumentController::currentLogChanged, this,
            [this](Log* log) { p_follow(log); });
    // The signal reports later changes only, so a log that is already open has to be followed by
    // hand.
    p_follow(LogDocumentController::shared().currentLog());
}

void MessagesEditorPanelController::p_follow(Log* log)
{
    // Drops the previous log's connections first, or edits in a log no longer shown would still
    // refresh the fields. On the first call both handles are empty and disconnect() does nothing.
    disconnect(m_logConnection);
    disconnect(m_closeConnection);
    if (log) {
        m_logConnection = connect(log, &Log::messageChanged, this, [this](qint64) { emit contentsChanged(); });
        // Closing the log announces no new current log: its end empties the fields.
        m_closeConnection = connect(log, &QObject::destroyed, this, [this] { emit contentsChanged(); });
    }
    emit contentsChanged();
}

Log* MessagesEditorPanelController::log() const
{
    return LogDocumentController::shared().currentLog();
}

QString MessagesEditorPanelController::content(qint64 number) const
{
    Log* l = log();
    return l ? l->messageContent(number) : QString();
}

QString MessagesEditorPanelController::label(qint64 number) const
{
    Log* l = log();
    return l ? l->messageLabel(number) : QString();
}

bool MessagesEditorPanelController::setContent(qint64 number, const QString& text)
{
    Log* l = log();
    // Unchanged text is not written again, so false can also mean that there was nothing to
    // change.
    return l && l->messageContent(number) != text ? l->setMessageContent(number, text) : false;
}

bool MessagesEditorPanelController::setLabel(qint64 number, const QString& text)
{
    Log* l = log();
    return l && l->messageLabel(number) != text ? l->setMessageLabel(number, text) : false;
}

void MessagesEditorPanelController::willClose()
{
    if (Log* l = log())
        l->saveDocument();
}

QWidget* MessagesEditorPanelController::makeWindow()
{
    return new MessagesEditorWindow(this);
}

// The order of the numbers is the order of the rows: F1 to F16 first, then the six records from -6
// to -1, which makes 22 rows a page.
MorseMessagesEditorPanelController::MorseMessagesEditorPanelController(QObject* parent)
    : MessagesEditorPanelController(QStringLiteral("MorseMessagesEditor"),
                                    {{tr("CW"), range(1, 16) + range(-6, -1), true, true},
                                     {tr("Voice"), range(201, 216) + range(194, 199), false, false}},
                                    parent)
{
}

DataMessagesEditorPanelController::DataMessagesEditorPanelController(QObject* parent)
    : MessagesEditorPanelController(QStringLiteral("DataMessagesEditor"),
                                    {{tr("Data"), range(101, 116) + range(94, 99), false, false}}, parent)
{
}
