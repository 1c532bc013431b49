/*
 * Plays a queued voice message either as a recorded memory of the radio or as synthesised speech
 * with the transmitter keyed around it. On the speech path the text gets its call and phonetic
 * words, then speakString stops what is running, keys the radio and hands the text to the speaker.
 * The speaker's signals come back with an utterance number that is compared with
 * m_currentUtterance, where 0 means none. That number decides which report may release PTT and
 * post the end, so it is cleared before the end is posted.
 */
#include "messages/VoiceKeyer.h"
#include "messages/CallForStar.h"

#include <algorithm>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "log/Log.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"
#include "messages/VoicePhonetics.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

// The keyer's trace is debug output (QT_LOGGING_RULES="quorvel.voicekeyer.debug=true"); its
// errors are warnings.
Q_LOGGING_CATEGORY(lcVoiceKeyer, "quorvel.voicekeyer", QtInfoMsg)

namespace {

// Indexed by radio. These pointers do not own the keyers and turn null when a keyer is destroyed.
QPointer<VoiceKeyer> g_shared[2];

UserDefaults& settings()
{
    return UserDefaults::standard();
}

} // namespace

// Any radio value other than 1 counts as radio 0. The transformer asks the speaker for its voices
// at each lookup, so it needs no refresh when the installed voices change.
VoiceKeyer::VoiceKeyer(int radio, MessagesController* engine, VoiceKeyerRadioLink* radioLink,
                       std::unique_ptr<Speaker> speaker, QObject* parent)
    : QObject(parent),
      m_radio(radio == 1 ? 1 : 0),
      m_engine(engine),
      m_radioLink(radioLink),
      m_speaker(std::move(speaker)),
      m_transformer([this] { return m_speaker ? m_speaker->speechVoices() : QList<SpeechVoice>(); })
{
    if (m_speaker) {
        // The unique_ptr is the sole owner; a QObject parent left in place could delete the
        // speaker a second time.
        m_speaker->setParent(nullptr);
        connect(m_speaker.get(), &Speaker::didStartUtterance, this, &VoiceKeyer::p_didStart);
        connect(m_speaker.get(), &Speaker::didFinishUtterance, this, &VoiceKeyer::p_didFinish);
        connect(m_speaker.get(), &Speaker::didCancelUtterance, this, &VoiceKeyer::p_didCancel);
        connect(m_speaker.get(), &Speaker::speechError, this, &VoiceKeyer::p_error);
        connect(m_speaker.get(), &Speaker::willSpeakWord, this, [this](quint64 n, int, int) { p_willSpeakWord(n); });
        connect(m_speaker.get(), &Speaker::didPauseUtterance, this,
                [this](quint64) { p_diagnostic(QStringLiteral("didPauseSpeechUtterance: started")); });
        connect(m_speaker.get(), &Speaker::didContinueUtterance, this,
                [this](quint64) { p_diagnostic(QStringLiteral("didContinueSpeechUtterance: started")); });
        connect(m_speaker.get(), &Speaker::voicesChanged, this, &VoiceKeyer::p_refreshVoices);
    }
    // Has to run before the default voice is chosen, since that choice reads m_sortedVoices. The
    // defaults below are written just when the setting is empty, so a user's choice survives a
    // restart.
    p_refreshVoices();
    if (settings().array(QStringLiteral("VoiceKeyerDefaultVoice")).isEmpty() && !m_sortedVoices.isEmpty())
        settings().setValue(QStringLiteral("VoiceKeyerDefaultVoice"),
                            AVSpeechSynthesisVoiceTransformer::storedForm(m_sortedVoices.first()));
    const QStringList devices = availableOutputDevices();
    if (settings().string(QStringLiteral("VoiceKeyerDefaultOutputDevice")).isEmpty() && !devices.isEmpty())
        settings().setString(QStringLiteral("VoiceKeyerDefaultOutputDevice"), devices.first());
    m_expire = 0;
}

VoiceKeyer::~VoiceKeyer()
{
    // The speaker is destroyed after this body has run, so a signal sent during its teardown would
    // otherwise reach a keyer that is already partly gone.
    if (m_speaker)
        disconnect(m_speaker.get(), nullptr, this, nullptr);
}

VoiceKeyer* VoiceKeyer::sharedInstanceForRadio1()
{
    return g_shared[0].data();
}

VoiceKeyer* VoiceKeyer::sharedInstanceForRadio2()
{
    return g_shared[1].data();
}

VoiceKeyer* VoiceKeyer::sharedInstanceForRadio(int radio)
{
    return radio != 0 ? sharedInstanceForRadio2() : sharedInstanceForRadio1();
}

