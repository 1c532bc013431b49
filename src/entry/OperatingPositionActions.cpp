// The operating position's commands on its two entry lines: clearing, copying and moving entries, taking over
// the pounce frequency, the partner's call, spots, band-activity entries, the station's last
// QSO and relearning the exchange history. Focus changes live in OperatingPositionFocus.cpp.
#include "entry/OperatingPosition.h"

#include "entry/CallEntryDelegate.h"
#include "entry/EntryDefaults.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

namespace {
EntryServices& services()
{
    return EntryServices::shared();
}

// Spot texts go to the DX cluster: no control character (CR, LF, ...) may pass.
QString withoutControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // U+2028 and U+2029 are separators by category and not Other_Control, so both have to be
    // tested by name. "AA\r\nBB" comes out as "AABB": characters are dropped, not replaced by
    // spaces, and an empty text stays empty.
    for (QChar c : text)
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator &&
            c != QChar::ParagraphSeparator)
            out.append(c);
    return out;
}
} // namespace

// The order matters. Nearby activities go first, so that the one created afterwards for the call
// is not swept away with them. The wipe comes last because addActivityForCall reads the call and
// frequency from the entry line.
void OperatingPosition::clearFocusedQsoEntry()
{
    if (EntryDefaults::boolean(QStringLiteral("ClearRemovesNearbyActivities"))) {
        const quint64 hz = services().radios->radio(2).mainReceiveFrequency;
        services().bandActivity->clearNearbyEntries(int(Bands::bandForFrequency(hz)), hz);
    }
    if (EntryDefaults::boolean(QStringLiteral("ClearCreatesActivity")))
        addActivityForCall();
    wipeAndUnfilterLog();
}

// The log table is reset even when neither line has the keyboard focus; only the wipe depends on a
// focused line.
void OperatingPosition::wipeAndUnfilterLog()
{
    if (QsoEntryController* line = entryControllerWithKeyboardFocus())
        line->wipe();
    m_log.window().resetTableFilterAndSortNewestFirst();
}

// Clears the line without the keyboard focus, then sets the focus again to the side that had it
// and selects that line, so typing goes on where it was. A focus value other than 0 or 1 leaves
// both lines untouched.
void OperatingPosition::clearUnfocusedQsoEntry()
{
    if (m_keyboardFocus == 1) {
        m_run->clear();
        setKeyboardFocus(1);
        m_pounce->select();
    } else if (m_keyboardFocus == 0) {
        m_pounce->clear();
        setKeyboardFocus(0);
        m_run->select();
    }
}

void OperatingPosition::copyPounceToRun()
{
    const TransientQso source = m_pounce->qso();
    m_run->copyRadio(source);
}

void OperatingPosition::copyRunToPounce()
{
    const TransientQso source = m_run->qso();
    m_pounce->copyRadio(source);
}

// The source is the side with the keyboard focus: 0 copies run to pounce, 1 copies pounce to run.
void OperatingPosition::copyFocusedToUnfocused()
{
    if (m_keyboardFocus == 0)
        copyRunToPounce();
    else if (m_keyboardFocus == 1)
        copyPounceToRun();
}

// Moves the received exchange only; frequencies and mode of the pounce line are not carried over.
// A caller that wants those as well must copy the radio data first, as stealFrequency does.
void OperatingPosition::moveQsoFromPounceToRun()
{
    // Copied by value before either line is wiped, because the exchange is still needed after both
    // wipes.
    const TransientQso pounce = m_pounce->qso();
    m_run->wipe();
    m_run->qso().receivedExchange = pounce.receivedExchange;
    m_pounce->wipe();
    // The exchange was written straight into the run line's QSO. Handing a copy of the result back
    // through changeToQso lets the controller take it over as a new QSO without reading from the
    // object it is replacing.
    const TransientQso run = m_run->qso();
    m_run->changeToQso(run);
    setKeyboardFocus(0);
    m_run->callEntryDelegate().moveToEndOfCall();
}

// Works only while the transmit focus is on pounce. The radio data must be copied before the move,
// which wipes the pounce line, and the focus change must come last: in configurations 1 and 2 it
// takes a copy of the run line's QSO and later tunes the radio to it.
void OperatingPosition::stealFrequency()
{
    if (m_transmitFocus != 1)
        return;
    const TransientQso pounce = m_pounce->qso();
    m_run->copyRadio(pounce);
    moveQsoFromPounceToRun();
    changeTransmitFocusToRun();
}

