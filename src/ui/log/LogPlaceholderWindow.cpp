/*
 * Shows a log's entry lines above two labels, which p_refresh rewrites from the live objects
 * whenever the log's QSOs or score change. The position must not be null, because the constructor
 * reaches the log through it.
 */
#include "ui/log/LogPlaceholderWindow.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "log/Score.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "entry/QsoEntryController.h"
#include "entry/OperatingPosition.h"
#include "log/Log.h"

LogPlaceholderWindow::LogPlaceholderWindow(OperatingPosition* position)
    : m_position(position), m_log(&position->log())
{
    Log* log = m_log;
    // Closing only hides the window, so the object and its entry lines remain.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QFileInfo(log->filePath()).fileName());
    auto* layout = new QVBoxLayout(this);
    // The run and pounce lines: an Enter in a field logs the line through its own key command.
    m_lines = new EntryLinesPane(position, this);
    m_call = m_lines->runLine()->field(0);
    m_status = new QLabel(this);
    m_count = new QLabel(this);
    layout->addWidget(m_lines);
    layout->addWidget(m_status);
    layout->addWidget(m_count);
    connect(log, &Log::qsosChanged, this, &LogPlaceholderWindow::p_refresh);
    connect(log->score(), &Score::updated, this, &LogPlaceholderWindow::p_refresh);
    // The signals report later changes only, so the labels need this first fill.
    p_refresh();
    show();
}

void LogPlaceholderWindow::p_refresh()
{
    // Both are QPointers and become null when their object is destroyed, so a late signal does
    // nothing.
    if (!m_log || !m_position)
        return;
    m_status->setText(m_position->entryControllerForRun()->statusText());
    m_count->setText(tr("%1 QSOs, next serial %2  %3")
                         .arg(m_log->qsoCount())
                         .arg(m_log->summary().nextSerialNumber)
                         .arg(m_log->score()->informationString()));
}
