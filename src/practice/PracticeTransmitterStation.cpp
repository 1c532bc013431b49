/*
 * Turns the operator's numbered messages into keyed pieces and follows the QSO they make up.
 * transmitMessage picks a case by number, updates the QSO state and the report, and queues the
 * pieces; operationComplete later sees each piece end and tells the link once no more text waits.
 * A hash ties the last piece of a split message to the engine's item, so the link gets back the
 * item it supplied. All stations share one link pointer, which may be null.
 */
#include "practice/PracticeTransmitterStation.h"

#include "contest/ContestRulesBase.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeSystemLog.h"

namespace {
// Not owned: whoever installs a link must keep it alive until another, or null, replaces it.
PracticeOperatorLink* g_link = nullptr;

// Empty when there are no rules or when they put the operator on neither side.
std::optional<bool> operatorInside()
{
    const auto& rules = PracticeEnvironment::current().rules;
    if (rules && rules->isInside())
        return true;
    if (rules && rules->isOutside())
        return false;
    return std::nullopt;
}
} // namespace

PracticeOperatorLink* PracticeTransmitterStation::link()
{
    return g_link;
}

void PracticeTransmitterStation::setLink(PracticeOperatorLink* link)
{
    g_link = link;
}

PracticeTransmitterStation::PracticeTransmitterStation(const QString& call, quint64 band, qint64 mode, int radio)
    : SimulatedStation(call, band, mode, operatorInside(),
                       PracticeEnvironment::current().radioState(radio).hasSubReceiver),
      m_radio(radio)
{
}

qint64 PracticeTransmitterStation::role() const
{
    if (!g_link)
        return m_role;
    const qint64 focus = g_link->transmitFocus();
    const auto& env = PracticeEnvironment::current();
    // With two transmitters, focus 1 reads radio 2's submode and any other focus radio 1's, and a
    // nonzero submode means search and pounce. In the other modes the focus alone decides.
    if (env.opMode == PracticeEnvironment::TwoTxTwoRx) {
        const qint64 submode = focus == 1 ? env.radio2Submode : env.radio1Submode;
        return submode != 0 ? PracticeRole::SearchAndPounce : PracticeRole::Run;
    }
    return focus == 1 ? PracticeRole::SearchAndPounce : PracticeRole::Run;
}

void PracticeTransmitterStation::startStation()
{
    // The base start comes first; m_source is used unchecked below and must exist by then. The
    // resets that follow drop callers, report and completions from an earlier run.
    SimulatedStation::startStation();
    m_qrzStations = {};
    m_currentSentCall.reset();
    m_report.reset();
    m_inQSO = false;
    m_completion.clear();
    updateFrequenciesFromRadio();
    const UserDefaults& d = UserDefaults::standard();
    const bool second = m_radio == 1;
    // The floors of 5 and, for the pitch, 100 are applied while the value is still signed, so a
    // zero or negative setting cannot turn into a huge unsigned one.
    m_source->setWpm(uint64_t(std::max<qint64>(5, d.integer(second ? QStringLiteral("WKRadio2Speed")
                                                                   : QStringLiteral("WKRadio1Speed")))));
    m_source->setPitch(uint64_t(std::max<qint64>(100, d.integer(second ? QStringLiteral("PracticeRadioTwoTransmitPitchHz")
                                                                      : QStringLiteral("PracticeRadioOneTransmitPitchHz")))));
    // The setting is a percentage: 50 gives an amplitude of 0.5.
    m_source->setAmplitude(float(d.doubleValue(second ? QStringLiteral("PracticeRadioTwoTransmitAmplitudePercent")
                                                      : QStringLiteral("PracticeRadioOneTransmitAmplitudePercent"))
                                 / 100.0));
}

void PracticeTransmitterStation::updateFrequenciesFromRadio()
{
    const PracticeRadioState state = PracticeEnvironment::current().radioState(m_radio);
    m_txFrequency = state.txFrequency;
    // A main receive frequency of 0 counts as unset and falls back to the transmit frequency; the
    // sub receiver's is stored as it comes.
    m_rxFrequency = state.mainReceiveFrequency ? state.mainReceiveFrequency : state.txFrequency;
    m_rxSubFrequency = state.subReceiveFrequency;
}

void PracticeTransmitterStation::handleMessage(const PracticeMessagePtr& item)
{
    // Only a SimulatedStation is recorded as a caller; for another sender the cast gives null and
    // the message is ignored.
    if (PracticeMessageDecoder::messageIsHisCall(*item, role()))
        if (auto caller = std::dynamic_pointer_cast<SimulatedStation>(item->txStation))
            addQrzStation(caller);
}

MorseOpcodeRef PracticeTransmitterStation::transmit(qint64 messageID, const QString& text, const QVariantMap& info)
{
    return sendMessage(createMessage(messageID, text, info), role(), 0.0, false);
}

