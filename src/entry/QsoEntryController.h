#pragma once
// One entry line, run ("RunWell") or pounce ("PounceWell"): the QSO being entered, kept in
// step with the line's fields; the field layout the contest asks for; the road of every call
// change (flags, pre-fill, partial check, status line, notification); the status and
// information lines; sent serials reserved and handed back; and the QSO made ready for
// logging. The widgets of the line (QsoEntryLineView) show this state and report edits.
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "entry/EntryFields.h"

class CallEntryDelegate;
class QsoEntryDelegate;
struct EntrySelection;
class EntryHost;
class ContestRulesBase;

class QsoEntryController : public QObject {
    Q_OBJECT
public:
    // The log creates its two lines with itself as parent; a line whose parent is a log
    // works for that log.
    explicit QsoEntryController(bool isPounce, QObject* parent = nullptr);
    ~QsoEntryController() override;

    // Replaces the log side (tests). The line does not own it.
    void setHost(EntryHost* host);
    EntryHost* host() const { return m_host; }

    // Identity.
    QString wellName() const { return m_isPounce ? QStringLiteral("PounceWell") : QStringLiteral("RunWell"); }
    bool isPounce() const { return m_isPounce; }
    int radio() const { return m_isPounce ? 1 : 0; }

    // The QSO.
    TransientQso& qso() { return m_qso; }
    const TransientQso& qso() const { return m_qso; }
    QString hisCall() const { return m_qso.receivedExchange.call(); }
    bool hisCallIsEmpty() const { return hisCall().isEmpty(); }
    // False when the call is empty or holds "?".
    bool validateHisCall() const;
    QString callFieldContent() const { return m_callFieldText; }
    bool hasStackedCall() const { return m_callFieldText.contains(u','); }
    QString nextStackedCall() const;
    CallEntryDelegate& callEntryDelegate() const { return *m_callDelegate; }
    // The keyboard of a field (0 … 13; any other tag gets a delegate that handles nothing).
    QsoEntryDelegate& delegateForTag(int tag) const;

    // Layout.
    void configureEntryFields();
    // The tags shown, in order (a sent-serial display first when showsSentSerial()).
    QList<int> fieldLayout() const { return m_layout; }
    bool showsSentSerial() const { return m_showsSentSerial; }
    QList<int> activeTags() const;

    // Fields.
    qint64 keyFieldTag() const { return m_keyFieldTag; }
    void setKeyFieldTag(qint64 tag);
    // The view reports the field being edited (-1: none).
    void setEditingTag(int tag) { m_editingTag = tag; }
    int focusedEntryFieldTag() const;
    bool entryFieldIsEmpty(int tag) const { return fieldText(tag).isEmpty(); }
    QString fieldText(int tag) const;
    bool fieldIsHighlighted(int tag) const { return m_highlighted.contains(tag); }
    // An edit the user made in a field other than the call field.
    void userEditedField(int tag, const QString& text);
    // The call field's text changed by an edit (stacked calls split off).
    void callFieldTextDidChange(const QString& text);

    // Content.
    void callDidChange();
    void changeCallFieldContent(const QString& text);
    void changeToQso(const TransientQso& q);
    void changeEntryWithTag(int tag, const QString& value, bool overwrite);
    void fillCallFieldWithString(const QString& text);
    void fillFocusedEntryFieldWithString(const QString& text);
    void prefillReceivedExchange();
    void prefillEntryFieldWithTag(int tag, const QString& value);
    void clearEntryFieldWithTag(int tag);
    void clearPrefillBackgroundColors();
    void updateEntryStatus();
    void updateInformationForQso(const TransientQso& q);
    bool otherRadioNeedsMultiplier(const TransientQso& q) const;
    void updatePartials();
    void changeCallFieldBackgroundColor(const QColor& color, bool callModified);
    void changeCallFieldTextColor(const QColor& color);
    // A typed value replaces a pre-filled guess: the field loses its highlight.
    void clearFieldHighlight(int tag);
    // The view moves the keyboard focus to the field, or places the cursor in it.
    void requestFieldFocus(int tag);
    void requestSelection(int tag, const EntrySelection& selection);

