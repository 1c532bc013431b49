/*
 * Turns keystrokes in an entry field into work for the line that holds it and for the shared
 * message, radio and band services. An edit first stops a repeating CQ and then goes to the line.
 * A refused character comes back through a queued call and is treated as a space, a special key or
 * a refusal to show. Tab and space share one wrapping walk over the visible fields. The line is
 * held by a pointer that can be null, for fields outside the entry lines, so it is tested before
 * use.
 */
#include "entry/QsoEntryDelegate.h"

#include "contest/ContestRulesBase.h"
#include "contest/definitions/RSGBClubs.h"
#include "entry/CallEntryDelegate.h"
#include "entry/EntryDefaults.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/QsoEntryController.h"
#include "entry/QsoEntryFormatter.h"
#include "model/Bands.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <algorithm>
#include <QMetaObject>

namespace {
EntryServices& services()
{
    return EntryServices::shared();
}

// Keeps the order of the list and ignores case; an empty partial returns the whole list.
QStringList beginningWith(const QStringList& list, const QString& partial)
{
    if (partial.isEmpty())
        return list;
    QStringList out;
    for (const QString& s : list)
        if (s.startsWith(partial, Qt::CaseInsensitive))
            out.append(s);
    return out;
}
} // namespace

QsoEntryDelegate::QsoEntryDelegate(QsoEntryController* line, int tag) : m_line(line), m_tag(tag) {}

QsoEntryDelegate::~QsoEntryDelegate() = default;

// A tag that needs its own behaviour must get a case here; the others fall to the base class,
// which still handles Enter, Tab, space and the special keys.
std::unique_ptr<QsoEntryDelegate> QsoEntryDelegate::makeForTag(QsoEntryController* line, int tag)
{
    switch (tag) {
    case EntryTags::Call:
        return std::make_unique<CallEntryDelegate>(line);
    case EntryTags::SentReport:
    case EntryTags::ReceivedReport:
        return std::make_unique<ReportEntryDelegate>(line, tag);
    case EntryTags::Serial:
    case EntryTags::Grid:
        return std::make_unique<StatusEntryDelegate>(line, tag);
    case EntryTags::ClubName:
        return std::make_unique<ClubNameEntryDelegate>(line, tag);
    case EntryTags::Info:
        return std::make_unique<InfoEntryDelegate>(line, tag);
    case EntryTags::Notes:
        return std::make_unique<NotesEntryDelegate>(line, tag);
    default:
        return std::make_unique<QsoEntryDelegate>(line, tag);
    }
}

QsoEntryController* QsoEntryDelegate::controller() const
{
    return m_line.data();
}

// ---- Typing -------------------------------------------------------------------------------

void QsoEntryDelegate::controlTextDidChange(const QString& text)
{
    // The CQ is stopped before the line takes the text, so typingStopsCQ still sees the QSO as it
    // was before this edit.
    typingStopsCQ();
    if (m_line)
        m_line->userEditedField(m_tag, text);
}

// The settings choose one of three ways. With RadioConfiguration 0, audio routing and automatic
// alternating CQ on, the alternation is switched off. With another configuration a CQ is cut only
// if keyboard and transmitter have the same focus. Otherwise only a repeating CQ is stopped,
// subject to the last test.
void QsoEntryDelegate::typingStopsCQ()
{
    if (!m_line || !EntryDefaults::boolean(QStringLiteral("TypingStopsBeaconCQ")))
        return;
    EntryHost* host = m_line->host();
    EntryMessageSender& messages = *services().messages;
    const qint64 focus = host->keyboardFocus();
    const qint64 config = EntryDefaults::integer(QStringLiteral("RadioConfiguration"));
    const bool routing = EntryDefaults::boolean(QStringLiteral("Enable2BSIQAudioRouting"));
    if (config == 0 && routing && EntryDefaults::boolean(QStringLiteral("AutoEnableAlternatingCQ"))) {
        messages.turnOffAlternatingCQ();
        // The call that counts is the one in the line with the keyboard, which may not be this
        // delegate's line; this line stands in when the host names none.
        QsoEntryController* focused = host->lineWithKeyboardFocus();
        if (!focused)
            focused = m_line;
        if (!focused->hisCallIsEmpty())
            messages.deleteNextMessageIfItsAltCQ(true);
        if (messages.is2T2RRunAndPounce()) {
            const QString key =
                focus == 0 ? QStringLiteral("Radio1Submode") : QStringLiteral("Radio2Submode");
            // Radio1Submode is read for focus 0 and Radio2Submode for other values; a submode of 1
            // leaves the repeating CQ running.
            if (EntryDefaults::integer(key) != 1)
                messages.abortRepeatCQ();
        }
        return;
    }
    if (config != 0) {
        if (focus == host->transmitFocus()) {
            messages.abortCQ();
            messages.abortRepeatCQ();
        }
        return;
    }
    // With routing on, typing stops the repeat only in normal CQ mode; with routing off the mode
    // does not matter. In both cases the keyboard focus must match the transmitting radio.
    if (services().radios->keyboardFocusMatchesTransmitRadio() && (messages.isNormalCQMode() || !routing))
        messages.abortRepeatCQ();
}

