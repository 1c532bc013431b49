/*
 * Connects one radio's receive audio to the simulated stations on the band it listens to.
 * syncAudio() brings the station table in line with the spectrum and compares the operator's
 * receive settings with those of the last full pass; applyBPFToAudio() turns the differences into
 * mute states and pitch shifts. The renderer is borrowed from createMixer() until stopGraph(), and
 * the table can be kept without one. Transmit calls go through to the operator's station, and
 * logQso() judges a logged contact by the exchanges the callers sent.
 */
#include "practice/PracticeGraph.h"

#include <QRegularExpression>
#include <cmath>

#include "audio/PracticeAudioRenderer.h"
#include "contest/ContestRulesBase.h"
#include "model/Bands.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeSystemLog.h"

namespace {
// Must agree with the pitch that PracticeAIStation::startStation() gives its source, because the
// cents set on a station are counted from here.
constexpr double kBasePitch = 400.0;
constexpr double kRitStep = 20.0;
constexpr quint64 kDefaultSkirt = 10;

QString bandName(quint64 band)
{
    const QString name = Bands::bandNameForBand(band);
    // A band without a name is shown by its number, so the log line still tells bands apart.
    return name.isNull() ? QString::number(band) : name;
}
} // namespace

PracticeGraph::PracticeGraph(int radio, std::shared_ptr<PracticeTransmitterStation> transmitStation)
    : m_radio(radio), m_transmitStation(std::move(transmitStation))
{
    // The effect filter takes effect at the next start of practice, as the graph is built.
    // So does break-in.
    const UserDefaults& d = UserDefaults::standard();
    m_useEffectBPF = d.boolean(QStringLiteral("PracticeUseEffectBPF"));
    m_enableQSK = d.boolean(QStringLiteral("PracticeEnableQSK"));
    m_qskTail = d.doubleValue(QStringLiteral("PracticeQSKTailSeconds"));
    m_skirt = kDefaultSkirt;
    // createMixer() hands these values to the renderer later.
    changeReceiveNoise();
}

void PracticeGraph::createMixer(PracticeAudioRenderer* renderer, bool carriesOperator)
{
    m_renderer = renderer;
    m_carriesOperator = carriesOperator;
    // The graph still works without a renderer: it keeps its table and settings but makes no audio
    // calls.
    if (!m_renderer)
        return;
    PracticeAudioRenderer::GraphOptions options;
    options.operatorSource = m_transmitStation ? m_transmitStation->sourceRef() : nullptr;
    options.carriesOperator = carriesOperator;
    options.qsk = m_enableQSK;
    options.qskTailSeconds = m_qskTail;
    options.bandpass = m_useEffectBPF;
    options.bandpassSkirt = m_skirt;
    options.bandpassCenter = quint64(std::max(1.0, p_operatorPitch()));
    if (m_transmitStation)
        options.bandpassWidth = std::max<quint64>(1, isSubreceiver() ? m_transmitStation->rxSubBandPassRange().width
                                                                     : m_transmitStation->rxBandPassRange().width);
    options.noisePercent = m_noiseAmplitude;
    // A bandwidth that is unset or negative falls back to 1000, as in changeReceiveNoise().
    options.noiseBandwidth = m_noiseBandwidth > 0 ? m_noiseBandwidth : 1000.0;
    m_renderer->buildGraph(m_radio, options);
    m_renderer->setPlacement(m_radio, float(m_pan), float(m_volume));
    // A RIT offset set earlier is not part of the options and has to be applied to the new graph
    // again.
    if (m_ritOffset != 0)
        updatePitchEffect();
    // Stations already in the table must be known to the new graph before applyBPFToAudio() sets
    // their mute state and shift.
    for (const StationInfo& info : std::as_const(m_stations))
        if (info.station)
            m_renderer->addStation(m_radio, info.station->sourceRef());
    applyBPFToAudio();
    // If the operator is already sending, the next syncAudio() sees a change and sets the levels.
    m_lastTransmitting = false;
}

void PracticeGraph::stopGraph()
{
    if (m_renderer)
        m_renderer->removeGraph(m_radio);
    m_renderer = nullptr;
    // The next syncAudio() with an operator station fills the table again from the spectrum.
    m_stations.clear();
}