void PracticeTransmitterStation::markQsoStarted()
{
    m_inQSO = true;
    updateMaxCallers();
}

void PracticeTransmitterStation::markQsoComplete()
{
    // Count and flag change first, so updateMaxCallers runs against the new state.
    m_sawtoothStationsWorked += 1;
    m_inQSO = false;
    updateMaxCallers();
}

void PracticeTransmitterStation::p_newReport()
{
    m_report = std::make_shared<PracticeQsoReport>(role(), m_radio);
}

MorseOpcodeRef PracticeTransmitterStation::p_send(qint64 messageID, const QString& text,
                                                  const MessageQueueItemPtr& completion, const QVariantMap& info)
{
    // The completion is stored before keying so that operationComplete can find it by the
    // message's address. A piece without one gets no entry.
    MessageQueueItemPtr message = createMessage(messageID, text, info);
    if (completion)
        m_completion.insert(message.get(), completion);
    return sendMessage(message, role(), 0.0, false);
}

void PracticeTransmitterStation::p_sendUnchanged(const MessageQueueItemPtr& item)
{
    // No hash entry is needed: the engine's item is itself the message, and operationComplete
    // falls back to that.
    sendMessage(item, role(), 0.0, false);
}

void PracticeTransmitterStation::p_sendCall(const MessageQueueItemPtr& completion, bool withCompletion)
{
    // The call comes from the entry line at this moment, not from the engine's item. All callers
    // travel with the message, whatever their band, but the closest one is sought on the transmit
    // band alone.
    const QString call = g_link ? g_link->hisCall() : QString();
    QVariantMap info;
    QVariantMap callers;
    for (auto it = m_qrzStations.cbegin(); it != m_qrzStations.cend(); ++it)
        callers.insert(it.key(), QVariant::fromValue((*it) ? (*it)->station : PracticeStationPtr()));
    info.insert(QStringLiteral("QrzStations"), callers);
    if (QrzStationEntryPtr closest = PracticeStationUtils::closestCallerTo(call, currentTxBand(), m_qrzStations))
        info.insert(QStringLiteral("ClosestStation"), QVariant::fromValue(closest->station));
    // Keeping the opcode is what lets updateSentCall change the call while it is being keyed.
    m_currentSentCall = p_send(PracticeMessageID::Call, call, withCompletion ? completion : nullptr, info);
}