void QsoEntryDelegate::didFailToValidate(const QString& description, bool controlHeld)
{
    if (!m_line)
        return;
    // An empty description means there is no character to handle, yet the keystroke still ends the
    // highlight of a pre-filled field. A blank does not, because it moves on and leaves the value
    // as it was.
    if (!dynamic_cast<CallEntryDelegate*>(this) && description != u" ")
        m_line->clearFieldHighlight(m_tag);
    if (description.isEmpty())
        return;
    // After the keystroke is finished.
    QPointer<QsoEntryController> line = m_line;
    // The line is both context and captured guard, so the call is dropped if the line dies before
    // the event loop reaches it. The raw this relies on the line owning its delegates: a delegate
    // must not be destroyed before its line.
    QMetaObject::invokeMethod(
        m_line.data(),
        [this, line, description, controlHeld] {
            if (line)
                handleSpecialCharacter(description, controlHeld);
        },
        Qt::QueuedConnection);
}

// ---- Key commands -------------------------------------------------------------------------

bool QsoEntryDelegate::doCommandBySelector(EntryCommand command, bool shiftHeld)
{
    if (!m_line)
        return false;
    EntryHost* host = m_line->host();
    switch (command) {
    case EntryCommand::InsertNewline:
        // Enter runs the magic message only under protocol version 2. Under version 1 Enter logs,
        // and the SpecialKeyMagicMessage key in handleSpecialCharacter starts the sequence
        // instead.
        if (EntryDefaults::integer(QStringLiteral("MagicMessageProtocolVersion")) == 2) {
            host->doMagicMessage();
        } else {
            // The view has taken the key whole: nothing of the keystroke is left to finish.
            host->logIt();
        }
        return true;
    case EntryCommand::InsertTab:
        selectFieldWithTag(nextFieldForInsertTab());
        return true;
    case EntryCommand::InsertBacktab:
        selectFieldWithTag(nextFieldForInsertBackTab());
        return true;
    case EntryCommand::MoveUp:
        services().messages->incrementSpeed();
        return true;
    case EntryCommand::MoveDown:
        services().messages->decrementSpeed();
        return true;
    case EntryCommand::ScrollToBeginningOfDocument:
        m_line->requestSelection(m_tag, {0, 0});
        return true;
    case EntryCommand::ScrollToEndOfDocument:
        m_line->requestSelection(m_tag, {int(m_line->fieldText(m_tag).size()), 0});
        return true;
    case EntryCommand::Delete:
        shiftHeld ? host->clearUnfocusedQsoEntry() : host->clearFocusedQsoEntry();
        return true;
    case EntryCommand::Other:
        break;
    }
    return false;
}

// ---- Special characters -------------------------------------------------------------------

const QStringList& QsoEntryDelegate::specialKeyNames()
{
    // The position in this list is the case number in handleSpecialCharacter: index 4,
    // SpecialKeyCq, runs case 4. Moving a name without renumbering the switch makes keys run the
    // wrong command. The formatter keeps its own list of the same names, where a new key belongs
    // too.
    static const QStringList names = {
        QStringLiteral("SpecialKeyStopSending"),
        QStringLiteral("SpecialKeyBeginQSO"),
        QStringLiteral("SpecialKeyEndQSO"),
        QStringLiteral("SpecialKeyHisCallAndExchange"),
        QStringLiteral("SpecialKeyCq"),
        QStringLiteral("SpecialKeyExchange"),
        QStringLiteral("SpecialKeyExchangeAndLogIt"),
        QStringLiteral("SpecialKeyMyCall"),
        QStringLiteral("SpecialKeySpotTone"),
        QStringLiteral("SpecialKeyShortAcknowledgeAndLogIt"),
        QStringLiteral("SpecialKeyAcknowledgeAndLogIt"),
        QStringLiteral("SpecialKeyHisCallAndAcknowledgeAndLogit"),
        QStringLiteral("SpecialKeyActivities"),
        QStringLiteral("SpecialKeyMagicMessage"),
        QStringLiteral("SpecialKeyCorrectLastQSO"),
    };
    return names;
}