void PracticeGraph::syncAudio()
{
    if (!m_transmitStation)
        return;
    // The band: stations gone from it, on another band, or new on this one.
    const quint64 band = currentRxBand();
    const QMap<QString, SimulatedStationPtr> all = PracticeSpectrum::sharedInstance().allStationsByCall();
    // Collected first and removed afterwards, since removeStation() changes the map this loop
    // walks through.
    QList<SimulatedStationPtr> gone;
    for (auto it = m_stations.cbegin(); it != m_stations.cend(); ++it) {
        const SimulatedStationPtr now = all.value(it.key());
        // A station goes when its call has left the spectrum, when another object now holds the
        // same call, or when it has changed band. In the second case the loop further down adds
        // the new object.
        if (!now || now != it->station || now->currentTxBand() != band)
            gone << it->station;
    }
    for (const SimulatedStationPtr& s : std::as_const(gone)) {
        s->logFormat(QStringLiteral("Removing from audio graph of radio %1 on band %2").arg(m_radio).arg(bandName(band)));
        removeStation(s);
    }
    for (const SimulatedStationPtr& s : all) {
        // The operator's own station is never among the received ones.
        if (!s || s->isUserStation() || m_stations.contains(s->call()) || s->currentTxBand() != band)
            continue;
        s->logFormat(QStringLiteral("Adding to audio graph of radio %1 on band %2").arg(m_radio).arg(bandName(band)));
        addStation(s);
    }
    // The operator's receive frequency, pass band, pitch or mode: every station again; else
    // those whose frequency moved.
    const bool sub = isSubreceiver();
    const quint64 rx = sub ? m_transmitStation->rxSubFrequency() : m_transmitStation->rxFrequency();
    const bool reverse = PracticeEnvironment::current().radioState(m_radio).radioMode == 4;
    // The m_last values were stored by the last full pass. A change in one of them affects the
    // pitch or audibility of all stations, so all are worked out again.
    if (rx != m_lastRx || p_operatorPitch() != m_lastPitch || reverse != m_lastReverse || audibleRange() != m_lastRange) {
        applyBPFToAudio();
    } else {
        QList<SimulatedStationPtr> moved;
        // info.txFrequency is the frequency last applied, so a station that moved is picked up
        // once and then matches again.
        for (const StationInfo& info : std::as_const(m_stations))
            if (info.station && info.station->txFrequency() != info.txFrequency)
                moved << info.station;
        // The test is needed because applyBPFToAudio() takes an empty list to mean all stations.
        if (!moved.isEmpty())
            applyBPFToAudio(moved);
    }
    updateBandpassFilter();
    const bool transmitting = m_transmitStation->isTransmitting();
    // Levels are touched only when sending starts or stops, not on each pass.
    if (transmitting != m_lastTransmitting) {
        m_lastTransmitting = transmitting;
        updateMixerLevels(transmitting);
    }
    // The tail follows its setting while practice runs, but break-in itself stays as it was when
    // the graph was constructed.
    if (m_renderer && m_enableQSK) {
        const double tail = UserDefaults::standard().doubleValue(QStringLiteral("PracticeQSKTailSeconds"));
        if (tail != m_qskTail) {
            m_qskTail = tail;
            m_renderer->setQskTail(m_radio, tail);
        }
    }
}

void PracticeGraph::updateMixerLevels(bool transmitting)
{
    // With break-in on, the levels are not switched here; the renderer was given the qsk option
    // and the tail for that.
    if (m_renderer && !m_enableQSK) {
        m_renderer->setReceiveLevel(m_radio, transmitting ? 0.0f : 1.0f);
        m_renderer->setNoiseMuted(m_radio, transmitting);
    }
    // While the operator sends, a sub-receiver graph is placed in the centre at full volume. This
    // bypasses m_pan and m_volume, which keep their values; afterwards the m_reroute callback, if
    // set, takes over.
    if (isSubreceiver()) {
        if (transmitting) {
            if (m_renderer)
                m_renderer->setPlacement(m_radio, 0.0f, 1.0f);
        } else if (m_reroute) {
            m_reroute();
        }
    }
}

void PracticeGraph::updateBandpassFilter()
{
    if (!m_useEffectBPF || !m_transmitStation || !m_renderer)
        return;
    const FrequencyRange range = isSubreceiver() ? m_transmitStation->rxSubBandPassRange()
                                                 : m_transmitStation->rxBandPassRange();
    // syncAudio() comes here on each pass, so an unchanged range must not reach the renderer
    // again.
    if (range == m_lastFilterRange)
        return;
    m_lastFilterRange = range;
    m_renderer->setBandpass(m_radio, quint64(std::max(1.0, std::round(p_operatorPitch()))), std::max<quint64>(1, range.width));
}

