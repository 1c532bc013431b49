/*
 * Builds the two-part cluster window and keeps its widgets in step with the client, which holds
 * the real state. Typing, the checkbox and the button pass changes to the client; the client's
 * signals lead back to the p_update methods, which read its state afresh and write it to the
 * widgets. The event filter adds what the plain widget signals lack: the modifier keys of a click
 * and the special handling of Return. The outgoing text travels both ways, so a flag and a
 * comparison keep an update from echoing.
 */
#include "ui/net/DXClusterWindowController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "entry/TextAdornments.h"
#include "net/DXClusterController.h"
#include "platform/ModifierKeys.h"
#include "platform/UserDefaults.h"

namespace {
const QString kSplitterKey = QStringLiteral("DXClusterWindowSplitterView");
} // namespace

// The client is not owned and may be null. The widgets are made in makeWindow, so the accessors
// return null until then.
DXClusterWindowController::DXClusterWindowController(DXClusterController* client, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("DXClusterWindow"), parent), m_client(client)
{
}

QWidget* DXClusterWindowController::makeWindow()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("DXClusterWindow"));
    auto* layout = new QVBoxLayout(w);
    auto* row = new QHBoxLayout;
    m_button = new QPushButton(w);
    m_button->setObjectName(QStringLiteral("connectButton"));
    m_spots = new QLabel(w);
    m_spots->setObjectName(QStringLiteral("spotCount"));
    m_showSpots = new QCheckBox(tr("Show spots"), w);
    m_showSpots->setObjectName(QStringLiteral("showSpotMessages"));
    row->addWidget(m_button);
    row->addWidget(m_spots);
    row->addStretch();
    row->addWidget(m_showSpots);
    layout->addLayout(row);

    auto* split = new QSplitter(Qt::Vertical, w);
    split->setObjectName(QStringLiteral("DXClusterWindowSplitterView"));
    const QFont font = TextAdornments::sharedTextAdornments().monoRegularFont();
    m_from = new QPlainTextEdit(split);
    m_from->setObjectName(QStringLiteral("messagesFromDXCluster"));
    m_from->setReadOnly(true);
    m_from->setPlaceholderText(QStringLiteral("Messages from DX cluster appear here"));
    m_from->setFont(font);
    m_to = new QPlainTextEdit(split);
    m_to->setObjectName(QStringLiteral("messagesToDXCluster"));
    m_to->setPlaceholderText(QStringLiteral("Message to DX cluster appear here"));
    m_to->setFont(font);
    m_to->installEventFilter(this);
    split->addWidget(m_from);
    split->addWidget(m_to);
    // Spare height is shared 3 to 1 between the received and the outgoing text. The indexes follow
    // the addWidget order above.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    // The division between the two texts is kept across launches, as the window's frame is.
    const QByteArray division = UserDefaults::standard().value(kSplitterKey).toByteArray();
    if (!division.isEmpty())
        split->restoreState(division);
    // Saved at each move of the handle, so nothing has to be written when the window closes.
    connect(split, &QSplitter::splitterMoved, split,
            [split] { UserDefaults::standard().setValue(kSplitterKey, split->saveState()); });
    w->resize(640, 420);
    // Must be set before the p_update calls at the end, which return at once while it is null.
    m_window = w;

    if (m_client) {
        m_button->installEventFilter(this);
        // The keys are copied and reset before the client is called, so the modifiers of one click
        // cannot leak into the next. With the client as context, the connection ends when the
        // client is destroyed.
        connect(m_button, &QPushButton::clicked, m_client, [this] {
            const unsigned keys = m_clickModifiers;
            m_clickModifiers = ModifierKeys::None;
            if (m_client)
                m_client->changeClusterConnection(keys);
        });
        connect(m_showSpots, &QCheckBox::toggled, m_client, [this](bool on) {
            if (m_client)
                m_client->setShowSpotMessages(on);
        });
        // setPlainText in p_updateOutgoing emits textChanged as well; the flag keeps that from
        // reaching the client as if it had been typed.
        connect(m_to, &QPlainTextEdit::textChanged, m_client, [this] {
            if (m_client && !m_settingOutgoing)
                m_client->setMessagesToDXCluster(m_to->toPlainText());
        });
        // Here the window is the context, so a client that outlives it does not call into deleted
        // widgets.
        connect(m_client, &DXClusterController::stateChanged, w, [this] { p_updateState(); });
        connect(m_client, &DXClusterController::transcriptChanged, w, [this] { p_updateTranscript(); });
        connect(m_client, &DXClusterController::outgoingTextChanged, w, [this] { p_updateOutgoing(); });
        // The box starts unchecked, so a client value of true emits toggled and hands the same
        // true back to the client; false emits nothing.
        m_showSpots->setChecked(m_client->showSpotMessages());
    }
    // The signals report later changes only, so the first contents are fetched here. Without a
    // client these calls do nothing and the button stays without a title.
    p_updateState();
    p_updateTranscript();
    p_updateOutgoing();
    return w;
}

