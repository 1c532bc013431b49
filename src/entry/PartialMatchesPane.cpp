/*
 * Draws the cells of a controller's pane into a read-only text view, one character at a time. The
 * constructor draws the pane as it stands and then follows the controller's change signal; each
 * drawing replaces the whole text.
 */
#include "entry/PartialMatchesPane.h"

#include <QTextCursor>

#include "entry/PartialCheckController.h"

PartialMatchesPane::PartialMatchesPane(PartialCheckController* controller, int radio, QWidget* parent)
    : QTextEdit(parent), m_controller(controller), m_radio(radio)
{
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setObjectName(radio == 1 ? QStringLiteral("pouncePartialCallMatchesTextView")
                             : QStringLiteral("runPartialCallMatchesTextView"));
    if (controller) {
        // The signal reaches the panes of both lines, so the number it carries is compared with
        // this pane's own before redrawing.
        connect(controller, &PartialCheckController::paneChanged, this, [this](int r) {
            if (r == m_radio && m_controller)
                showContent(m_controller->pane(m_radio));
        });
        // The signal tells of later changes only; content delivered before this pane existed has
        // to be fetched here.
        showContent(controller->pane(radio));
    }
}

void PartialMatchesPane::showContent(const PartialPaneContent& content)
{
    clear();
    QTextCursor cursor(document());
    for (const PartialPaneCell& cell : content.cells) {
        for (qsizetype i = 0; i < cell.text.size(); ++i) {
            QTextCharFormat format;
            format.setFont(cell.font);
            if (cell.color.isValid())
                format.setForeground(cell.color);
            // Bit i of a mask belongs to character i, so a mask of 5 (binary 101) marks the first
            // and third characters. This is why text goes in character by character.
            if (cell.background.isValid() && (cell.backgroundMask >> i) & 1)
                format.setBackground(cell.background);
            if ((cell.underlineMask >> i) & 1) {
                format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
                format.setUnderlineColor(cell.underlineColor);
                format.setFontWeight(QFont::Bold);
            }
            cursor.insertText(QString(cell.text.at(i)), format);
        }
        if (cell.lineFeedAfter)
            cursor.insertText(QStringLiteral("\n"));
    }
}