void PracticeGraph::changeReceiveNoise()
{
    const UserDefaults& d = UserDefaults::standard();
    // Radios count from 0, so 1 is the second radio.
    const bool second = m_radio == 1;
    m_noiseAmplitude = d.doubleValue(second ? QStringLiteral("PracticeRadioTwoReceiveNoiseAmplitude")
                                            : QStringLiteral("PracticeRadioOneReceiveNoiseAmplitude"));
    m_noiseBandwidth = d.doubleValue(second ? QStringLiteral("PracticeRadioTwoReceiveNoiseBandwidth")
                                            : QStringLiteral("PracticeRadioOneReceiveNoiseBandwidth"));
    if (m_renderer)
        m_renderer->setNoise(m_radio, m_noiseAmplitude, m_noiseBandwidth > 0 ? m_noiseBandwidth : 1000.0);
}

double PracticeGraph::centsToDesiredFrequency(double desired, double initial)
{
    // The logarithm of 0 is minus infinity, so a target of 0 Hz gets a very low but finite value
    // instead: from 400 Hz about -10377 cents. Otherwise an octave is 1200 cents, so 800 from 400
    // gives 1200.
    if (desired == 0)
        return 1200.0 * std::log2(1.0 / (initial + 1.0));
    return 1200.0 * std::log2(desired / initial);
}

// Delta is the receive minus the transmit frequency. A station 200 Hz above the operator has a
// delta of -200; at an operator pitch of 600 it is heard at 400, or at 800 in reverse.
double PracticeGraph::heardPitch(double operatorPitch, double delta, bool reverse)
{
    // A wide range can put p ± Δ at or below 0 Hz: a tone at a negative frequency is heard at
    // its mirror, so the magnitude is the pitch.
    return std::fabs(reverse ? operatorPitch - delta : operatorPitch + delta);
}

double PracticeGraph::p_operatorPitch() const
{
    // The pitch of the operator's source comes first; the stored setting serves only when there is
    // no source.
    if (m_transmitStation && m_transmitStation->source())
        return double(m_transmitStation->source()->pitch());
    return double(UserDefaults::standard().integer(m_radio == 1 ? QStringLiteral("PracticeRadioTwoTransmitPitchHz")
                                                                : QStringLiteral("PracticeRadioOneTransmitPitchHz")));
}

bool PracticeGraph::isSubreceiver() const
{
    const auto& env = PracticeEnvironment::current();
    // Only one transmitter with two receivers uses the sub-receiver as a graph of its own.
    if (env.opMode != PracticeEnvironment::OneTxTwoRx)
        return false;
    PracticeOperatorLink* link = PracticeTransmitterStation::link();
    // Without a link the focus counts as radio 0, which leaves graph 1 as the candidate. The
    // sub-receiver switch is read from radio 0 for either graph, as both listen to that radio in
    // this mode.
    const qint64 focus = link ? link->transmitFocus() : 0;
    return focus != m_radio && env.radioState(0).subReceiverOn;
}

quint64 PracticeGraph::currentRxBand() const
{
    const auto& env = PracticeEnvironment::current();
    if (env.opMode == PracticeEnvironment::OneTxTwoRx) {
        const PracticeRadioState r0 = env.radioState(0);
        return Bands::bandForFrequency(isSubreceiver() ? r0.subReceiveFrequency : r0.mainReceiveFrequency);
    }
    const PracticeRadioState r = env.radioState(m_radio);
    // A receive frequency of 0 means unknown, so the transmit frequency decides the band instead.
    return Bands::bandForFrequency(r.mainReceiveFrequency ? r.mainReceiveFrequency : r.txFrequency);
}

FrequencyRange PracticeGraph::audibleRange() const
{
    if (!m_transmitStation)
        return {};
    FrequencyRange range = isSubreceiver() ? m_transmitStation->rxSubBandPassRange()
                                           : m_transmitStation->rxBandPassRange();
    if (m_useEffectBPF) {
        // With the default skirt of 10 the range grows by 200 Hz on each side, so stations near
        // the edge stay unmuted for the band-pass effect to shape. A range from 7029800 with width
        // 400 becomes one from 7029600 with width 800.
        const quint64 widen = 20 * m_skirt;
        // The values are unsigned: without the test a low start would wrap round to a huge
        // frequency.
        range.lowest = range.lowest > widen ? range.lowest - widen : 0;
        range.width += 40 * m_skirt;
    }
    return range;
}