    // Frequencies, mode and reports.
    void configureQsoFromTransmitRadio();
    void copyRadio(const TransientQso& q);
    void changeRadioMode(int mode);
    void updateTransmitFrequencyOffset();
    qint64 transmitFrequencyOffset() const { return m_transmitFrequencyOffset; }
    QColor transmitFrequencyColor() const { return m_transmitFrequencyColor; }
    // The line's receive frequency in kHz ("7025.000"); empty while the line has none.
    QString receiveFrequencyText() const;
    // The band of the receive frequency ("40m"); empty while the line has no frequency or it
    // lies in no band.
    QString receiveBandText() const;
    // Transmit minus receive frequency in kHz with its sign ("+2.000"); empty while they agree.
    QString transmitOffsetText() const;
    int qsoMode() const { return m_qsoMode; }
    static QString defaultReportForQsoMode(int mode);
    static QString defaultReportForQsoModeName(const QString& name);
    QString sentReportString() const { return m_qso.sentExchange.report(); }
    void validateReportFields();

    // Ending an entry.
    void clear();
    void wipe();
    void prepareToCommitQso();
    void select();
    void selectCallField();
    void handleMouseUp();
    void resetMagicMessagePhase();

    // What the lines under the entry show.
    QString entryStatus() const { return m_entryStatus; }
    QFont entryStatusFont() const { return m_entryStatusFont; }
    QColor entryStatusColor() const { return m_entryStatusColor; }
    QString informationForQso() const { return m_information; }
    QFont callFieldFont() const { return m_callFont; }
    QColor callFieldTextColor() const { return m_callTextColor; }
    QColor callFieldBackgroundColor() const { return m_callBackground; }
    bool hasRedBorder() const { return m_redBorder; }
    void adornBoxWithTransmitFocus();
    QString sentSerialText() const { return m_qso.sentExchange.serial(); }
    // The log's words for the status line (refusals); red draws them in red.
    QString statusText() const { return m_entryStatus; }
    bool statusIsRed() const { return m_statusRed; }
    void setStatus(const QString& text, bool red);
    // A character a field refused that is no key command: the status line names it until an
    // edit the fields take, a new QSO in the line or the log's own words.
    void showRefusal(const QString& description);
    bool serialIsRed() const { return m_serialRed; }
    void setSerialIsRed(bool red);

    // Magic-message phase.
    bool didSendExchange = false;
    bool magicMessageExitedCallField = false;
    bool magicMessageSentMyCall = false;
    bool didFocusFromCallToSSSerialNumber = false;
    bool isCallMatched = false;
    quint64 receiveFrequencyCache = 0;
    quint64 subReceiveFrequencyCache = 0;
    int wipeCount() const { return m_wipeCount; }

signals:
    // The layout changed: the view rebuilds its row of fields.
    void layoutChanged();
    // Texts, fonts, colours or highlights changed: the view refreshes.
    void displayChanged();
    // The view moves the keyboard focus to the field (ending any edit first).
    void focusFieldRequested(int tag);
    void endEditingRequested();
    void wiped();
    void transmitFocusObserved(qint64 focus);
    void selectionRequested(int tag, int start, int length);
    // A frequency of the line's QSO changed (the radio moved, a QSO was taken over).
    void frequenciesChanged();

private:
    ContestRulesBase* p_rules() const;
    void p_setCallFieldText(const QString& text);
    void p_giveBackSerial();
    void p_learnLoggedQso();
    // While it lives, a QSO holds the flags the host gives it; its own come back after.
    class FlagsJudged {
    public:
        FlagsJudged(TransientQso& q, const EntryHost& host);
        ~FlagsJudged();
        FlagsJudged(const FlagsJudged&) = delete;
        FlagsJudged& operator=(const FlagsJudged&) = delete;

    private:
        TransientQso& m_qso;
        quint32 m_flags;
    };

    bool m_isPounce;
    bool m_ownedByLog = false;
    EntryHost* m_host = nullptr;
    std::unique_ptr<EntryHost> m_ownHost;
    std::unique_ptr<CallEntryDelegate> m_callDelegate;
    mutable std::unique_ptr<QsoEntryDelegate> m_delegates[15];
    TransientQso m_qso;
    QString m_callFieldText;
    QString m_prevCall;
    QList<int> m_layout;
    bool m_showsSentSerial = false;
    QSet<int> m_highlighted;
    qint64 m_keyFieldTag = 0;
    int m_editingTag = -1;
    int m_qsoMode = 0;
    qint64 m_transmitFrequencyOffset = 0;
    QColor m_transmitFrequencyColor;
    QString m_entryStatus;
    bool m_statusRed = false;
    QString m_refusal;  // shown in place of the status while not empty
    QFont m_entryStatusFont;
    QColor m_entryStatusColor;
    QString m_information;
    QFont m_callFont;
    QColor m_callTextColor;
    QColor m_callBackground;
    bool m_redBorder = false;
    bool m_serialRed = false;
    int m_wipeCount = 0;
};
