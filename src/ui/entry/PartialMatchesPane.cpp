/*
 * Shows coloured match cells in a read-only text box of fixed height. Both constructors prepare
 * the box with p_setUp, then connect to the controller's change signal and at once show the
 * content it already has; one follows a single entry line, the other a radio number. Each matching
 * signal leads to showContent, which rebuilds the whole text from the cells.
 */
#include "ui/entry/PartialMatchesPane.h"

#include <QFontMetrics>
#include <QTextCursor>

#include "entry/PartialCheckController.h"
#include "entry/QsoEntryController.h"
#include "entry/TextAdornments.h"

#include <algorithm>

// Without a controller or a line the pane stays empty. The radio number only serves to name the
// widget here; the content is chosen by the line.
PartialMatchesPane::PartialMatchesPane(PartialCheckController* controller, QsoEntryController* line,
                                       QWidget* parent)
    : QTextEdit(parent), m_controller(controller), m_line(line), m_radio(line && line->radio() == 1 ? 1 : 0)
{
    p_setUp();
    if (controller && line) {
        connect(controller, &PartialCheckController::linePaneChanged, this, [this](QsoEntryController* l) {
            if (l == m_line && m_controller)
                showContent(m_controller->paneForLine(l));
        });
        showContent(controller->paneForLine(line));
    }
}

PartialMatchesPane::PartialMatchesPane(PartialCheckController* controller, int radio, QWidget* parent)
    : QTextEdit(parent), m_controller(controller), m_radio(radio == 1 ? 1 : 0)
{
    p_setUp();
    if (controller) {
        connect(controller, &PartialCheckController::paneChanged, this, [this](int r) {
            if (r == m_radio && m_controller)
                showContent(m_controller->pane(m_radio));
        });
        showContent(controller->pane(m_radio));
    }
}

void PartialMatchesPane::p_setUp()
{
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    // Keeps clicks and Tab from taking the keyboard away from the entry fields.
    setFocusPolicy(Qt::NoFocus);
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setObjectName(m_radio == 1 ? QStringLiteral("pouncePartialCallMatchesTextView")
                               : QStringLiteral("runPartialCallMatchesTextView"));
    // Four lines of matches, whatever they hold, so the lines below never jump.
    const TextAdornments& looks = TextAdornments::sharedTextAdornments();
    int spacing = QFontMetrics(font()).lineSpacing();
    for (const QFont& f : {looks.qsoEntryFont(), looks.monoLargeFont()})
        spacing = std::max(spacing, QFontMetrics(f).lineSpacing());
    // The tallest of the three fonts sets the line height: a spacing of 20 and a document margin
    // of 4 give 4 * 20 + 2 * 4 + 4 = 92 pixels.
    setFixedHeight(4 * spacing + 2 * int(document()->documentMargin()) + 4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PartialMatchesPane::showContent(const PartialPaneContent& content)
{
    clear();
    QTextCursor cursor(document());
    for (const PartialPaneCell& cell : content.cells) {
        // Goes character by character because bit i of a mask belongs to character i: an
        // underlineMask of 5 (binary 101) underlines and bolds characters 0 and 2.
        for (qsizetype i = 0; i < cell.text.size(); ++i) {
            QTextCharFormat format;
            format.setFont(cell.font);
            if (cell.color.isValid())
                format.setForeground(cell.color);
            if (cell.background.isValid() && (cell.backgroundMask >> i) & 1)
                format.setBackground(cell.background);
            if ((cell.underlineMask >> i) & 1) {
                format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
                format.setUnderlineColor(cell.underlineColor);
                // Must come after setFont, which would otherwise replace the weight with the cell
                // font's own.
                format.setFontWeight(QFont::Bold);
            }
            cursor.insertText(QString(cell.text.at(i)), format);
        }
        if (cell.lineFeedAfter)
            cursor.insertText(QStringLiteral("\n"));
    }
}