void PracticeGraph::addStation(const SimulatedStationPtr& station)
{
    // The table is keyed by call, so a second station with the same call is ignored until the
    // first is removed.
    if (!station || m_stations.contains(station->call()))
        return;
    StationInfo info;
    info.station = station;
    // Entered before applyBPFToAudio() runs, which skips stations that are not in the table.
    m_stations.insert(station->call(), info);
    if (m_renderer)
        m_renderer->addStation(m_radio, station->sourceRef());
    applyBPFToAudio({station});
}

void PracticeGraph::removeStation(const SimulatedStationPtr& station)
{
    if (!station)
        return;
    if (!m_stations.contains(station->call())) {
        PracticeSystemLog::write(
            QStringLiteral("Error: Trying to remove practice station %1 which doesn't exist").arg(station->call()));
        return;
    }
    // The object in the table is the one the renderer was given; the argument may be another
    // object with the same call. The copy keeps it alive past the removal from the table.
    const SimulatedStationPtr held = m_stations.value(station->call()).station;
    m_stations.remove(station->call());
    // The source goes from the renderer once no graph hears it any more.
    if (m_renderer && held)
        m_renderer->removeStation(m_radio, held->source());
}

// Applies the same band rule as syncAudio(), but looks only at stations still in the spectrum.
// Entries whose station has left it, or was replaced under the same call, are cleared by
// syncAudio().
void PracticeGraph::alignStationsInAudioGraph()
{
    const quint64 band = currentRxBand();
    QList<SimulatedStationPtr> add, remove;
    for (const SimulatedStationPtr& s : PracticeSpectrum::sharedInstance().allStations()) {
        if (!s || s->isUserStation())
            continue;
        const bool here = s->currentTxBand() == band;
        if (here && !m_stations.contains(s->call()))
            add << s;
        else if (!here && m_stations.contains(s->call()))
            remove << s;
    }
    for (const auto& s : std::as_const(remove)) {
        s->logFormat(QStringLiteral("Removing from audio graph of radio %1 on band %2").arg(m_radio).arg(bandName(band)));
        removeStation(s);
    }
    for (const auto& s : std::as_const(add)) {
        s->logFormat(QStringLiteral("Adding to audio graph of radio %1 on band %2").arg(m_radio).arg(bandName(band)));
        addStation(s);
    }
}

void PracticeGraph::applyBPFToAudio(const QList<SimulatedStationPtr>& stations)
{
    if (!m_transmitStation)
        return;
    QList<SimulatedStationPtr> list = stations;
    // An empty argument means a full pass over the table.
    if (list.isEmpty())
        for (const StationInfo& info : std::as_const(m_stations))
            list << info.station;
    const FrequencyRange range = audibleRange();
    const bool sub = isSubreceiver();
    const double p = p_operatorPitch();
    const quint64 rx = sub ? m_transmitStation->rxSubFrequency() : m_transmitStation->rxFrequency();
    const bool reverse = PracticeEnvironment::current().radioState(m_radio).radioMode == 4;
    // Only a full pass may store these. If a pass for one station did, syncAudio() would miss the
    // change and the other stations would keep their old pitch.
    if (stations.isEmpty()) {
        m_lastRx = rx;
        m_lastPitch = p;
        m_lastReverse = reverse;
        m_lastRange = range;
    }
    for (const SimulatedStationPtr& s : std::as_const(list)) {
        auto it = m_stations.find(s ? s->call() : QString());
        if (it == m_stations.end())
            continue;
        StationInfo& info = *it;
        const quint64 tx = s->txFrequency();
        // Stored for muted stations too, or syncAudio() would take them for moved on each pass.
        info.txFrequency = tx;
        info.audible = SimulatedStation::frequencyInBandpass(tx, range);
        QString mode = QStringLiteral("N/A");
        if (info.audible) {
            // Both frequencies are unsigned, so they are made signed before subtracting; a station
            // above the receive frequency gives a negative delta.
            const double delta = double(qint64(rx) - qint64(tx));
            // The shift is built in two parts that add up: from the base pitch to the operator's,
            // then from there to the heard pitch. With an operator pitch of 800 and a delta of
            // -400, the parts are 1200 and -1200, and the station sounds at its base 400 Hz.
            info.offsetCents = centsToDesiredFrequency(p, kBasePitch);
            const double target = heardPitch(p, delta, reverse);
            // A station exactly at 0 Hz follows the d = 0 rule of the cents.
            info.rxtxCents = centsToDesiredFrequency(target, p);
            info.heardPitch = target;
            mode = reverse ? QStringLiteral("CW-R") : QStringLiteral("CW");
            s->setPitchOffsetInCents(info.offsetCents + info.rxtxCents);
        } else {
            // Cleared so that no pitch from an earlier audible moment remains in the table.
            info.offsetCents = info.rxtxCents = 0;
            info.heardPitch = 0;
        }
        if (s->source())
            s->source()->setMute(!info.audible);
        if (m_renderer)
            m_renderer->setStation(m_radio, s->source(), info.audible, shiftForHeardPitch(info.heardPitch));
        // Tested first because the text would otherwise be built for each station on each pass.
        if (s->logsEnabled())
            s->logFormat(QStringLiteral("BPF TX=%1 (BPF=%2) -> MUTE=%3 [rxCENTS=%4, pitchCENTS=%5] %6")
                             .arg(PracticeStation::formatFrequencyMHz(tx), range.description())
                             .arg(info.audible ? 0 : 1)
                             .arg(info.rxtxCents, 0, 'f', 6)
                             .arg(info.offsetCents, 0, 'f', 6)
                             .arg(mode));
    }
}

