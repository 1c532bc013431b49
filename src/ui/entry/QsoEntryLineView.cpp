/*
 * Builds one entry line's box and carries traffic both ways between its fields and the controller.
 * An edit is first judged by the field's Filter, and an accepted one reaches the tag's delegate
 * through textEdited; a refused one may go out as refusedCharacter. Key commands are offered to
 * the delegate through commandHandler before the line edit handles them. In the other direction
 * the controller's signals run p_relayout, p_refresh and p_refreshFrequencies, which pull the
 * current state and write field texts with showText, past the formatter.
 */
#include "ui/entry/QsoEntryLineView.h"

#include "contest/ContestRulesBase.h"
#include "entry/CallEntryDelegate.h"
#include "entry/EntryHost.h"
#include "entry/QsoEntryController.h"
#include "entry/QsoEntryFormatter.h"
#include "entry/TextAdornments.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QValidator>
#include <QVBoxLayout>

// The formatter as the line edit's validator: the line edit offers every change of its text
// (typing, paste, input-method commit, drop) here before it takes it, and undoes a refused one.
class QsoEntryTextField::Filter : public QValidator {
public:
    explicit Filter(QsoEntryTextField* field) : QValidator(field), m_field(field) {}

    State validate(QString& input, int& pos) const override
    {
        // The line edit can ask about the same text more than once, so a text equal to the last
        // accepted one passes without running the formatter again. Text being set by showText
        // passes as well.
        if (m_field->m_showing || input == m_field->m_shown)
            return Acceptable;
        const QString before = m_field->m_shown;
        const EntryFilterResult r = m_field->m_formatter->filter(input, pos, before, int(before.size()));
        if (!r.accepted) {
            // An empty description means the edit is dropped without telling the line.
            if (!r.description.isEmpty())
                emit m_field->refusedCharacter(m_field->m_tag, r.description);
            return Invalid;
        }
        // Both arguments are in-out: the formatter may rewrite the text and move the cursor, and
        // the line edit takes over the result. m_shown has to hold the rewritten text, or the next
        // edit would be compared with something the field does not show.
        input = r.text;
        pos = r.cursor;
        m_field->m_shown = r.text;
        return Acceptable;
    }

private:
    QsoEntryTextField* m_field;
};

QsoEntryTextField::QsoEntryTextField(int tag, std::unique_ptr<QsoEntryFormatter> formatter, QWidget* parent)
    : QLineEdit(parent), m_tag(tag), m_formatter(std::move(formatter)), m_filter(new Filter(this))
{
    setValidator(m_filter);
    setObjectName(QStringLiteral("entryField%1").arg(tag));
}

// Defined here, where QsoEntryFormatter is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
QsoEntryTextField::~QsoEntryTextField() = default;

void QsoEntryTextField::showText(const QString& text)
{
    // An unchanged text is left alone, so a refresh during typing keeps the cursor and the
    // selection.
    if (text == this->text())
        return;
    // setText also consults the validator; the flag lets the text through without the formatter
    // judging it as an edit.
    m_showing = true;
    // Read before setText, which moves the cursor to the end.
    const int cursor = cursorPosition();
    setText(text);
    // A focused field keeps its cursor if the new text is long enough: from position 3, a text of
    // 5 characters leaves it at 3 and one of 2 puts it at 2. Without focus the cursor goes to the
    // end.
    setCursorPosition(qMin(cursor, int(text.size())) == cursor && hasFocus() ? cursor : int(text.size()));
    m_shown = text;
    m_showing = false;
}

void QsoEntryTextField::focusInEvent(QFocusEvent* e)
{
    // The base class goes first because it makes its own selection on Tab; the slots of
    // focusEntered then have the last word.
    QLineEdit::focusInEvent(e);
    const Qt::FocusReason r = e->reason();
    emit focusEntered(m_tag, r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason ||
                                 r == Qt::OtherFocusReason);
}

void QsoEntryTextField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    emit focusLeft(m_tag);
}

void QsoEntryTextField::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    emit clicked(m_tag);
}

EntryCommand QsoEntryTextField::commandForKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return EntryCommand::InsertNewline;
    // Shift-Tab may arrive as Tab with Shift or as Backtab; both give the same command.
    case Qt::Key_Tab: return (modifiers & Qt::ShiftModifier) ? EntryCommand::InsertBacktab : EntryCommand::InsertTab;
    case Qt::Key_Backtab: return EntryCommand::InsertBacktab;
    case Qt::Key_Up: return EntryCommand::MoveUp;
    case Qt::Key_Down: return EntryCommand::MoveDown;
    // Plain Home and End stay cursor keys of the line edit; they become line commands only with
    // Ctrl.
    case Qt::Key_Home: return control ? EntryCommand::ScrollToBeginningOfDocument : EntryCommand::Other;
    case Qt::Key_End: return control ? EntryCommand::ScrollToEndOfDocument : EntryCommand::Other;
    // Alt+W wipes the line (with Shift the other one); Ctrl+W stays the desktop's Close.
    case Qt::Key_W: return (modifiers & Qt::AltModifier) ? EntryCommand::Delete : EntryCommand::Other;
    default: return EntryCommand::Other;
    }
}

