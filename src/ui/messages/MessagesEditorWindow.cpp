/*
 * Builds one scrollable tab per page of the controller and one row per record number, with the
 * line edits kept in two hashes by that number. Typing goes straight to the controller through
 * textEdited, and contentsChanged() comes back to p_reload(), which refreshes the texts and
 * enables or disables the fields. The constructor fills the fields before it measures the pages,
 * because the label widths depend on the texts. Closing the window calls the controller's
 * willClose().
 */
#include "ui/messages/MessagesEditorWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "messages/Morse.h"
#include "ui/messages/MessagesEditorPanelController.h"

namespace {

// Brings the three number ranges down to one: 201 and 101 both become 1 and give "F1", while 194
// and 94 become -6 and pick the first name, and 199 and 99 become -1 and pick the last. The
// reduced number must be at least 1 or lie between -6 and -1, since it indexes the six names
// directly.
QString numberTitle(qint64 n)
{
    // Voice records are numbered from 194, data records from 94.
    const qint64 plain = n >= 194 ? n - 200 : (n >= 94 ? n - 100 : n);
    if (plain >= 1)
        return QStringLiteral("F%1").arg(plain);
    static const char* const magic[] = {"Run no call", "Run exchange", "Run finish",
                                        "Pounce call", "Pounce exchange", "Pounce finish"};
    return QString::fromLatin1(magic[plain + 6]);
}

// The width a line edit needs to show its whole text.
int fittingWidth(const QLineEdit* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QMargins margins = field->textMargins();
    // Adds 8 pixels of slack to the text and its margins; the style then adds its own frame when
    // it turns this content size into a widget size.
    const int text = field->fontMetrics().horizontalAdvance(field->text()) + margins.left() + margins.right() + 8;
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, field->fontMetrics().height()), field).width();
}

} // namespace

MessagesEditorWindow::MessagesEditorWindow(MessagesEditorPanelController* controller)
    : QWidget(nullptr), m_controller(controller)
{
    setObjectName(controller->windowNibName());
    // Any window name other than "DataMessagesEditor" gets the CW title.
    setWindowTitle(controller->windowNibName() == u"DataMessagesEditor" ? tr("Data Messages") : tr("CW Messages"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    for (const MessagesEditorPanelController::Page& page : controller->pages()) {
        auto* inner = new QWidget;
        auto* grid = new QGridLayout(inner);
        int row = 0;
        for (qint64 n : page.numbers) {
            grid->addWidget(new QLabel(numberTitle(n), inner), row, 0);
            int column = 1;
            // Records below 1 have no label field even on a page with labels. Their column 1 stays
            // empty, and the increment below still puts the message text in column 2, so the texts
            // line up.
            if (page.withLabels && n >= 1) {
                auto* label = new QLineEdit(inner);
                label->setObjectName(QStringLiteral("label%1").arg(n));
                // textEdited fires for the operator's typing but not for setText(), so a reload
                // does not write its texts back to the log.
                connect(label, &QLineEdit::textEdited, controller,
                        [controller, n](const QString& text) { controller->setLabel(n, text); });
                m_labels.insert(n, label);
                grid->addWidget(label, row, column);
            }
            ++column;
            auto* field = new QLineEdit(inner);
            field->setObjectName(QStringLiteral("message%1").arg(n));
            field->setMinimumWidth(320);
            if (page.morse)
                field->setValidator(new MorseMessageFormatter(field));
            connect(field, &QLineEdit::textEdited, controller,
                    [controller, n](const QString& text) { controller->setContent(n, text); });
            m_contents.insert(n, field);
            grid->addWidget(field, row, column);
            ++row;
        }
        auto* scroll = new QScrollArea(tabs);
        scroll->setWidget(inner);
        scroll->setWidgetResizable(true);
        tabs->addTab(scroll, page.title);
        m_pages.append(inner);
    }
    connect(controller, &MessagesEditorPanelController::contentsChanged, this, &MessagesEditorWindow::p_reload);
    p_reload();
    // Wide enough to show every page's labels and messages without scrolling sideways.
    int widest = 0;
    for (QWidget* page : std::as_const(m_pages))
        widest = std::max(widest, page->sizeHint().width());
    // Room around the page: the layout margins and tab frame on both sides, the width of a
    // vertical scroll bar and 16 spare pixels.
    const int chrome = 2 * layout->contentsMargins().left() + 2 * tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    resize(std::max(sizeHint().width(), widest + chrome), std::max(sizeHint().height(), 420));
}

void MessagesEditorWindow::p_reload()
{
    const bool hasLog = m_controller->log() != nullptr;
    for (auto it = m_contents.begin(); it != m_contents.end(); ++it) {
        // setText() moves the cursor to the end and clears the undo history, so a field that
        // already matches is left alone. This keeps the cursor in place when the reload follows
        // from typing in that same field. With no log open, content() is empty, so the fields are
        // cleared and then disabled.
        if (it.value()->text() != m_controller->content(it.key()))
            it.value()->setText(m_controller->content(it.key()));
        it.value()->setEnabled(hasLog);
    }
    // The label fields are as wide as the longest label, so none is cut.
    int labelWidth = 140;
    for (auto it = m_labels.begin(); it != m_labels.end(); ++it) {
        if (it.value()->text() != m_controller->label(it.key()))
            it.value()->setText(m_controller->label(it.key()));
        it.value()->setEnabled(hasLog);
        labelWidth = std::max(labelWidth, fittingWidth(it.value()));
    }
    // The width is applied after the loop because the widest label is known only then; 140 is the
    // least width used.
    for (QLineEdit* label : std::as_const(m_labels))
        label->setFixedWidth(labelWidth);
}

void MessagesEditorWindow::closeEvent(QCloseEvent* event)
{
    // No field needs to be collected before the save, as each edit was passed on while it was
    // typed.
    m_controller->willClose();
    QWidget::closeEvent(event);
}
