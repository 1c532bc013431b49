/*
 * Shows a fixed welcome text above a Close button. The window reads and changes no settings; it
 * only tells the operator which menus to go to.
 */
#include "ui/application/GettingStartedWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GettingStartedWindow::GettingStartedWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GettingStartedWindow"));
    setWindowTitle(tr("Getting Started with QuorvelLogger"));
    auto* text = new QLabel(this);
    text->setWordWrap(true);
    // The text holds HTML tags for the heading and the numbered list, so the format is set
    // explicitly rather than left to detection.
    text->setTextFormat(Qt::RichText);
    text->setText(tr("<h3>Welcome to QuorvelLogger</h3>"
                     "<ol>"
                     "<li>Enter your station call and details in the preferences (Edit menu).</li>"
                     "<li>Create a new log for the contest you are going to operate, or open an existing "
                     "log (File menu).</li>"
                     "<li>Set up your radios, keyer and other station devices from their windows.</li>"
                     "</ol>"
                     "<p>What the program did and found is written to the status-message window "
                     "(Window menu).</p>"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so a click on it arrives as rejected and not as
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(480, 260);
}
