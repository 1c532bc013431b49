#pragma once
// The widgets of an entry line: a bordered box holding the sent-serial display and the text
// fields in the contest's order, with the status and information lines under it. Every edit
// of a field, whatever its way in (keys, paste, an input method's commit, a drop), passes the
// field's formatter before the field changes.
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <memory>

#include "entry/QsoEntryDelegate.h"

class QHBoxLayout;
class QLabel;
#include "entry/QsoEntryController.h"
class QsoEntryFormatter;

// One text field of an entry line, tagged with its entry-field tag.
class QsoEntryTextField : public QLineEdit {
    Q_OBJECT
public:
    QsoEntryTextField(int tag, std::unique_ptr<QsoEntryFormatter> formatter, QWidget* parent = nullptr);
    ~QsoEntryTextField() override;

    int tag() const { return m_tag; }
    QsoEntryFormatter* formatter() const { return m_formatter.get(); }
    // Shows a text from the QSO; it does not pass the formatter.
    void showText(const QString& text);
    // The key commands (Enter, Tab, Shift-Tab, arrows, the clear commands) go here first;
    // a true answer consumes the key.
    std::function<bool(EntryCommand, bool shiftHeld)> commandHandler;
    // The modifiers of the last key typed into the field.
    Qt::KeyboardModifiers lastKeyModifiers() const { return m_lastModifiers; }
    // The key command a key event stands for (Other for ordinary typing).
    static EntryCommand commandForKey(int key, Qt::KeyboardModifiers modifiers);

signals:
    // A character the formatter refused: a key command for the line (space, special keys).
    void refusedCharacter(int tag, const QString& character);
    // byKeyboard: Tab, Shift-Tab, a shortcut or the line's own moves brought the focus (not a
    // click, nor the window coming back to the front).
    void focusEntered(int tag, bool byKeyboard);
    void focusLeft(int tag);
    void clicked(int tag);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    class Filter;
    friend class Filter;
    int m_tag;
    std::unique_ptr<QsoEntryFormatter> m_formatter;
    Filter* m_filter;
    QString m_shown;  // the text as last accepted or shown
    bool m_showing = false;
    Qt::KeyboardModifiers m_lastModifiers;
};

class QsoEntryLineView : public QFrame {
    Q_OBJECT
public:
    explicit QsoEntryLineView(QsoEntryController* line, QWidget* parent = nullptr);
    ~QsoEntryLineView() override;

    QsoEntryController* controller() const { return m_line; }
    QsoEntryTextField* field(int tag) const { return m_fields.value(tag); }
    QLabel* statusLabel() const { return m_status; }
    QLabel* informationLabel() const { return m_information; }
    QLabel* sentSerialLabel() const { return m_sentSerial; }
    // The line's receive frequency and, while transmit differs from it, the transmit offset
    // in the line's offset colour.
    QLabel* receiveFrequencyLabel() const { return m_receiveFrequency; }
    QLabel* receiveBandLabel() const { return m_receiveBand; }
    QLabel* transmitOffsetLabel() const { return m_transmitOffset; }
    // The widgets in the box, in display order (the sent-serial display and the fields).
    QList<QWidget*> shownFields() const;

signals:
    void keyCommand(int tag, const QString& character);

private:
    void p_relayout();
    void p_refresh();
    void p_refreshFrequencies();

    QPointer<QsoEntryController> m_line;
    QHBoxLayout* m_row;
    QHash<int, QsoEntryTextField*> m_fields;
    QLabel* m_sentSerial;
    QLabel* m_status;
    QLabel* m_information;
    QLabel* m_receiveFrequency;
    QLabel* m_receiveBand;
    QLabel* m_transmitOffset;
};