// Reading a key also repairs its setting: "+-" is cut to "+", stored and returned, while "A" is
// erased and the null character comes back.
QChar QsoEntryDelegate::specialKeyChar(const QString& key)
{
    UserDefaults& d = UserDefaults::standard();
    QString text = d.string(key);
    if (text.isEmpty())
        return QChar();
    if (text.size() >= 2) {
        text = text.left(1);
        d.setString(key, text);
    }
    if (!QsoEntryFormatter::isSpecialCharacter(text.at(0))) {
        // A bad setting must not shadow ordinary typing.
        d.setString(key, QString());
        return QChar();
    }
    return text.at(0);
}

void QsoEntryDelegate::handleSpecialCharacter(const QString& character, bool controlHeld)
{
    if (!m_line || controlHeld || character.isEmpty())
        return;
    if (character == u" ") {
        simulateSpacebar();
        return;
    }
    const QChar c = character.at(0);
    const QStringList& keys = specialKeyNames();
    int which = -1;
    // The first match ends the search, so if two settings hold the same character the one earlier
    // in the list wins.
    for (int i = 0; i < keys.size() && which < 0; ++i)
        if (specialKeyChar(keys.at(i)) == c)
            which = i;
    if (which < 0) {
        // Neither space nor a key command: a character the field does not take.
        m_line->showRefusal(character);
        return;
    }
    EntryMessageSender& m = *services().messages;
    switch (which) {
    case 0:
        m.stopTransmitting();
        break;
    case 1:
        m.sendBeginQsoMessage();
        break;
    case 2:
        m.sendEndQsoMessage();
        break;
    case 3:
        m.sendHisCallAndExchangeMessages();
        break;
    case 4:
        m.sendMessage(1);
        break;
    case 5:
        m.sendMessage(2);
        break;
    case 6:
        m.sendExchangeAndLogit();
        break;
    case 7:
        m.sendMessage(4);
        break;
    case 8:
        services().radios->toggleSpotTone();
        break;
    case 9:
        m.sendShortAcknowledgeMessageAndLogit();
        break;
    case 10:
        m.sendAcknowledgeMessageAndLogit();
        break;
    case 11:
        m.sendHisCallAndAcknowledgeMessagesAndLogit();
        break;
    case 12: {
        const quint64 hz = services().radios->radio(2).mainReceiveFrequency;
        services().bandActivity->showAndFocusTable(int(Bands::bandForFrequency(hz)));
        break;
    }
    case 13:
        if (EntryDefaults::integer(QStringLiteral("MagicMessageProtocolVersion")) == 1)
            m.doMagicMessage(m_line);
        break;
    case 14:
        m_line->host()->correctLastQso();
        break;
    default:
        break;
    }
}

// ---- Field orders -------------------------------------------------------------------------

QList<int> QsoEntryDelegate::visibleEntryFieldTags() const
{
    if (!m_line)
        return {};
    const bool hideSent = EntryDefaults::boolean(QStringLiteral("HideSentReportField"));
    const bool hideReceived = EntryDefaults::boolean(QStringLiteral("HideReceivedReportField"));
    QList<int> tags;
    for (int tag : m_line->activeTags())
        if (tag >= 0 && tag <= 13 && !(tag == 10 && hideSent) && !(tag == 11 && hideReceived))
            tags.append(tag);
    return tags;
}

// A field that is not in the visible list has no neighbours, so either direction leads to the
// first field. With no visible fields the walk stays where it is.
int QsoEntryDelegate::p_stepFrom(int from, int step) const
{
    const QList<int> tags = visibleEntryFieldTags();
    if (tags.isEmpty())
        return from;
    const qsizetype at = tags.indexOf(from);
    if (at < 0)
        return tags.first();
    const qsizetype n = tags.size();
    // The remainder of a negative number is negative in C++, hence the second addition. With five
    // fields, stepping back from index 0 gives -1, then 4, the last field; stepping on from index
    // 4 gives 0.
    return tags.at(((at + step) % n + n) % n);
}

int QsoEntryDelegate::nextFieldForInsertTab() const
{
    return p_stepFrom(m_tag, 1);
}

int QsoEntryDelegate::nextFieldForInsertBackTab() const
{
    return p_stepFrom(m_tag, -1);
}