void OperatingPosition::moveCallFromRunToPounce()
{
    // Read before the wipe, which would empty it.
    const QString call = m_run->hisCall();
    m_run->wipe();
    m_pounce->changeCallFieldContent(call);
}

void OperatingPosition::grabPounceWPMFromActivity()
{
    if (m_pounce->hisCallIsEmpty())
        return;
    const TransientQso& q = m_pounce->qso();
    // A band stored in the QSO wins; a band of 0 counts as unknown and is worked out from the
    // receive frequency.
    const int band = int(q.band() ? q.band() : Bands::bandForFrequency(q.mainReceiveFrequency));
    const int wpm = services().bandActivity->wpmForCall(band, q.receivedExchange.call());
    if (wpm < 1)
        return;
    // The pounce speed control remembers whose speed it stands for and is greyed out.
    setProperty("pounceWordsPerMinuteTag", QStringLiteral("WKRadio2Speed"));
    setProperty("pounceWordsPerMinuteEnabled", false);
    services().messages->setKeyerSpeed(wpm);
}

// Returns true only when a QSO was really deleted. An empty log, no QSO of this station or a
// refused deletion gives false, with nothing broadcast or saved.
bool OperatingPosition::deleteLastQso()
{
    // In partner mode the station name is ignored, so the latest QSO of the whole log is taken,
    // whoever made it.
    const bool partner = EntryDefaults::boolean(QStringLiteral("PartnerMode"));
    // stationName may be unset; the name is then empty and matches only QSOs logged without a
    // station name.
    const QString station = m_log.environment().stationName ? m_log.environment().stationName() : QString();
    // The station's own QSOs by exact name (never a pattern), latest by time and then by id.
    const PersistentQso* last = nullptr;
    for (const PersistentQso& q : m_log.persistentQsos()) {
        if (!partner && q.stationName != station)
            continue;
        // Equal times are settled by the higher row id: of two QSOs logged in the same second with
        // ids 41 and 42, number 42 is the last one.
        if (!last || q.timeStamp > last->timeStamp ||
            (q.timeStamp == last->timeStamp && q.rowId > last->rowId))
            last = &q;
    }
    if (!last)
        return false;
    // Taken before the deletion, because the peers are sent the QSO's contents after it has left
    // the log.
    const TransientQso copy = last->transientCopy();
    // Deleted here first: the peers hear of it only once it is gone from this log.
    if (!m_log.deleteQso(last->rowId))
        return false;
    m_log.environment().peers->broadcastDeleteQsos({copy});
    m_log.saveDocument();
    // The count is the one after the deletion. With a threshold of 500, a log left with 499 QSOs
    // has its check sheets reset, one left with 500 does not.
    if (m_log.qsoCount() < EntryDefaults::integer(QStringLiteral("AutoRebuildChecksheetsThreshold")))
        m_log.window().resetChecksheets();
    setSentExchangePromptString();
    return true;
}

void OperatingPosition::grabPartnerCall()
{
    if (!EntryDefaults::boolean(QStringLiteral("PartnerMode")))
        return;
    QsoEntryController* line = entryControllerWithKeyboardFocus();
    const QString partner = m_log.partnerPrompt();
    if (!line || partner.isEmpty())
        return;
    const QString text = line->callFieldContent();
    // A trailing comma means the partner's call is added to a list: with partner BB, "AA," becomes
    // "AA,BB", while "AA" is replaced by "BB".
    line->changeCallFieldContent(text.endsWith(u',') ? text + partner : partner);
}

// Records the focused entry twice, as a band activity and as a lesson for the exchange history.
// The entry itself is not logged.
void OperatingPosition::addActivityForCall()
{
    QsoEntryController* line = entryControllerWithKeyboardFocus();
    if (!line)
        return;
    // Has to run before the QSO is read below, so that the activity and the history get the entry
    // in its prepared state.
    line->prepareToCommitQso();
    const TransientQso& q = line->qso();
    services().bandActivity->createActivityWithQso(q.receivedExchange.call(), q.mainReceiveFrequency, q.mode());
    // A separate copy, so that the time filled in for the history does not end up in the entry
    // still on screen.
    TransientQso learnt = q;
    if (!learnt.timeStamp.isValid())
        learnt.timeStamp = Clock::shared().now();
    ExchangeArchiver::sharedExchangeArchiver().update(learnt, line->host()->rules());
    // Kept to the end because q refers to the line's own QSO, which the wipe empties.
    if (EntryDefaults::boolean(QStringLiteral("CreateActivityClearsQSOEntry")))
        wipeAndUnfilterLog();
}