void VoiceKeyer::setSharedInstance(int radio, VoiceKeyer* keyer)
{
    g_shared[radio != 0 ? 1 : 0] = keyer;
}

QString VoiceKeyer::keyerTypeDefaultsKey() const
{
    return m_radio == 1 ? QStringLiteral("Radio2VoiceKeyerType") : QStringLiteral("Radio1VoiceKeyerType");
}

bool VoiceKeyer::isDVR() const
{
    // A type that is neither 0 nor 1 makes both this and isVoiceSynth false; handleMessage then
    // still takes the speech path, because it tests isDVR alone.
    return quint64(settings().integer(keyerTypeDefaultsKey())) == 0;
}

bool VoiceKeyer::isVoiceSynth() const
{
    return settings().integer(keyerTypeDefaultsKey()) == 1;
}

bool VoiceKeyer::isPlaying() const
{
    return m_speaker && m_speaker->isSpeaking();
}

SpeechVoice VoiceKeyer::voice() const
{
    return m_transformer.voiceFor(settings().value(QStringLiteral("VoiceKeyerDefaultVoice")));
}

bool VoiceKeyer::isPersonalVoice() const
{
    return voice().isValid();
}

QList<SpeechVoice> VoiceKeyer::availableVoices() const
{
    return m_sortedVoices;
}

void VoiceKeyer::p_refreshVoices()
{
    m_sortedVoices = m_speaker ? m_speaker->speechVoices() : QList<SpeechVoice>();
    // The stable sort keeps voices of the same name in the engine's order, so the first entry,
    // used as default and as fallback, does not change between refreshes.
    std::stable_sort(m_sortedVoices.begin(), m_sortedVoices.end(),
                     [](const SpeechVoice& a, const SpeechVoice& b) { return a.name < b.name; });
}

