/*
 * Shows the controller's series and QTC models in two tables, with send buttons, command buttons
 * and a status line. Keys typed in a cell editor pass through the delegate to editorKey(), which
 * stores the text, lets the controller act on Tab, closes the editor and opens the cell the
 * controller asked for. Controller signals come back through p_followButtons(),
 * p_followSelection() and p_edit(). Three members describe the open editor (m_editor, m_editIndex,
 * m_editTag), m_following stops selection echoes, and m_inKey holds back edit requests while a key
 * is being handled.
 */
#include "ui/messages/QtcSeriesWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "messages/QtcSeriesWindowController.h"

namespace {

// Gives the keys that drive the exchange to the window before the view sees them.
class QtcCellDelegate : public QStyledItemDelegate {
public:
    QtcCellDelegate(QtcSeriesWindow* window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setObjectName(QStringLiteral("QtcCellEditor"));
        // Runs for editors opened by a double click or the edit key as well as by p_edit(), so the
        // window knows the open editor however it was started.
        m_window->editorCreated(editor, index);
        return editor;
    }
    // Stored by the window when a key ends the editing; focus loss stores it here.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            model->setData(index, line->text(), Qt::EditRole);
    }

protected:
    // The view installs the delegate as event filter on its editors, so these keys arrive here
    // first. Returning true swallows the key; if editorKey() declines, the default delegate
    // handling takes over.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Space || k == Qt::Key_Return ||
                k == Qt::Key_Enter) {
                if (m_window->editorKey(qobject_cast<QWidget*>(object), k))
                    return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QtcSeriesWindow* m_window;
};

} // namespace

QtcSeriesWindow::QtcSeriesWindow(QtcSeriesWindowController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setWindowTitle(tr("QTC Series"));
    setObjectName(QStringLiteral("QtcSeriesWindow"));

    m_seriesTable = new QTableView(this);
    m_seriesTable->setObjectName(QStringLiteral("QtcSeriesTable"));
    m_seriesTable->setModel(controller->seriesModel());
    // The tag tells the controller which of its two tables a row and column belong to; editorKey()
    // and the closeEditor handler read it back from the view.
    m_seriesTable->setProperty("tag", QtcSeriesWindowController::kSeriesTableTag);
    m_qtcsTable = new QTableView(this);
    m_qtcsTable->setObjectName(QStringLiteral("QtcsTable"));
    m_qtcsTable->setModel(controller->qtcsModel());
    m_qtcsTable->setProperty("tag", QtcSeriesWindowController::kQtcTableTag);
    for (QTableView* t : {m_seriesTable, m_qtcsTable}) {
        // A view does not take ownership of its delegate, so the table is made its parent.
        t->setItemDelegate(new QtcCellDelegate(this, t));
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        t->verticalHeader()->hide();
        connect(t->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this, t](QWidget* editor) {
            // Ignores editors other than the recorded one, and a second close signal for the same
            // editor, because m_editor is null by then.
            if (editor != m_editor || !m_editIndex.isValid())
                return;
            const int tag = t->property("tag").toInt(), row = m_editIndex.row(), column = m_editIndex.column();
            // The record is cleared before the controller is told, since the controller may answer
            // with a request to edit another cell. Clearing it afterwards would wipe the new
            // editor's record. Row and column were copied above for the same reason.
            m_editor = nullptr;
            m_editIndex = QPersistentModelIndex();
            if (m_controller)
                m_controller->controlTextDidEndEditing(tag, row, column);
        });
    }
    m_qtcsTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    for (int i = 0; i < QtcSeriesWindowController::kButtonCount; ++i) {
        auto* b = new QPushButton(tr("Send"), this);
        // Object names count from 1 while tags and rows count from 0, so "SendQtcButton1" sends
        // row 0.
        b->setObjectName(QStringLiteral("SendQtcButton%1").arg(i + 1));
        b->setProperty("tag", i);
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (m_controller)
                m_controller->sendQtcForRow(i);
        });
        buttons->addWidget(b);
        m_sendButtons.append(b);
    }
    buttons->addStretch();

    // The action doubles as the button's object name, which commandButton() searches for, so the
    // strings must stay unique and in step with callers.
    struct Command {
        const char* action;
        const char* title;
        void (QtcSeriesWindowController::*fn)();
    };
    static const Command commands[] = {
        {"nextQtc", "Next QTC", &QtcSeriesWindowController::nextQtc},
        {"endQtcSeries", "End Series", &QtcSeriesWindowController::endQtcSeries},
        {"transmitMyCall", "My Call", &QtcSeriesWindowController::transmitMyCall},
        {"repeatSeriesAndCount", "Series/Count", &QtcSeriesWindowController::repeatSeriesAndCount},
        {"repeatQtc", "Repeat QTC", &QtcSeriesWindowController::repeatQtc},
        {"repeatCall", "Call", &QtcSeriesWindowController::repeatCall},
        {"repeatTime", "Time", &QtcSeriesWindowController::repeatTime},
        {"repeatSerial", "Serial", &QtcSeriesWindowController::repeatSerial},
        {"abandonQtc", "Abandon QTC", &QtcSeriesWindowController::abandonQtc},
        {"abandonQtcSeries", "Abandon Series", &QtcSeriesWindowController::abandonQtcSeries},
    };
    auto* commandRow = new QHBoxLayout;
    for (const Command& c : commands) {
        auto* b = new QPushButton(tr(c.title), this);
        b->setObjectName(QString::fromLatin1(c.action));
        // A click leaves the keyboard focus where it is, so using a command does not end the
        // editing of a cell through focus loss.
        b->setFocusPolicy(Qt::NoFocus);
        const auto fn = c.fn;
        connect(b, &QPushButton::clicked, this, [this, fn] {
            if (m_controller)
                (m_controller->*fn)();
        });
        commandRow->addWidget(b);
        m_commands.append(b);
    }

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("QtcStatus"));
    m_status->setText(controller->messageString());

    auto* qtcRow = new QHBoxLayout;
    qtcRow->addWidget(m_qtcsTable, 1);
    qtcRow->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_seriesTable, 1);
    layout->addLayout(qtcRow, 2);
    layout->addLayout(commandRow);
    layout->addWidget(m_status);
    resize(560, 520);

    connect(controller, &QtcSeriesWindowController::messageStringChanged, m_status, &QLabel::setText);
    connect(controller, &QtcSeriesWindowController::buttonsChanged, this, &QtcSeriesWindow::p_followButtons);
    connect(controller, &QtcSeriesWindowController::seriesSelectionChanged, this, &QtcSeriesWindow::p_followSelection);
    connect(controller, &QtcSeriesWindowController::qtcSelectionChanged, this, &QtcSeriesWindow::p_followSelection);
    connect(controller, &QtcSeriesWindowController::editRequested, this, &QtcSeriesWindow::p_edit);
    // Must come after setModel(), which gives the view a new selection model. The handler passes
    // on the operator's choice, with -1 for no row, and stays quiet while the window itself moves
    // the selection.
    connect(m_seriesTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_following && m_controller)
                    m_controller->selectSeries(current.isValid() ? current.row() : -1);
            });
    connect(controller->qtcsModel(), &QAbstractItemModel::modelReset, this, [this] {
        // The QTC view's selection model is kept; the rows changed under it.
        p_followSelection();
    });
    connect(m_qtcsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_following && m_controller)
                    m_controller->selectQtc(current.isValid() ? current.row() : -1);
            });
    // The signals report later changes only, so the controller's present state is fetched once
    // here.
    p_followButtons();
    p_followSelection();
}