bool QsoEntryTextField::event(QEvent* e)
{
    // The field's own key commands win over application shortcuts on the same keys.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override only claims the key. Qt then delivers it as a KeyPress, and the
        // command runs there.
        if (commandHandler && commandForKey(k->key(), k->modifiers()) != EntryCommand::Other) {
            e->accept();
            return true;
        }
    }
    // Tab and Shift-Tab never reach keyPressEvent: the widget's focus chain takes them first.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Stored before the key is handled, because a refusal is signalled during that handling
        // and its slot reads the modifiers.
        m_lastModifiers = k->modifiers();
        const EntryCommand command = commandForKey(k->key(), k->modifiers());
        // A handler that answers false lets the key go on to the line edit's normal behaviour.
        if (command != EntryCommand::Other && commandHandler &&
            commandHandler(command, k->modifiers() & Qt::ShiftModifier)) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void QsoEntryTextField::keyPressEvent(QKeyEvent* e)
{
    m_lastModifiers = e->modifiers();
    QLineEdit::keyPressEvent(e);
}

// ---- The line ---------------------------------------------------------------------------

namespace {
// Tags 0 to 13 index the table: 0 gives Call and 13 gives Notes, while -1 or 14 gives an empty
// caption.
const char* captionForTag(int tag)
{
    static const char* captions[14] = {"Call",    "Zone",    "Info",  "Serial",   "Prec",  "Check",  "Name",
                                       "Power",   "Status",  "Club",  "Sent RST", "RST",   "Grid",   "Notes"};
    return (tag >= 0 && tag < 14) ? captions[tag] : "";
}
} // namespace