void PracticeGraph::mute(int code)
{
    // Code 0 is silence, 1 the centre, 2 and 3 the two sides at full volume. An unknown code
    // changes nothing, not even m_muteCode. The values are kept so that createMixer() can place a
    // new graph the same way.
    switch (code) {
    case 0: m_pan = 0; m_volume = 0; break;
    case 1: m_pan = 0; m_volume = 1; break;
    case 2: m_pan = 1; m_volume = 1; break;
    case 3: m_pan = -1; m_volume = 1; break;
    default: return;
    }
    m_muteCode = code;
    if (m_renderer)
        m_renderer->setPlacement(m_radio, float(m_pan), float(m_volume));
}

void PracticeGraph::offsetClear()
{
    // RIT belongs to the main receiver: while this graph plays the sub-receiver, the stored offset
    // stays as it is.
    if (isSubreceiver())
        return;
    m_ritOffset = 0;
    updatePitchEffect();
}

void PracticeGraph::offsetUp()
{
    if (isSubreceiver())
        return;
    // Steps add up without a limit, so three of them give 60 Hz; updatePitchEffect() copes with a
    // sum below 0 Hz.
    m_ritOffset += kRitStep;
    updatePitchEffect();
}

void PracticeGraph::offsetDown()
{
    if (isSubreceiver())
        return;
    m_ritOffset -= kRitStep;
    updatePitchEffect();
}

void PracticeGraph::updatePitchEffect()
{
    const double p = p_operatorPitch();
    // Mirrored at 0 Hz like heardPitch(). With a pitch of 400 and an offset of -420 the target is
    // 20, and the renderer gets a shift of -380 Hz. The cents are kept and logged, while the log
    // line shows the pitch before mirroring, here -20.
    const double target = std::fabs(p + m_ritOffset);
    m_ritCents = centsToDesiredFrequency(target, p);
    if (m_renderer)
        m_renderer->setReceiveOffset(m_radio, target - p);
    PracticeSystemLog::write(QStringLiteral("RIT Pitch %1 -> %2 (%3 cents)")
                                 .arg(p, 0, 'f', 6)
                                 .arg(p + m_ritOffset, 0, 'f', 6)
                                 .arg(m_ritCents, 0, 'f', 6));
}

void PracticeGraph::transmitMessage(const MessageQueueItemPtr& item)
{
    if (m_transmitStation)
        m_transmitStation->transmitMessage(item);
}

void PracticeGraph::stopTransmitting(const QString& reason)
{
    if (m_transmitStation)
        m_transmitStation->cancel(reason);
}

bool PracticeGraph::isTransmitting() const
{
    return m_transmitStation && m_transmitStation->isTransmitting();
}

void PracticeGraph::callAlignment(const QString& call)
{
    if (m_transmitStation)
        m_transmitStation->updateSentCall(call);
}