// Compares the exact action name, such as "repeatCall", and returns null when no button carries
// it.
QPushButton* QtcSeriesWindow::commandButton(const QString& action) const
{
    for (QPushButton* b : m_commands)
        if (b->objectName() == action)
            return b;
    return nullptr;
}

QString QtcSeriesWindow::statusText() const
{
    return m_status->text();
}

// An unknown tag gives null, which p_edit() takes as nothing to open.
QTableView* QtcSeriesWindow::p_table(int tag) const
{
    return tag == QtcSeriesWindowController::kSeriesTableTag ? m_seriesTable
           : tag == QtcSeriesWindowController::kQtcTableTag  ? m_qtcsTable
                                                               : nullptr;
}

void QtcSeriesWindow::p_followButtons()
{
    if (!m_controller)
        return;
    for (int i = 0; i < m_sendButtons.size(); ++i) {
        m_sendButtons[i]->setEnabled(m_controller->isSendButtonEnabled(i));
        m_sendButtons[i]->setVisible(!m_controller->isSendButtonHidden(i));
    }
}

void QtcSeriesWindow::p_followSelection()
{
    if (!m_controller)
        return;
    // selectRow() fires currentRowChanged, which would send the row straight back to the
    // controller as if the operator had chosen it. The flag covers both tables, as both are set
    // here whichever selection changed.
    m_following = true;
    const int s = m_controller->selectedSeriesRow();
    // Rows count from 0 and a negative row means none. clearSelection() removes the highlight but
    // leaves the view's current index as it was.
    if (s >= 0)
        m_seriesTable->selectRow(s);
    else
        m_seriesTable->clearSelection();
    const int q = m_controller->selectedQtcRow();
    if (q >= 0)
        m_qtcsTable->selectRow(q);
    else
        m_qtcsTable->clearSelection();
    m_following = false;
}