void DXClusterWindowController::p_updateState()
{
    // m_window turns null when the widget is destroyed, but the plain pointers to its children do
    // not, so this test protects their use too.
    if (!m_window || !m_client)
        return;
    m_window->setWindowTitle(m_client->windowTitle());
    m_button->setText(m_client->connectButtonTitle());
    m_spots->setText(tr("Spots: %1").arg(m_client->spotCount()));
}

void DXClusterWindowController::p_updateTranscript()
{
    if (!m_window || !m_client)
        return;
    const QString& text = m_client->messagesFromDXCluster();
    const QString shown = m_from->toPlainText();
    // If the client's text merely continues what is shown, only the tail is inserted: with "ab"
    // shown and "abcd" held, "cd" is added. A text that was shortened, replaced or emptied fails
    // the test and is set whole.
    if (text.startsWith(shown) && !shown.isEmpty()) {
        QTextCursor end(m_from->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(shown.size()));
    } else {
        m_from->setPlainText(text);
    }
    m_from->verticalScrollBar()->setValue(m_from->verticalScrollBar()->maximum());
}

void DXClusterWindowController::p_updateOutgoing()
{
    if (!m_window || !m_client)
        return;
    // Text typed by the operator is already equal when the client announces it. Setting it again
    // would throw the caret out of its place and clear the undo history.
    if (m_to->toPlainText() == m_client->messagesToDXCluster())
        return;
    m_settingOutgoing = true;
    m_to->setPlainText(m_client->messagesToDXCluster());
    m_to->moveCursor(QTextCursor::End);
    m_settingOutgoing = false;
}

// The filter sees the mouse release before the button does, so the keys are stored by the time
// clicked is emitted. A release outside the button stores keys without a click, and the reset on
// key events keeps those from counting for a later keyboard click.
bool DXClusterWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The keys held as the button is released with the mouse; a click by keyboard has none.
    if (watched == m_button && event->type() == QEvent::MouseButtonRelease)
        m_clickModifiers = ModifierKeys::fromQt(static_cast<QMouseEvent*>(event)->modifiers());
    else if (watched == m_button && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        m_clickModifiers = ModifierKeys::None;
    if (watched == m_to && event->type() == QEvent::KeyPress && m_client) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return with Shift, Ctrl or Alt falls through to the editor. The keypad's Enter carries a
        // keypad modifier, which is not in this mask, so it counts as a plain Return.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            // The client gets the whole text and the caret's offset in it, and its answer decides
            // whether the editor still sees the key: true from the client means false from the
            // filter, and the editor inserts the line break.
            const bool insert = m_client->returnPressedInOutgoingText(m_to->toPlainText(), m_to->textCursor().position());
            return !insert; // at the end the line feed goes in, elsewhere nothing is inserted
        }
    }
    return AuxiliaryWindowController::eventFilter(watched, event);
}