// The line must not be null here, since its name, signals and layout are used directly; the null
// checks in the callbacks cover its destruction later on.
QsoEntryLineView::QsoEntryLineView(QsoEntryController* line, QWidget* parent) : QFrame(parent), m_line(line)
{
    setObjectName(line->wellName());
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    m_row = new QHBoxLayout();
    m_row->setSpacing(4);
    column->addLayout(m_row);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("entryStatus"));
    m_information = new QLabel(this);
    m_information->setObjectName(QStringLiteral("informationForQso"));
    // The status line, with the line's receive frequency and transmit offset at its right.
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(8);
    m_receiveFrequency = new QLabel(this);
    m_receiveFrequency->setObjectName(QStringLiteral("receiveFrequency"));
    m_transmitOffset = new QLabel(this);
    m_transmitOffset->setObjectName(QStringLiteral("transmitFrequencyOffset"));
    m_transmitOffset->hide();
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_receiveFrequency);
    m_receiveBand = new QLabel(this);
    m_receiveBand->setObjectName(QStringLiteral("receiveBand"));
    statusRow->addWidget(m_receiveBand);
    statusRow->addWidget(m_transmitOffset);
    column->addLayout(statusRow);
    column->addWidget(m_information);
    // Has a parent but no place in a layout yet; p_relayout puts it into the row when the line
    // shows a sent serial.
    m_sentSerial = new QLabel(this);
    m_sentSerial->setObjectName(QStringLiteral("sentSerialNumberField"));
    m_sentSerial->setMinimumWidth(40);
    m_sentSerial->setAlignment(Qt::AlignCenter);

    for (int tag = 0; tag <= 13; ++tag) {
        auto formatter = makeEntryFormatterForTag(tag);
        if (auto* info = dynamic_cast<InfoEntryFormatter*>(formatter.get())) {
            // Asked anew on each call, so the answer follows the current rules and QSO. It is true
            // only if the info might be a serial and this QSO could not be a region multiplier;
            // without rules it is false.
            info->useCutNumbers = [this] {
                const ContestRulesBase* rules = m_line ? m_line->host()->rules() : nullptr;
                return rules && rules->infoMightBeSerial() && !rules->couldBeRegionMultiplier(m_line->qso());
            };
        } else if (auto* check = dynamic_cast<CheckEntryFormatter*>(formatter.get())) {
            check->checkIsNumeric = [this] {
                const ContestRulesBase* rules = m_line ? m_line->host()->rules() : nullptr;
                return rules && rules->checkIsNumeric();
            };
        }
        auto* field = new QsoEntryTextField(tag, std::move(formatter), this);
        field->setPlaceholderText(QString::fromLatin1(captionForTag(tag)));
        field->setToolTip(QString::fromLatin1(captionForTag(tag)));
        // Hidden explicitly, so that showing the box does not reveal it; p_relayout shows the
        // fields that belong to the current layout.
        field->hide();
        m_fields.insert(tag, field);
        // textEdited comes from the user's edits and not from setText, so a refresh through
        // showText does not report back to the delegate.
        connect(field, &QLineEdit::textEdited, this, [this, tag](const QString& text) {
            if (m_line)
                m_line->delegateForTag(tag).controlTextDidChange(text);
        });
        // A refusal has two receivers: the view's own signal passes it to outside listeners, and
        // the delegate below also learns whether Ctrl was held.
        connect(field, &QsoEntryTextField::refusedCharacter, this, &QsoEntryLineView::keyCommand);
        connect(field, &QsoEntryTextField::refusedCharacter, this, [this, field](int t, const QString& c) {
            if (m_line)
                m_line->delegateForTag(t).didFailToValidate(c, field->lastKeyModifiers() & Qt::ControlModifier);
        });
        field->commandHandler = [this, tag](EntryCommand command, bool shift) {
            return m_line && m_line->delegateForTag(tag).doCommandBySelector(command, shift);
        };
        connect(field, &QsoEntryTextField::focusEntered, this, [this, field](int t, bool byKeyboard) {
            if (!m_line)
                return;
            m_line->setEditingTag(t);
            m_line->setKeyFieldTag(t);
            // Typing goes where the keyboard is: the log's keyboard focus follows the field.
            if (m_line->host()->keyboardFocus() != (m_line->isPounce() ? 1 : 0))
                m_line->host()->focusLine(m_line->isPounce());
            // The keyboard entering a field selects its whole text, so that what is typed
            // replaces a guess; a click leaves the cursor where it fell.
            const EntrySelection platform =
                byKeyboard ? EntrySelection{0, int(field->text().size())}
                           : EntrySelection{field->hasSelectedText() ? field->selectionStart() : field->cursorPosition(),
                                            int(field->selectedText().size())};
            // The delegate gets the proposed selection and returns the one to use. Entering "599"
            // by keyboard proposes start 0, length 3; a click after the second character proposes
            // start 2, length 0.
            const EntrySelection s = m_line->delegateForTag(t).changeSelection(field->text(), platform);
            if (s.length > 0)
                field->setSelection(s.start, s.length);
            else
                field->setCursorPosition(s.start);
        });
        connect(field, &QsoEntryTextField::focusLeft, this, [this, field](int t) {
            if (!m_line)
                return;
            // -1 means that no field of this line is being edited.
            m_line->setEditingTag(-1);
            if (t == 0)
                m_line->callEntryDelegate().saveSelection(
                    {field->hasSelectedText() ? field->selectionStart() : field->cursorPosition(),
                     int(field->selectedText().size())});
            m_line->delegateForTag(t).controlTextDidEndEditing(field->text());
        });
        connect(field, &QsoEntryTextField::clicked, this, [this](int) {
            if (m_line)
                m_line->handleMouseUp();
        });
    }
    m_fields.value(0)->setMinimumWidth(120);
    m_fields.value(13)->setMinimumWidth(120);

    connect(line, &QsoEntryController::layoutChanged, this, &QsoEntryLineView::p_relayout);
    connect(line, &QsoEntryController::displayChanged, this, &QsoEntryLineView::p_refresh);
    connect(line, &QsoEntryController::wiped, this, &QsoEntryLineView::p_refresh);
    connect(line, &QsoEntryController::frequenciesChanged, this, &QsoEntryLineView::p_refreshFrequencies);
    connect(line, &QsoEntryController::selectionRequested, this, [this](int tag, int start, int length) {
        if (QsoEntryTextField* f = m_fields.value(tag)) {
            if (length > 0)
                f->setSelection(start, length);
            else
                f->setCursorPosition(start);
        }
    });
    connect(line, &QsoEntryController::focusFieldRequested, this, [this](int tag) {
        // A field outside the current layout is hidden and gets no focus. OtherFocusReason counts
        // as keyboard entry in focusInEvent, so the selection proposed to the delegate is the
        // whole text.
        if (QsoEntryTextField* f = m_fields.value(tag); f && f->isVisible())
            f->setFocus(Qt::OtherFocusReason);
    });
    // Runs after the connections are made. The two calls below then fill the box themselves, so
    // the first display does not depend on a signal.
    line->configureEntryFields();
    p_relayout();
    p_refresh();
}

