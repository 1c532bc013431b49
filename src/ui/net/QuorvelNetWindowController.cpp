/*
 * Builds the station network window and ties it to a controller that holds the peers, the chat
 * lines and the merge state. The table reads the controller's model directly, and the selected
 * row, button clicks and typed messages go to the controller as calls. Changes come back through
 * signals that set the button title, show or hide the progress bar, or have the chat text rebuilt
 * from the controller's list.
 */
#include "ui/net/QuorvelNetWindowController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "entry/TextAdornments.h"
#include "net/QuorvelNetController.h"

// The controller is held by a weak pointer and may be null; makeWindow then still builds the
// widgets but connects none of them.
QuorvelNetWindowController::QuorvelNetWindowController(QuorvelNetController* controller, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("QuorvelNetWindow"), parent), m_controller(controller)
{
}

QWidget* QuorvelNetWindowController::makeWindow()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("QuorvelNetWindow"));
    if (m_controller)
        w->setWindowTitle(m_controller->stationName());
    auto* layout = new QVBoxLayout(w);
    auto* row = new QHBoxLayout;
    m_toggle = new QPushButton(w);
    m_toggle->setObjectName(QStringLiteral("activeToggleButton"));
    m_merge = new QPushButton(tr("Merge Logs"), w);
    m_merge->setObjectName(QStringLiteral("mergeLogsButton"));
    m_progress = new QProgressBar(w);
    m_progress->setObjectName(QStringLiteral("progressIndicator"));
    m_progress->setRange(0, 0); // busy while a merge runs
    m_progress->setMaximumWidth(120);
    // Hidden until mergeRunningChanged reports true; the same signal hides it again with false.
    m_progress->hide();
    row->addWidget(m_toggle);
    row->addWidget(m_merge);
    row->addWidget(m_progress);
    row->addStretch();
    layout->addLayout(row);

    auto* split = new QSplitter(Qt::Vertical, w);
    m_table = new QTableView(split);
    m_table->setObjectName(QStringLiteral("peerInformationTableView"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto* chat = new QWidget(split);
    auto* chatLayout = new QVBoxLayout(chat);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    m_messages = new QTextEdit(chat);
    m_messages->setObjectName(QStringLiteral("messagesTextView"));
    m_messages->setReadOnly(true);
    m_entry = new QLineEdit(chat);
    m_entry->setObjectName(QStringLiteral("messageEntryField"));
    m_entry->setPlaceholderText(tr("Message to the other stations"));
    chatLayout->addWidget(m_messages);
    chatLayout->addWidget(m_entry);
    split->addWidget(m_table);
    split->addWidget(chat);
    layout->addWidget(split);
    w->resize(620, 420);

    if (m_controller) {
        // The plain pointer serves only while connecting. The lambdas run later and therefore test
        // the weak m_controller instead.
        QuorvelNetController* c = m_controller;
        // The model has to be set before selectionModel() is asked for, because setModel gives the
        // view a new selection model and a connection to an earlier one would stay silent.
        m_table->setModel(c->peerTable());
        connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, w,
                [this](const QModelIndex& current) {
                    // With no current row the index is invalid and the controller is told -1; the
                    // first peer is row 0.
                    if (m_controller)
                        m_controller->setSelectedRow(current.isValid() ? current.row() : -1);
                });
        // The signal connected next carries only later titles, so the present one is set by hand.
        m_toggle->setText(c->activeButtonTitle());
        connect(c, &QuorvelNetController::activeButtonTitleChanged, m_toggle, &QPushButton::setText);
        connect(m_toggle, &QPushButton::clicked, c, [this] {
            if (m_controller)
                m_controller->toggleNetworkStatus();
        });
        connect(m_merge, &QPushButton::clicked, c, [this] {
            if (m_controller)
                m_controller->mergeLogs();
        });
        connect(c, &QuorvelNetController::mergeRunningChanged, m_progress, &QWidget::setVisible);
        // The text is copied before the field is cleared, and the field is empty by the time the
        // controller acts. An empty line is passed on as well; what becomes of it is up to the
        // controller.
        connect(m_entry, &QLineEdit::returnPressed, c, [this] {
            const QString text = m_entry->text();
            m_entry->clear();
            if (m_controller)
                m_controller->sendGabMessage(text);
        });
        connect(c, &QuorvelNetController::messagesChanged, w, [this] { p_showMessages(); });
    }
    // Shows the chat lines that were there before the window was made. Without a controller it
    // returns at once.
    p_showMessages();
    return w;
}

// Rebuilds the whole chat text at each change instead of appending. That lets a line lose its
// highlight once a newer one follows, at a cost that grows with the number of lines.
void QuorvelNetWindowController::p_showMessages()
{
    if (!m_messages || !m_controller)
        return;
    const TextAdornments& adornments = TextAdornments::sharedTextAdornments();
    QTextCharFormat normal;
    normal.setFont(adornments.monoRegularFont());
    // Read from the palette at each rebuild, so the normal colour follows the widget's current
    // palette.
    normal.setForeground(m_messages->palette().text());
    // Copied after the font is set, so both formats differ in colour alone.
    QTextCharFormat highlighted = normal;
    highlighted.setForeground(adornments.buddyColor());
    m_messages->clear();
    QTextCursor cursor(m_messages->document());
    const QStringList lines = m_controller->gabLines();
    for (int i = 0; i < lines.size(); ++i) {
        // Only the final line can be highlighted: of three lines, index 2 may take the buddy
        // colour, while 0 and 1 are written in the normal format.
        const bool last = i == lines.size() - 1;
        // Plain text: what a peer sends is never read as markup.
        cursor.insertText(lines.at(i) + u'\n', last && m_controller->lastGabLineHighlighted() ? highlighted : normal);
    }
    // Clearing the document loses the scroll position, so the view is moved to the newest line,
    // even if the operator had scrolled up.
    m_messages->verticalScrollBar()->setValue(m_messages->verticalScrollBar()->maximum());
}