void PracticeTransmitterStation::transmitMessage(const MessageQueueItemPtr& item)
{
    if (!item)
        return;
    // From here an edit of the entry line no longer reaches a call sent by an earlier message;
    // p_sendCall sets the opcode again.
    m_currentSentCall.reset();
    const qint64 n = item->messageID;
    const QString text = item->message;
    const QString myCall = PracticeEnvironment::current().myCall;
    if (!m_report)
        p_newReport();
    auto textFor = [](qint64 id) { return g_link ? g_link->messageText(id) : QString(); };
    switch (n) {
    case -6: case 1: case 52: case 53:
        m_inQSO = false;
        p_newReport();
        p_sendUnchanged(item);
        break;
    case -5: {
        markQsoStarted();
        // The star marks the place of his call: "TU *5NN" becomes free text "TU ", the call, and
        // "5NN" as message 2. Only the last piece carries the item, so the link hears of the whole
        // message once.
        const qsizetype star = text.indexOf(QLatin1Char('*'));
        // Without a star a placeholder text is keyed with the item attached, so the link still
        // learns that the message ended.
        if (star < 0) {
            PracticeSystemLog::write(QStringLiteral("Error: No call found in MagicMessageRunContinue message: %1").arg(text));
            p_send(PracticeMessageID::FreeText, QStringLiteral("DUH"), item);
            break;
        }
        const QString before = text.left(star);
        if (!before.isEmpty())
            p_send(PracticeMessageID::FreeText, before, nullptr);
        p_sendCall(item, false);
        p_send(2, text.mid(star + 1), item);
        break;
    }
    case -4: case -1: case 3: case 9: case 20: case 23: case 26: case 50:
        markQsoComplete();
        // The report is closed with the callers present now, before the message is queued.
        if (m_report)
            m_report->endQSOWithCallers(m_qrzStations);
        p_sendUnchanged(item);
        break;
    case -3: {
        markQsoStarted();
        p_newReport();
        // An empty own call is excluded because indexOf would find it at 0. With K1ABC, "DE K1ABC
        // K" splits into "DE ", the call as message 4 and " K"; whichever piece comes last carries
        // the item.
        const qsizetype at = myCall.isEmpty() ? -1 : text.indexOf(myCall);
        if (at < 0) {
            PracticeSystemLog::write(QStringLiteral("Error: No call found in MagicMessagePounceBegin message: %1").arg(text));
            p_send(PracticeMessageID::FreeText, QStringLiteral("DUH"), item);
            break;
        }
        const QString before = text.left(at);
        const QString after = text.mid(at + myCall.size());
        if (!before.isEmpty())
            p_send(PracticeMessageID::FreeText, before, nullptr);
        if (after.isEmpty()) {
            p_send(4, myCall, item);
        } else {
            p_send(4, myCall, nullptr);
            p_send(PracticeMessageID::FreeText, after, item);
        }
        break;
    }
    case -2: case 2: case 6: case 7: case 8: case 54:
        markQsoStarted();
        p_sendUnchanged(item);
        break;
    case 0:
        cancel(QStringLiteral("User Aborted: %1").arg(text));
        // The keys are bare addresses, so a stale entry could be matched to a later message
        // allocated at the same place.
        m_completion.clear();
        break;
    case 4: case 62:
        // In search and pounce, sending one's own call opens a new contact and so a new report; in
        // run the current report goes on.
        if (role() == PracticeRole::SearchAndPounce)
            p_newReport();
        markQsoStarted();
        p_send(4, myCall, item);
        break;
    case 5:
        markQsoStarted();
        p_sendCall(item, true);
        break;
    case 10:
        p_sendUnchanged(item);
        break;
    case 22: case 60:
        markQsoStarted();
        // Call, space and exchange are separate pieces so that the call alone stays editable. The
        // exchange text is the link's, and empty without one.
        p_sendCall(item, false);
        p_send(PracticeMessageID::FreeText, QStringLiteral(" "), nullptr);
        p_send(2, textFor(2), item);
        break;
    case 61:
        markQsoComplete();
        // Keyed as message 23 with the link's text for it, while the item handed back at the end
        // is still the original one.
        p_send(23, textFor(23), item);
        if (m_report)
            m_report->endQSOWithCallers(m_qrzStations);
        break;
    case 63:
        markQsoComplete();
        p_send(50, textFor(50), item);
        break;
    default:
        if (g_link)
            g_link->refuseMessage(QStringLiteral("Unhandled messageID %1 (%2)").arg(n).arg(text));
        break;
    }
    // The engine's number is recorded, not those of the pieces. Doing it after the switch puts the
    // number in the new report when a case has begun one.
    if (m_report)
        m_report->addTransmittedMessageID(n);
}

void PracticeTransmitterStation::updateSentCall(const QString& call)
{
    // The opcode is null once the call has ended or been cancelled, and the edit is then ignored.
    if (!m_currentSentCall || !m_source)
        return;
    if (m_currentSentCall->text() == call)
        return;
    m_source->replaceTextOpcode(m_currentSentCall, call);
}

void PracticeTransmitterStation::qsoWasLoggedFor(const QString& call, quint64 remainingQSOs)
{
    (void)call;
    // While part of the exchange is still to be logged, the same report carries on.
    if (remainingQSOs == 0)
        p_newReport();
}

bool PracticeTransmitterStation::operationComplete(MorseSource& source, const MorseOpcodeRef& opcode, uint64_t flags,
                                                   uint64_t bus)
{
    if (!SimulatedStation::operationComplete(source, opcode, flags, bus))
        return false;
    // The cast is unchecked: a user object on these opcodes must be a PracticeMessageQueueItem.
    auto item = std::static_pointer_cast<PracticeMessageQueueItem>(opcode->userObject());
    const bool isSentCall = m_currentSentCall && m_currentSentCall == opcode;
    if (isSentCall)
        m_currentSentCall.reset();
    // A cancelled piece gives up its hash entry without a word to the link.
    if (flags & MorseSource::kFlagsCancelled) {
        if (item && item->message)
            m_completion.remove(item->message.get());
        return true;
    }
    MessageQueueItemPtr completion;
    if (item && item->message) {
        // The entry is taken even if more text waits, and is then dropped unannounced, so of
        // several queued messages only the last is reported.
        completion = m_completion.take(item->message.get());
        if (!completion)
            completion = item->message;
    }
    const bool more = (flags & MorseSource::kFlagsMoreWaiting) || source.hasPendingOpsOfType({MorseOpcode::Text});
    if (!more && g_link && completion)
        g_link->didEndTransmittingMessage(completion);
    // currentString is used rather than the message's own text, since the call may have been
    // edited after queueing. A call with "?" is a partial one and is neither cached nor reported.
    if (item && item->message && item->message->messageID == PracticeMessageID::Call &&
        !item->currentString.contains(QLatin1Char('?'))) {
        if (g_link)
            g_link->cacheSentCall(item->currentString, m_radio);
        if (m_report)
            m_report->addSentCall(item->currentString);
    }
    return true;
}
