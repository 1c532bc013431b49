#pragma once
// The keyboard of an entry field: Enter logs (or runs the magic-message sequence), Tab and
// space walk the contest's fields in their own orders, the arrows step the CW speed, the
// delete command clears a line, typing stops a repeating CQ, and the special keys send
// messages or run commands. Fields outside the entry lines (no line) handle no keys.
// One delegate serves one field; the line owns the delegates of its fields.
#include <functional>
#include <memory>
#include <QChar>
#include <QPointer>
#include <QString>
#include <QStringList>

class ContestRulesBase;
class QsoEntryController;

// The key commands of a field (the keys that produce them are the view's business).
enum class EntryCommand {
    InsertNewline, // Enter
    InsertTab,     // Tab
    InsertBacktab, // Shift-Tab
    MoveUp,        // up arrow
    MoveDown,      // down arrow
    ScrollToBeginningOfDocument,
    ScrollToEndOfDocument,
    Delete, // the clear-line command; with Shift, the other line
    Other,
};

// A selection in a field's text.
struct EntrySelection {
    int start = 0;
    int length = 0;
    bool operator==(const EntrySelection&) const = default;
};

class QsoEntryDelegate {
public:
    // line may be null: a field outside the entry lines (the sent exchange).
    QsoEntryDelegate(QsoEntryController* line, int tag);
    virtual ~QsoEntryDelegate();

    // The delegate of the kind the tag needs (call, report, info, club name, notes, ...).
    static std::unique_ptr<QsoEntryDelegate> makeForTag(QsoEntryController* line, int tag);

    QsoEntryController* controller() const;
    int tag() const { return m_tag; }

    // The field's text changed by an edit: typing stops a repeating CQ, then the line takes
    // the text.
    virtual void controlTextDidChange(const QString& text);
    // The formatter answered a keystroke; description is the refused character, if any.
    // The special character is handled after the keystroke is finished (queued).
    void didFailToValidate(const QString& description, bool controlHeld);
    // A key command; true when handled (the view then does nothing more).
    virtual bool doCommandBySelector(EntryCommand command, bool shiftHeld);
    // Space and the special keys.
    virtual void handleSpecialCharacter(const QString& character, bool controlHeld = false);
    // Where the cursor goes on entering the field; `platform` is where the platform put it.
    virtual EntrySelection changeSelection(const QString& text, EntrySelection platform);
    // The field was left.
    virtual void controlTextDidEndEditing(const QString& text);
    // Completions for the text typed so far.
    virtual QStringList completions(const QString& partial) const;

    // Field orders.
    QList<int> visibleEntryFieldTags() const;
    int nextFieldForInsertTab() const;
    int nextFieldForInsertBackTab() const;
    // Space's target; in Sweepstakes the first space of a QSO in the call field jumps to the
    // serial (and marks the jump done).
    int nextFieldForSpacebar();
    void simulateSpacebar();
    void simulateTab();
    void selectFieldWithTag(int tag);

    // The special character stored under a "SpecialKey…" setting; 0 for none. A longer text is
    // cut to its first character and stored back; a character that is not special is erased.
    static QChar specialKeyChar(const QString& key);
    // The fifteen special-key settings in the order they are compared.
    static const QStringList& specialKeyNames();

    // Stops a repeating or alternating CQ as typing does (the settings decide).
    void typingStopsCQ();

protected:
    // The next tag after `from` in the visible order (wrapping), stepping by `step`.
    int p_stepFrom(int from, int step) const;
    QPointer<QsoEntryController> m_line;
    int m_tag;
};

// Sent and received report: the strength digit is selected on entry; an empty report becomes
// the mode's default when the field is left.
class ReportEntryDelegate : public QsoEntryDelegate {
public:
    using QsoEntryDelegate::QsoEntryDelegate;
    EntrySelection changeSelection(const QString& text, EntrySelection platform) override;
    void controlTextDidEndEditing(const QString& text) override;
};

// Serial, grid and club name: leaving the field recomputes the status line.
class StatusEntryDelegate : public QsoEntryDelegate {
public:
    using QsoEntryDelegate::QsoEntryDelegate;
    void controlTextDidEndEditing(const QString& text) override;
};

// Club name: completions from the club codes.
class ClubNameEntryDelegate : public StatusEntryDelegate {
public:
    using StatusEntryDelegate::StatusEntryDelegate;
    QStringList completions(const QString& partial) const override;
};

// Info: completions from the contest's info codes (outside the lines: the counties this
// station sends); leaving the field recomputes the status and re-runs the partial check.
class InfoEntryDelegate : public QsoEntryDelegate {
public:
    using QsoEntryDelegate::QsoEntryDelegate;
    QStringList completions(const QString& partial) const override;
    void controlTextDidEndEditing(const QString& text) override;
    // The rules the sent-exchange field asks when it serves no line (the current log's);
    // empty: none.
    static std::function<const ContestRulesBase*()>& sentExchangeRules();
};

// Notes: a blank is text, and special characters do nothing.
class NotesEntryDelegate : public QsoEntryDelegate {
public:
    using QsoEntryDelegate::QsoEntryDelegate;
    void handleSpecialCharacter(const QString&, bool) override {}
};