QsoEntryLineView::~QsoEntryLineView()
{
    // The fields go with the box and report their last focus change while it is half gone.
    for (QsoEntryTextField* f : std::as_const(m_fields)) {
        // Two routes lead back into this object, and both must be cut: the connections, and the
        // handler, a plain function object holding this that disconnect does not touch. The base
        // class deletes the fields only after m_line and m_fields are gone.
        disconnect(f, nullptr, this, nullptr);
        f->commandHandler = nullptr;
    }
}

QList<QWidget*> QsoEntryLineView::shownFields() const
{
    QList<QWidget*> out;
    // The stretch at the end of the row has no widget and is left out.
    for (int i = 0; i < m_row->count(); ++i)
        if (QWidget* w = m_row->itemAt(i)->widget())
            out.append(w);
    return out;
}

void QsoEntryLineView::p_relayout()
{
    if (!m_line)
        return;
    // Deleting an item frees only the layout's wrapper. The widget stays a hidden child of the box
    // and can be added again by a later layout.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->hide();
        delete item;
    }
    if (m_line->showsSentSerial()) {
        m_row->addWidget(m_sentSerial);
        m_sentSerial->show();
    }
    // The order of the list is the order on screen. Each tag must be 0 to 13, as the constructor
    // makes fields for those alone.
    for (int tag : m_line->fieldLayout()) {
        QsoEntryTextField* f = m_fields.value(tag);
        m_row->addWidget(f);
        f->show();
    }
    // Takes up the spare width, which keeps the fields together at the left.
    m_row->addStretch(1);
}

namespace {
// A widget's palette or font is set only when it changes: setting one resolves it against the
// parent's and hands it to every child, which on each refresh of a line costs more than the
// logging of a QSO.
void setColor(QWidget* w, QPalette::ColorRole role, const QColor& color)
{
    const QPalette& now = w->palette();
    // Compares the Active and Inactive groups, while the write below covers the Disabled group
    // too.
    if (now.color(QPalette::Active, role) == color && now.color(QPalette::Inactive, role) == color)
        return;
    QPalette p = now;
    p.setColor(role, color);
    w->setPalette(p);
}

void setFontIfChanged(QWidget* w, const QFont& font)
{
    if (w->font() != font)
        w->setFont(font);
}
} // namespace

void QsoEntryLineView::p_refresh()
{
    if (!m_line)
        return;
    TextAdornments& a = TextAdornments::sharedTextAdornments();
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
        QsoEntryTextField* f = it.value();
        f->showText(m_line->fieldText(it.key()));
        // Falls back to the box's own palette, not the field's, whose Base may still be the
        // highlight colour of the last refresh.
        const QColor base = m_line->fieldIsHighlighted(it.key()) ? a.entryFieldHighlightBackgroundColor()
                                                                 : palette().color(QPalette::Base);
        // For the call field a valid colour of its own beats the highlight; an invalid one leaves
        // the highlight or the plain base.
        setColor(f, QPalette::Base,
                 it.key() == 0 && m_line->callFieldBackgroundColor().isValid() ? m_line->callFieldBackgroundColor()
                                                                                : base);
        if (it.key() == 0)
            setColor(f, QPalette::Text, m_line->callFieldTextColor());
    }
    setFontIfChanged(m_fields.value(0), m_line->callFieldFont());
    m_status->setText(m_line->entryStatus());
    setFontIfChanged(m_status, m_line->entryStatusFont());
    setColor(m_status, QPalette::WindowText, m_line->entryStatusColor());
    m_information->setText(m_line->informationForQso());
    m_sentSerial->setText(m_line->sentSerialText());
    setColor(m_sentSerial, QPalette::WindowText,
             m_line->serialIsRed() ? QColor(255, 59, 48) : TextAdornments::textColor());
    // A plain box frame is drawn in the WindowText colour, so this recolours the border.
    setColor(this, QPalette::WindowText, m_line->hasRedBorder() ? QColor(255, 59, 48) : QColor(160, 160, 160));
    p_refreshFrequencies();
}

// Runs on its own signal, so a frequency change updates a few labels without touching the fields;
// p_refresh ends with it so that a full refresh covers them too.
void QsoEntryLineView::p_refreshFrequencies()
{
    if (!m_line)
        return;
    m_receiveFrequency->setText(m_line->receiveFrequencyText());
    m_receiveBand->setText(m_line->receiveBandText());
    setColor(m_receiveFrequency, QPalette::WindowText, TextAdornments::textColor());
    const QString offset = m_line->transmitOffsetText();
    m_transmitOffset->setText(offset);
    // An empty offset hides the label, which gives its room back to the status text.
    m_transmitOffset->setVisible(!offset.isEmpty());
    setColor(m_transmitOffset, QPalette::WindowText, m_line->transmitFrequencyColor());
}