QStringList VoiceKeyer::availableOutputDevices() const
{
    QStringList names;
    for (const AudioDevice& d : AudioDevice::outputDevices())
        names.append(d.name);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- messages ---------------------------------------------------------------------------------

void VoiceKeyer::handleMessage(const MessageQueueItemPtr& item)
{
    if (!item)
        return;
    if (isDVR())
        handleMessageDVR(item);
    else
        handleMessageVoiceSynth(item);
}

void VoiceKeyer::handleMessageDVR(const MessageQueueItemPtr& item)
{
    // A playID of -1 means there is no recording to play. Any other value is left to the radio
    // link, and this method reports no end for it.
    if (item->playID != -1) {
        if (m_radioLink)
            m_radioLink->playDVRMessage(item);
        return;
    }
    // Nothing to play: the item itself ends, so a message that logs logs its QSO.
    if (m_radioLink)
        m_radioLink->setDvrIsPlaying(false);
    if (m_engine)
        m_engine->didEndTransmittingMessage(item);
}

void VoiceKeyer::handleMessageVoiceSynth(const MessageQueueItemPtr& item)
{
    // Nothing to speak: the engine is told directly that the item ended, without keying the radio
    // and without the end notification.
    if (item->playID == -1) {
        if (m_radioLink)
            m_radioLink->setVoicesynthIsPlaying(false);
        if (m_engine)
            m_engine->didEndTransmittingMessage(item);
        return;
    }
    if (m_radioLink)
        m_radioLink->setVoicesynthMessageQueueItem(item);
    QString text = item->message;
    const qint64 id = item->messageID;
    // An empty call just removes the star and is not cached as sent.
    if (text.contains(u'*')) {
        const QString call = m_engine ? callForStar(m_engine, *item) : QString();
        text.replace(u'*', call);
        if (!call.isEmpty() && m_engine)
            m_engine->cacheSentCall(call, m_radio);
    }
    // Must come after the star is filled in, so that a call inside brackets is spelled out. "[*]
    // 59" with the call A1B becomes "[A1B] 59", then "Alfa One Bravo 59" if those are the user's
    // words.
    text = VoicePhonetics::substitutePhonetics(text);
    if (text.isEmpty()) {
        // The radio has not been keyed yet, so posting the end is enough to let the message
        // finish.
        p_postEnd();
        return;
    }
    // Drops everything before the first letter, digit or slash and keeps the rest, line breaks
    // included: "?! CQ test" is spoken as "CQ test". A text with none of these characters ends
    // unspoken.
    static const QRegularExpression speakable(QStringLiteral("([A-Za-z0-9\\/]+.*)"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = speakable.match(text);
    if (!m.hasMatch()) {
        p_postEnd();
        return;
    }
    const QString say = m.captured(1);
    p_diagnostic(QStringLiteral("Speak: >%1<").arg(say));
    speakString(say, id);
}

VoiceKeyer::SettingsKeys VoiceKeyer::settingsKeysForMessage(qint64 n)
{
    // Several message numbers share one group of settings. Message 3 and message 23 both give 203
    // and so "VoiceKeyerMessage203Voice"; 16 gives 216, while 17 matches no case, stays 0 and uses
    // the default keys.
    int voiceMessage = 0;
    if (n >= 1 && n <= 16)
        voiceMessage = 200 + int(n);
    else if (n == 27 || n == 52 || n == 53)
        voiceMessage = 201;
    else if (n == 28 || n == 50 || n == 63 || n == 64)
        voiceMessage = 202;
    else if (n == 23 || n == 24 || n == 61)
        voiceMessage = 203;
    else if (n == 62)
        voiceMessage = 204;
    else if (n == 22 || n == 29 || n == 60)
        voiceMessage = 205;
    else if (n == 26)
        voiceMessage = 209;
    if (voiceMessage == 0)
        return {QStringLiteral("VoiceKeyerDefaultVoice"), QStringLiteral("VoiceKeyerDefaultRate"),
                QStringLiteral("VoiceKeyerDefaultPitchMultiplier")};
    return {QStringLiteral("VoiceKeyerMessage%1Voice").arg(voiceMessage),
            QStringLiteral("VoiceKeyerMessage%1Rate").arg(voiceMessage),
            QStringLiteral("VoiceKeyerMessage%1PitchMultiplier").arg(voiceMessage)};
}

void VoiceKeyer::speakString(const QString& text, qint64 messageID)
{
    const SettingsKeys keys = settingsKeysForMessage(messageID);
    SpeechRequest request;
    request.text = text;
    request.voice = m_transformer.voiceFor(settings().value(keys.voice));
    request.rate = settings().doubleValue(keys.rate);
    request.pitchMultiplier = settings().doubleValue(keys.pitchMultiplier);
    p_diagnostic(QStringLiteral("speakString: %1, %2, %3, %4").arg(messageID).arg(keys.voice, keys.rate,
                                                                                   keys.pitchMultiplier));
    // Ends the previous speech first. Its number is cleared there, so its late cancel report
    // cannot end the new message.
    stopSpeaking();
    if (!request.voice.isValid()) {
        // A message whose stored voice is missing or no longer installed is spoken with the first
        // voice by name.
        if (!m_sortedVoices.isEmpty())
            request.voice = m_sortedVoices.first();
    }
    if (!request.voice.isValid() || !m_speaker) {
        p_diagnostic(QStringLiteral("Error: no valid voice found"));
        // This call has not keyed the transmitter, hence false: p_fail then only clears the
        // playing flag.
        p_fail(messageID, QStringLiteral("no speech voice is installed"), false);
        return;
    }
    // Kept for p_error, whose signal carries an utterance number but no message number.
    m_currentMessageID = messageID;
    // Without a radio link this is false as well, so nothing is spoken unless a transmitter was
    // keyed.
    if (!assertPTT()) {
        p_fail(messageID, QStringLiteral("the transmitter could not be keyed"), false);
        return;
    }
    m_currentUtterance = m_speaker->speak(request);
}

void VoiceKeyer::stopSpeaking()
{
    // Either sign of activity counts, as the speaker may still be speaking after the number was
    // cleared. When both are absent PTT is left alone.
    const bool keyed = m_currentUtterance != 0 || (m_speaker && m_speaker->isSpeaking());
    // The utterance is no longer current before the engine hears of its cancellation: a stop
    // posts no end.
    m_currentUtterance = 0;
    if (keyed) {
        if (m_speaker)
            m_speaker->stop();
        deassertPTT();
    }
}

bool VoiceKeyer::assertPTT()
{
    // The playing flag is raised even when keying fails; speakString then goes through p_fail,
    // which lowers it again.
    const bool ok = m_radioLink && m_radioLink->assertPTT();
    if (m_radioLink)
        m_radioLink->setVoicesynthIsPlaying(true);
    return ok;
}

bool VoiceKeyer::deassertPTT()
{
    const bool ok = m_radioLink && m_radioLink->deassertPTT();
    if (m_radioLink)
        m_radioLink->setVoicesynthIsPlaying(false);
    return ok;
}

// ---- ends -------------------------------------------------------------------------------------

void VoiceKeyer::p_diagnostic(const QString& line)
{
    // The "Error: " prefix alone decides between warning and debug output, so the wording of a
    // line matters.
    if (line.startsWith(QLatin1String("Error: ")))
        qCWarning(lcVoiceKeyer).noquote() << line;
    else
        qCDebug(lcVoiceKeyer).noquote() << line;
    emit diagnostic(line);
}

void VoiceKeyer::p_postEnd()
{
    NotificationCenter::defaultCenter().post(kDidEndVoiceSynthPlay, this);
}

void VoiceKeyer::p_fail(qint64 messageID, const QString& reason, bool keyed)
{
    StatusLog::shared().informUser(
        QStringLiteral("Voice message %1 was not spoken: %2").arg(messageID).arg(reason), false);
    // Cleared before PTT is released and the end is posted, so a later report for this utterance
    // no longer matches and cannot end the message twice.
    m_currentUtterance = 0;
    if (keyed)
        deassertPTT();
    else if (m_radioLink)
        m_radioLink->setVoicesynthIsPlaying(false);
    p_postEnd();
}

void VoiceKeyer::p_didStart(quint64 n)
{
    if (n != m_currentUtterance)
        p_diagnostic(QStringLiteral("didStartSpeechUtterance: different uttrance between requested(%1) and "
                                    "delegate(%2)")
                         .arg(m_currentUtterance)
                         .arg(n));
    // The reported number becomes the current one even when it differs, and later finish, cancel
    // and error reports are matched against it.
    m_currentUtterance = n;
}

void VoiceKeyer::p_didFinish(quint64 n)
{
    if (m_currentUtterance == 0) {
        p_diagnostic(QStringLiteral("didFinishSpeechUtterance: saved utterance is nil, passed utterance is %1").arg(n));
        return;
    }
    if (n != m_currentUtterance) {
        p_diagnostic(QStringLiteral("didFinishSpeechUtterance: different utterance(%1)").arg(n));
        return;
    }
    // PTT stays keyed when the engine says the next queued message goes to the same radio, which
    // avoids dropping the transmitter between two messages.
    if (!m_engine || !m_engine->examineNextQueueSentToSameRadio())
        deassertPTT();
    // Clearing comes before posting: if an observer starts the next message at once, a later clear
    // would wipe the new utterance's number.
    m_currentUtterance = 0;
    p_postEnd();
}

void VoiceKeyer::p_didCancel(quint64 n)
{
    // Zero is tested separately because it would equal the idle value. Cancels caused by
    // stopSpeaking end here too, as it clears the number first; the rest of the method serves
    // cancels that come from elsewhere.
    if (n == 0 || n != m_currentUtterance)
        return;
    deassertPTT();
    m_currentUtterance = 0;
    p_postEnd();
}

void VoiceKeyer::p_error(quint64 n, const QString& reason)
{
    if (n == 0 || n != m_currentUtterance)
        return;
    // An utterance that is still current had the transmitter keyed for it, so p_fail is told to
    // release PTT.
    p_fail(m_currentMessageID,
           reason.isEmpty() ? QStringLiteral("the speech engine failed") : QStringLiteral("the speech engine failed (%1)").arg(reason),
           true);
}

void VoiceKeyer::p_willSpeakWord(quint64 n)
{
    const double w = settings().doubleValue(QStringLiteral("VoiceKeyerWDT"));
    const double now = Clock::shared().secondsSince1970();
    // Each word moves the deadline on by the watchdog time in seconds. A time of zero or less sets
    // no timer, so such a speech is never cut off here.
    m_expire = now + w;
    p_diagnostic(QString::asprintf("willSpeakRangeOfSpeechString: next one is %10.3f, %10.3f", now, w));
    if (w <= 0)
        return;
    // One timer runs per word and only the last matters. With 5 seconds and words at 100 and 102,
    // the timer firing at 105 finds the deadline at 107 and returns; the one at 107 ends the
    // speech if no further word came.
    Clock::shared().singleShot(w, this, [this, n] {
        const double t = Clock::shared().secondsSince1970();
        // The timer fires at the deadline itself; a millisecond's grace covers the rounding.
        if (t + 0.001 < m_expire || m_currentUtterance == 0)
            return;
        if (m_currentUtterance != n) {
            p_diagnostic(QString::asprintf("willSpeakRangeOfSpeechString: expired %10.3f, %10.3f, but not the same "
                                           "utterance. current utterance = %llu, passed utterance = %llu",
                                           t, m_expire, static_cast<unsigned long long>(m_currentUtterance),
                                           static_cast<unsigned long long>(n)));
            return;
        }
        p_diagnostic(QString::asprintf("willSpeakRangeOfSpeechString: expired %10.3f, %10.3f, utterance = %llu", t,
                                       m_expire, static_cast<unsigned long long>(n)));
        stopSpeaking(); // releases the transmitter even when the engine went quiet without a report
        m_currentUtterance = 0;
        // stopSpeaking posts no end, so it is posted here; otherwise the engine would get no end
        // notification for this message.
        p_postEnd();
    });
}