// Takes the column before the row, while the model's index() takes the row first. A request that
// arrives during key handling is only noted, a later one replacing an earlier one, and editorKey()
// opens it afterwards.
void QtcSeriesWindow::p_edit(int tag, int column, int row)
{
    if (m_inKey) {
        // Opened once the key's editor has closed.
        m_pendingTag = tag;
        m_pendingColumn = column;
        m_pendingRow = row;
        return;
    }
    QTableView* table = p_table(tag);
    if (!table)
        return;
    const QModelIndex index = table->model()->index(row, column);
    if (!index.isValid())
        return;
    // Closes an editor still open in either table through its own delegate, so the closeEditor
    // handler runs and the controller hears that the old cell ended before the new one opens.
    if (m_editor && m_editor->isVisible()) {
        QTableView* old = p_table(m_editTag);
        if (old)
            emit old->itemDelegate()->closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    }
    table->setFocus();
    // Making the cell current may change the row, and that must not be reported as a choice by the
    // operator.
    m_following = true;
    table->setCurrentIndex(index);
    m_following = false;
    // edit() creates the editor before it returns, and createEditor() records it through
    // editorCreated(), so m_editor is already the new field on the next line.
    table->edit(index);
    if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()))
        line->selectAll();
}

void QtcSeriesWindow::editorCreated(QWidget* editor, const QModelIndex& index)
{
    m_editor = editor;
    // Kept as a persistent index, so it follows the cell when rows are inserted or removed, and
    // turns invalid when the model is reset.
    m_editIndex = index;
    m_editTag = index.model() == m_seriesTable->model() ? QtcSeriesWindowController::kSeriesTableTag
                                                        : QtcSeriesWindowController::kQtcTableTag;
}

// True means the key is used up, false leaves it to the delegate. Text is stored first, then the
// controller gets its say, then the editor closes, and the next cell opens last.
bool QtcSeriesWindow::editorKey(QWidget* editor, int key)
{
    if (!m_controller || !editor)
        return false;
    QTableView* table = nullptr;
    // The editor is a child of the table's viewport, not of the table itself, so the owner is
    // found by ancestry.
    for (QTableView* t : {m_seriesTable, m_qtcsTable})
        if (t->isAncestorOf(editor))
            table = t;
    if (!table)
        return false;
    const int tag = table->property("tag").toInt();
    const QModelIndex index = table->currentIndex();
    m_editor = editor;
    m_editTag = tag;
    m_editIndex = index;
    auto* line = qobject_cast<QLineEdit*>(editor);
    QString text = line ? line->text() : QString();
    if (key == Qt::Key_Space) {
        // A blank is no part of a cell: it acts as Tab after this key's event.
        QPointer<QWidget> guard(editor);
        // The view may delete the editor before the timer fires; the guard then reads null and
        // nothing happens.
        QTimer::singleShot(0, this, [this, guard] {
            if (guard)
                editorKey(guard, Qt::Key_Tab);
        });
        return true;
    }
    QString why;
    // A refusal keeps the editor open only if the cell is editable. For a read-only cell there is
    // nothing to correct, so the key carries on and the editor closes.
    if (!m_controller->setCellText(tag, index.row(), index.column(), text, &why) &&
        m_controller->isCellEditable(tag, index.row(), index.column()))
        return true; // refused: the cell stays open for correction
    // The controller may ask for another cell inside doCommandBySelector(), while this editor is
    // still open; the flag makes p_edit() store that request. A pending tag of 0 stands for no
    // request, so neither table may use 0 as its tag.
    m_inKey = true;
    m_pendingTag = 0;
    bool handled = false;
    // Return and Enter send no command to the controller: they store the text and close the cell.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        handled = m_controller->doCommandBySelector(
            tag, key == Qt::Key_Tab ? QtcSeriesWindowController::Command::Tab : QtcSeriesWindowController::Command::Backtab,
            text);
    // Cleared before the close signal, so a request made while the editor closes is opened by
    // p_edit() at once instead of being stored.
    m_inKey = false;
    emit table->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    // A stored request wins over the plain move. Without one, an unhandled Tab goes from row 2,
    // column 1 to row 2, column 2, which becomes current but does not open for editing; after the
    // last column the index is invalid and the current cell stays. An unhandled Backtab moves
    // nowhere.
    if (m_pendingTag)
        p_edit(m_pendingTag, m_pendingColumn, m_pendingRow);
    else if (!handled && key == Qt::Key_Tab) {
        // Left to the table: on to the next cell of the row, if any.
        const QModelIndex next = table->model()->index(index.row(), index.column() + 1);
        if (next.isValid())
            table->setCurrentIndex(next);
    }
    return true;
}

void QtcSeriesWindow::keyPressEvent(QKeyEvent* event)
{
    // The controller sees the typed text, not the key code, so a key without text arrives as an
    // empty string. Keys it does not take go on to the default handling.
    if (m_controller && m_controller->keyDown(event->text()))
        return;
    QWidget::keyPressEvent(event);
}

void QtcSeriesWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !m_controller)
        return;
    const bool active = isActiveWindow();
    // Compares with the last known state, so the controller is told once per real change even if
    // the event comes again without one.
    if (active == m_wasActive)
        return;
    m_wasActive = active;
    if (active)
        m_controller->windowDidBecomeMain();
    else
        m_controller->windowDidResignMain();
}
