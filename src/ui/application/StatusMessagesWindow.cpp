/*
 * Displays log lines in a plain text view, one block per line. The view itself drops the oldest
 * blocks beyond the limit given at construction.
 */
#include "ui/application/StatusMessagesWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

StatusMessagesWindow::StatusMessagesWindow(int maximumLines, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Status Messages"));
    setObjectName(QStringLiteral("StatusMessagesTool"));
    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    // The text is only appended by code, so an undo history would cost memory for nothing.
    m_view->setUndoRedoEnabled(false);
    m_view->setMaximumBlockCount(maximumLines);
    // Long lines scroll sideways and are not wrapped.
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(640, 240);
}

void StatusMessagesWindow::setLines(const QStringList& lines)
{
    m_view->clear();
    for (const QString& l : lines)
        m_view->appendPlainText(l);
}

void StatusMessagesWindow::appendLine(const QString& line)
{
    m_view->appendPlainText(line);
    // appendPlainText keeps the view at the end when it was there.
}

QString StatusMessagesWindow::text() const
{
    return m_view->toPlainText();
}

int StatusMessagesWindow::lineCount() const
{
    // An empty document still has one block, so blockCount alone would answer 1. A line with a
    // break inside counts as two.
    return m_view->document()->isEmpty() ? 0 : m_view->document()->blockCount();
}
