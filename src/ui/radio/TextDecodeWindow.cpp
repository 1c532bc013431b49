/*
 * Shows the text runs of a DecodedTextPanel in a read-only view and passes typed lines, grabbed
 * selections and double-clicked words back to the panel. The panel holds the text; the view is a
 * copy that p_redraw rebuilds from the panel's runs on each textChanged. A typed line goes out
 * through sendText and stays in the field until the panel emits sendLineCleared. A small
 * controller builds the window and can show it with the send line focused.
 */
#include "ui/radio/TextDecodeWindow.h"

#include "radio/DecodedTextPanel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

class TextDecodeReceiveView : public QTextEdit {
public:
    TextDecodeReceiveView(DecodedTextPanel* panel, QWidget* parent) : QTextEdit(parent), m_panel(panel)
    {
        setReadOnly(true);
        setObjectName(QStringLiteral("receiveTextView"));
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // The base class has to run first, since its handling selects the word that is read next.
        QTextEdit::mouseDoubleClickEvent(e);
        QTextCursor c = textCursor();
        // If the base class selected nothing, the word is looked up from the pointer position
        // instead.
        if (!c.hasSelection()) {
            c = cursorForPosition(e->position().toPoint());
            c.select(QTextCursor::WordUnderCursor);
        }
        const QString word = c.selectedText().trimmed();
        if (!word.isEmpty())
            m_panel->doubleClickedWord(word);
        // The selection is dropped once the word is handed over; p_redraw would otherwise keep it
        // as the reader's own and stop following the end of the text.
        QTextCursor clear = textCursor();
        clear.clearSelection();
        setTextCursor(clear);
    }

private:
    DecodedTextPanel* m_panel;
};

TextDecodeWindow::TextDecodeWindow(DecodedTextPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
{
    setObjectName(QStringLiteral("TextDecodeWindow"));
    setWindowTitle(QStringLiteral("Decoded Text"));
    m_receive = new TextDecodeReceiveView(panel, this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(15);
    m_receive->setFont(mono);
    m_send = new QLineEdit(this);
    m_send->setObjectName(QStringLiteral("sendTextField"));
    m_send->setFont(mono);
    m_grab = new QPushButton(QStringLiteral("Grab"), this);
    m_grab->setObjectName(QStringLiteral("grabButton"));
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_send, 1);
    row->addWidget(m_grab);
    row->addWidget(m_clear);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_receive, 1);
    layout->addLayout(row);

    connect(m_send, &QLineEdit::returnPressed, this, [this] { m_panel->sendText(m_send->text()); });
    connect(m_panel, &DecodedTextPanel::sendLineCleared, m_send, &QLineEdit::clear);
    connect(m_grab, &QPushButton::clicked, this, [this] {
        QString selection = m_receive->textCursor().selectedText();
        // selectedText() returns line breaks as paragraph separators (U+2029), so they become
        // newlines before the panel sees the text.
        selection.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        m_panel->grabSelectedWordIntoLog(selection);
        QTextCursor c = m_receive->textCursor();
        c.clearSelection();
        m_receive->setTextCursor(c);
    });
    connect(m_clear, &QPushButton::clicked, m_panel, &DecodedTextPanel::clearReceiveText);
    connect(m_panel, &DecodedTextPanel::textChanged, this, &TextDecodeWindow::p_redraw);
    // Draws the text the panel already held before this window was connected to it.
    p_redraw(0);
}

QTextEdit* TextDecodeWindow::receiveView() const
{
    return m_receive;
}

void TextDecodeWindow::focusSendField()
{
    m_send->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the whole view. Saved positions move back by removedFromStart so that they stay on the
// same characters: with 100 removed, 120 becomes 20, and 40 stops at 0.
void TextDecodeWindow::p_redraw(qsizetype removedFromStart)
{
    // Keep the reader's selection where it is; without one, follow the end.
    const QTextCursor old = m_receive->textCursor();
    // Selection and scroll value must be read before clear(), which discards both.
    const bool hadSelection = old.hasSelection();
    const int anchor = int(qMax<qsizetype>(0, old.anchor() - removedFromStart));
    const int position = int(qMax<qsizetype>(0, old.position() - removedFromStart));
    const int scroll = m_receive->verticalScrollBar()->value();

    m_receive->clear();
    QTextCursor c(m_receive->document());
    const QColor textColor = palette().color(QPalette::Text);
    for (const DecodedTextPanel::Run& run : m_panel->runs()) {
        QTextCharFormat f;
        f.setForeground(run.sent ? QColor(Qt::red) : textColor);
        c.insertText(run.text, f);
    }
    if (hadSelection) {
        QTextCursor keep(m_receive->document());
        // characterCount() includes the closing paragraph separator, so "abc" counts 4 and the
        // last valid position is 3.
        const int end = m_receive->document()->characterCount() - 1;
        keep.setPosition(qMin(anchor, end));
        // Setting the anchor first and then moving with KeepAnchor preserves the direction of the
        // selection.
        keep.setPosition(qMin(position, end), QTextCursor::KeepAnchor);
        m_receive->setTextCursor(keep);
        // After a removal the old scroll value would point at different lines, so the bar stays
        // where setTextCursor left it.
        m_receive->verticalScrollBar()->setValue(removedFromStart > 0 ? m_receive->verticalScrollBar()->value()
                                                                      : scroll);
    } else {
        m_receive->moveCursor(QTextCursor::End);
        m_receive->ensureCursorVisible();
        m_receive->verticalScrollBar()->setValue(m_receive->verticalScrollBar()->maximum());
    }
}

TextDecodePanelController::TextDecodePanelController(DecodedTextPanel* panel, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("TextDecodeWindow"), parent), m_panel(panel)
{
}

QWidget* TextDecodePanelController::makeWindow()
{
    return new TextDecodeWindow(m_panel);
}

void TextDecodePanelController::showWithSendFocus()
{
    showWindow();
    // The cast gives null when there is no such window, and the focus step is then skipped.
    if (auto* w = qobject_cast<TextDecodeWindow*>(window()))
        w->focusSendField();
}