int QsoEntryDelegate::nextFieldForSpacebar()
{
    const ContestRulesBase* rules = m_line ? m_line->host()->rules() : nullptr;
    if (rules && m_tag == EntryTags::Call && !m_line->didFocusFromCallToSSSerialNumber && rules->isARRLSweepstakes()) {
        // The flag is set before the serial field is looked for, so the jump is tried once; if the
        // serial is not shown, this space takes the ordinary walk below.
        m_line->didFocusFromCallToSSSerialNumber = true;
        if (visibleEntryFieldTags().contains(EntryTags::Serial))
            return EntryTags::Serial;
    }
    // Space passes over the reports: with call, sent report, received report and info in that
    // order, it goes from the call straight to info. Tab still stops at visible reports.
    int next = p_stepFrom(m_tag, 1);
    if (next == EntryTags::ReceivedReport) {
        next = p_stepFrom(next, 1);
    } else if (next == EntryTags::SentReport) {
        next = p_stepFrom(next, 1);
        if (next == EntryTags::ReceivedReport)
            next = p_stepFrom(next, 1);
    }
    return next;
}

void QsoEntryDelegate::simulateSpacebar()
{
    selectFieldWithTag(nextFieldForSpacebar());
}

void QsoEntryDelegate::simulateTab()
{
    selectFieldWithTag(nextFieldForInsertTab());
}

// The line asks for the running edit to end before it asks for the focus, so the field being left
// can finish its own work first.
void QsoEntryDelegate::selectFieldWithTag(int tag)
{
    if (m_line)
        m_line->requestFieldFocus(tag);
}

// ---- Entering and leaving -----------------------------------------------------------------

EntrySelection QsoEntryDelegate::changeSelection(const QString& text, EntrySelection platform)
{
    if (EntryDefaults::boolean(QStringLiteral("MoveToEndWhenFocusQSOEntryField")))
        return {int(text.size()), 0};
    return platform;
}

void QsoEntryDelegate::controlTextDidEndEditing(const QString& text)
{
    (void)text;
}

QStringList QsoEntryDelegate::completions(const QString& partial) const
{
    (void)partial;
    return {};
}

EntrySelection ReportEntryDelegate::changeSelection(const QString& text, EntrySelection)
{
    // For "599" the middle digit is selected, so typing 7 gives "579". The cursor setting used by
    // the base class has no effect here.
    if (text.size() >= 2)
        return {1, 1};
    return {int(text.size()), 0};
}

void ReportEntryDelegate::controlTextDidEndEditing(const QString&)
{
    if (!m_line)
        return;
    if (m_tag != EntryTags::SentReport && m_tag != EntryTags::ReceivedReport) {
        qWarning("%s, unexpected text field tag: %ld", "controlTextDidEndEditing", long(m_tag));
        return;
    }
    if (m_line->fieldText(m_tag).isEmpty())
        m_line->changeEntryWithTag(m_tag, QsoEntryController::defaultReportForQsoModeName(m_line->qso().mode()),
                                   true);
}

void StatusEntryDelegate::controlTextDidEndEditing(const QString&)
{
    if (m_line)
        m_line->updateEntryStatus();
}

QStringList ClubNameEntryDelegate::completions(const QString& partial) const
{
    return beginningWith(RSGBClubs::sharedRSGBClubs().rsgbClubCodes(), partial);
}

// Returns a reference to one static function object, so assigning to it sets the provider for the
// whole program. The provider may be empty or return null; completions() checks both.
std::function<const ContestRulesBase*()>& InfoEntryDelegate::sentExchangeRules()
{
    static std::function<const ContestRulesBase*()> provider;
    return provider;
}

namespace {
// The county codes the station may send, sorted, when it is inside the area and sends
// counties; empty otherwise.
QStringList sentCountyCodes(const ContestRulesBase& rules)
{
    if (!rules.isInside() || !rules.sentInfoIsCounties())
        return {};
    const std::shared_ptr<const RegionTable> table = rules.sentCounties();
    if (!table)
        return {};
    QStringList codes = table->keys();
    std::sort(codes.begin(), codes.end());
    return codes;
}
} // namespace

QStringList InfoEntryDelegate::completions(const QString& partial) const
{
    QStringList codes;
    if (m_line) {
        if (const ContestRulesBase* rules = m_line->host()->rules())
            codes = rules->infoCodes();
    } else if (sentExchangeRules()) {
        if (const ContestRulesBase* rules = sentExchangeRules()())
            codes = sentCountyCodes(*rules);
    }
    // Having no codes gives a list with one empty string, while codes that do not match the
    // partial give an empty list; a caller that counts entries sees 1 and 0.
    if (codes.isEmpty())
        return {QString()};
    return beginningWith(codes, partial);
}

void InfoEntryDelegate::controlTextDidEndEditing(const QString&)
{
    if (!m_line)
        return;
    m_line->updateEntryStatus();
    m_line->updatePartials();
}