// Takes the QSO from the focused line if it holds a call, otherwise the most recent one in the
// log. Without either, or when the call is not valid, no spot is posted.
void OperatingPosition::announceSpot()
{
    QsoEntryController* line = entryControllerWithKeyboardFocus();
    TransientQso q;
    if (line && !line->hisCallIsEmpty()) {
        q = line->qso();
        line->select();
    } else if (const PersistentQso* recent = m_log.mostRecentQso()) {
        q = recent->transientCopy();
    } else {
        return;
    }
    const QString call = q.receivedExchange.call();
    if (!services().callIsValid(call))
        return;
    const bool rovers = m_log.contestRules() && m_log.contestRules()->hasRovers();
    // Frequencies are held in Hz and spotted in kHz with two decimals: 14025500 becomes
    // "14025.50". The three values go into one arg call, so a percent sign inside one of them is
    // not taken for a placeholder. In contests with rovers the info field takes the place of the
    // mode.
    QString text = QStringLiteral("DX %1 %2 %3")
                       .arg(call, QString::number(double(q.mainReceiveFrequency) / 1000.0, 'f', 2),
                            rovers ? q.receivedExchange.info() : q.mode());
    // Only a split station gets the extra part: receiving on 14025500 and transmitting on 14027000
    // adds " QSX 14027.00".
    if (q.transmitFrequency() != q.mainReceiveFrequency)
        text += QStringLiteral(" QSX %1").arg(QString::number(double(q.transmitFrequency()) / 1000.0, 'f', 2));
    NotificationCenter::defaultCenter().post(QStringLiteral("DidAnnounceActivityNotification"), this,
                                             {{QStringLiteral("message"), withoutControlCharacters(text)}});
}

void OperatingPosition::callRefusedQtc()
{
    QsoEntryController* line = entryControllerWithKeyboardFocus();
    if (line && !line->hisCallIsEmpty())
        m_log.refusedQtcCallSet().insert(line->hisCall());
}

// Feeds each QSO of the log to the history under the run line's rules, so the run line must exist.
// The database is saved once after the loop and not per QSO.
void OperatingPosition::updateExchangeArchive()
{
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    const ContestRulesBase* rules = m_run->host()->rules();
    for (const PersistentQso& q : m_log.persistentQsos())
        history.update(q, rules);
    history.saveDatabase();
}

// Learns from a single QSO. Without a run line there is no host to ask for rules, and nothing is
// learnt.
void OperatingPosition::learnExchange(const TransientQso& q)
{
    if (!m_run)
        return;
    // The log tells of QSOs its rules judged to count: with the same rules their exchange is
    // known to be complete.
    const ContestRulesBase* rules = m_run->host()->rules();
    // The comparison is by identity: the run line must use the very rules object of the log.
    // Missing rules or another object take the ordinary update, which does not presume a complete
    // exchange.
    if (rules && rules == m_log.contestRules())
        ExchangeArchiver::sharedExchangeArchiver().updateCounted(q, rules);
    else
        ExchangeArchiver::sharedExchangeArchiver().update(q, rules);
}

// Batch form of learnExchange with the same test on the rules. When they match, the whole list is
// handed over at once along with shared ownership of the rules, which keeps them alive for as long
// as the archiver holds on to them. Otherwise the QSOs are learnt one by one.
void OperatingPosition::learnExchanges(const LearntQsos& counted)
{
    if (!m_run)
        return;
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    std::shared_ptr<const ContestRulesBase> rules = m_log.sharedRules();
    if (rules && rules.get() == m_run->host()->rules()) {
        history.learnCounted(counted, std::move(rules));
        return;
    }
    for (qsizetype k = 0; k < counted.size(); ++k)
        history.update(counted.at(k), m_run->host()->rules());
}

void OperatingPosition::doMagicMessage()
{
    services().messages->doMagicMessage(entryControllerWithKeyboardFocus());
}