// Writes a verdict on the contact into qso.notes. It finds the caller whose call is closest to the
// logged one, takes the exchanges that caller sent, and compares the one that belongs to this QSO.
// The return value tells whether the operator is running, not whether the contact was good.
bool PracticeGraph::logQso(TransientQso& qso)
{
    if (!m_transmitStation)
        return false;
    PracticeTransmitterStation& me = *m_transmitStation;
    const Exchange& received = qso.receivedExchange;
    me.logFormat(QStringLiteral("QRZ logQSO @Radio%1: %2 %3").arg(m_radio + 1).arg(received.call(), received.displayString()));
    const PracticeQsoReportPtr report = me.report();
    // Without a report the list is empty, leaving the search below no caller to choose from.
    const QrzStations callers = report ? report->qrzStations() : QrzStations{};
    const QrzStationEntryPtr closest = PracticeStationUtils::closestCallerTo(
        received.call(), Bands::bandForFrequency(qso.mainReceiveFrequency), callers);
    const auto caller = closest ? std::dynamic_pointer_cast<SimulatedStation>(closest->station) : SimulatedStationPtr();
    QString verdict;
    if (!caller) {
        verdict = QStringLiteral("Bad qso : No QSO sent from %1").arg(received.call());
    } else {
        const auto& env = PracticeEnvironment::current();
        // Counties come into question only when one exchange was logged as two or more QSOs and
        // the contest rules allow for them.
        const bool counties = received.totalQSOs >= 2 && env.rules && env.rules->infoMightBeCounties();
        QVariantMap info = caller->mostRecentExchangeInfo(counties);
        SimulatedStationPtr sender = caller;
        // The closest caller sent no exchange, so the other stations are searched for the first
        // one that did. Finding one means the operator logged the wrong call.
        if (info.value(QStringLiteral("originalExchange")).toString().isEmpty()) {
            for (auto it = me.qrzStations().cbegin(); it != me.qrzStations().cend(); ++it) {
                auto other = (*it) ? std::dynamic_pointer_cast<SimulatedStation>((*it)->station) : SimulatedStationPtr();
                if (!other || other == caller)
                    continue;
                const QVariantMap otherInfo = other->mostRecentExchangeInfo(counties);
                if (!otherInfo.value(QStringLiteral("originalExchange")).toString().isEmpty()) {
                    sender = other;
                    info = otherInfo;
                    break;
                }
            }
        }
        const QStringList exchanges = info.value(QStringLiteral("exchanges")).toStringList();
        const QString original = info.value(QStringLiteral("originalExchange")).toString();
        // k: this QSO's place among those logged from one exchange (1 for a plain QSO). A
        // wiped exchange gives 0, which names no exchange at all.
        const qint64 k = qint64(received.totalQSOs) - qint64(received.additionalQSOs);
        // Of three QSOs logged from one exchange, the first has 2 additional ones to come and
        // gives k = 1; the last has 0 and gives k = 3.
        const qint64 n = exchanges.size();
        // Tested first, because from here on the exchanges may be those of the other sender and
        // not of the caller.
        if (sender != caller) {
            verdict = QStringLiteral("Bad call: %1 sent actual exchange").arg(sender->description());
        } else if (n == 0) {
            verdict = QStringLiteral("Bad qso : No exchanges sent from %1").arg(caller->description());
        } else if (k < 1 || k - 1 >= n) {
            // Must come before exchanges.at(k - 1), which needs an index within the list.
            verdict = QStringLiteral("Bad exch: No such exchange: %1").arg(received.displayString());
        } else if (exchanges.at(k - 1).isEmpty()) {
            verdict = QStringLiteral("Bad exch: No exchange received");
        } else {
            // Turns cents back into hertz from the base pitch: 0 gives 400 Hz and 1200 gives 800
            // Hz.
            const double pitch = closest->pitchOffsetInCents != 0 || caller
                                     ? kBasePitch * std::exp2(closest->pitchOffsetInCents / 1200.0)
                                     : 0.0;
            verdict = report->reportForClosestStation(*caller, pitch, received, exchanges.at(k - 1), original);
        }
        // Only the last QSO of a series can tell that some are missing. With two logged and three
        // sent, k is 2 and mid(2) names the third.
        if (received.additionalQSOs == 0 && k >= 1 && qint64(received.totalQSOs) < n) {
            verdict += QStringLiteral(" Missing exch: %1").arg(exchanges.mid(k).join(QLatin1Char(' ')));
            // An empty verdict would otherwise begin with the space of the added text.
            verdict = verdict.trimmed();
        }
    }
    qso.notes = verdict;
    // Reported under the caller's real call when one was found, even if the operator logged it
    // with an error.
    me.qsoWasLoggedFor(caller ? caller->call() : received.call(), received.additionalQSOs);
    return me.role() == PracticeRole::Run;
}
