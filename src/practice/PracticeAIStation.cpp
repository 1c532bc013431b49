/*
 * Runs a computer-operated station's dial, picks its speed, level and propagation model, and
 * counts its contacts. startStation() clears the memory of an earlier run and makes the first
 * spinVFO() call; a spin that finds a frequency then arms the next one, with m_dialSpin holding
 * the one pending task. updateSettings() works apart from the dial: it draws new audio parameters
 * and chooses the model from the distance and midpoint latitude of the path to the station's call.
 * The contact table is keyed by call and then by band.
 */
#include "practice/PracticeAIStation.h"

#include <QVariantMap>
#include <array>
#include <cmath>

#include "audio/dsp/HfChannel.h"
#include "model/Bands.h"
#include "model/Countries.h"
#include "model/PracticeRandom.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeEnvironment.h"

namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}
} // namespace

PracticeAIStation::PracticeAIStation(const QString& call, quint64 band, qint64 mode,
                                     std::optional<bool> stationIsInside)
    : SimulatedStation(call, band, mode, stationIsInside, false)
{
}

PracticeAIStation::~PracticeAIStation()
{
    // The task holds only a weak pointer and could not reach a destroyed station; cancelling
    // spares the scheduler a task with nothing to do.
    if (m_dialSpin)
        m_dialSpin->cancel();
}

QStringList PracticeAIStation::userDefaultsToObserve() const
{
    return SimulatedStation::userDefaultsToObserve()
           + QStringList{QStringLiteral("PracticeUseContinuousUniformDistributionForAmplitude"),
                         QStringLiteral("PracticeCallersSpeedWPMCenter"),
                         QStringLiteral("PracticeCallersSpeedWPMSpread"),
                         QStringLiteral("PracticeCallersAmplitudePercentCenter"),
                         QStringLiteral("PracticeCallersAmplitudePercentSpread"),
                         QStringLiteral("PracticeUseLogNormal"),
                         QStringLiteral("PropagationModelCloseDistance"),
                         QStringLiteral("PropagationModelTag")};
}

void PracticeAIStation::startStation()
{
    SimulatedStation::startStation();
    // Both start afresh, so a station started a second time carries over no spins or contacts.
    m_spinsWithoutActivity = 0;
    m_workedCalls.clear();
    m_source->setPitch(400);
    // The spin sets the operating frequency that the log lines below report. It can also end the
    // station at once when no clear frequency is found, hence the test that follows.
    spinVFO();
    if (m_isQRT)
        return;
    logFormat(QStringLiteral("Role class    : %1").arg(m_roleDelegate ? m_roleDelegate->className() : QString()));
    logFormat(QStringLiteral("Is Inside     : %1")
                  .arg(m_stationIsInside ? QString::number(int(*m_stationIsInside)) : QStringLiteral("(null)")));
    logFormat(QStringLiteral("TX Freq       : %1").arg(m_txFrequency));
    logFormat(QStringLiteral("RX Freq       : %1").arg(m_rxFrequency));
    logFormat(QStringLiteral("RX BPF        : %1").arg(rxBandPassRange().description()));
    logFormat(QStringLiteral("RX Sub Freq   : %1").arg(m_rxSubFrequency));
    logFormat(QStringLiteral("RX Sub BPF    : %1").arg(rxSubBandPassRange().description()));
    logFormat(QStringLiteral("WPM           : %1").arg(m_source->wpm()));
    logFormat(QStringLiteral("Gain          : %1").arg(double(m_source->amplitude())));
    logFormat(QStringLiteral("Pitch         : %1").arg(m_source->pitch()));
    logFormat(QStringLiteral("Lid Level (R) : %1").arg(m_runnerLidLevel));
    logFormat(QStringLiteral("Lid Level (P) : %1").arg(m_pouncerLidLevel));
    if (m_roleDelegate && !m_isQRT)
        m_roleDelegate->reset();
}

void PracticeAIStation::p_armSpin(double seconds)
{
    // At most one spin may be pending. Without the cancel, a direct call of spinVFO() between two
    // timer ticks would leave two chains of spins running.
    if (m_dialSpin)
        m_dialSpin->cancel();
    // A strong pointer here would let the pending task keep its own station alive.
    // weak_from_this() is empty until a shared_ptr owns the station, so a spin armed before that
    // would do nothing.
    std::weak_ptr<SimulatedStation> weak = weak_from_this();
    m_dialSpin = SimScheduler::shared().schedule(seconds, [weak] {
        if (auto self = weak.lock())
            self->spinVFO();
    });
}

void PracticeAIStation::spinVFO()
{
    // Returning here arms no new task, so the chain of spins rests until spinVFO() is called again
    // from elsewhere.
    if (m_isQRT || m_isTransmitting || !m_roleDelegate)
        return;
    // A caller that moved to a frequency a runner asked for stays there until its wait is
    // over; the spin checks again then.
    if (auto wait = m_roleDelegate->qsyWaitTime()) {
        // The wait is a moment on the scheduler's clock, not a duration. With a wait of 130.4 and
        // now at 100.0 the task is armed for 31 seconds; rounding up makes it run after the
        // deadline rather than just before it.
        const double now = SimScheduler::shared().elapsed();
        if (*wait > now) {
            p_armSpin(std::max(1.0, std::ceil(*wait - now)));
            return;
        }
    }
    if (m_roleDelegate->isQRV()) {
        // Counts each spin made while QRV, the first one included.
        m_spinsWithoutActivity += 1;
        const quint64 oldTx = m_txFrequency;
        QVariantMap userInfo;
        // Zero means that no frequency was found. What the delegate puts into userInfo is handed
        // back to it in stationMovedToFrequency().
        const quint64 f = m_roleDelegate->findFrequency(*this, userInfo);
        if (f == 0) {
            logFormat(QStringLiteral("Unable to find a clear frequency to operate on. Going QRT"));
            goQRT();
            return;
        }
        // The station listens where it sends, so all three frequencies move together, before the
        // role delegate is told of the move.
        m_rxSubFrequency = f;
        m_rxFrequency = f;
        m_txFrequency = f;
        // A first frequency is not a move: no reset, no band notification and no update to the
        // delegate.
        if (oldTx == 0) {
            logFormat(QStringLiteral("FREQ TX INIT: %1").arg(formatFrequencyMHz(f)));
        } else {
            logFormat(QStringLiteral("FREQ TX %1 -> %2").arg(formatFrequencyMHz(oldTx), formatFrequencyMHz(f)));
            reset(QStringLiteral("Changing frequency"));
            m_roleDelegate->stationMovedToFrequency(*this, f, userInfo);
            const quint64 oldBand = Bands::bandForFrequency(oldTx);
            const quint64 newBand = Bands::bandForFrequency(f);
            if (oldBand != newBand)
                NotificationCenter::defaultCenter().post(QStringLiteral("PracticeStationDidChangeBands"), nullptr,
                                                         {{QStringLiteral("oldBand"), oldBand},
                                                          {QStringLiteral("newBand"), newBand},
                                                          {QStringLiteral("call"), m_call}});
            if (m_delegate)
                m_delegate->practiceStationUpdated(*this, f, f, f);
        }
        // Armed even when the limit below is about to be passed; goQRT() then cancels the task
        // again.
        p_armSpin(double(defaults().integer(QStringLiteral("PracticePouncerSecondsOnFreqWithoutActivity"))));
    } else {
        m_spinsWithoutActivity = 0;
    }
    // The limit itself is still allowed: with a setting of 3, the fourth spin in a row ends the
    // station.
    if (qint64(m_spinsWithoutActivity) > defaults().integer(QStringLiteral("PracticePouncerVFOSpinsWithoutActivityBeforeBandChange"))) {
        logFormat(QStringLiteral("Seeing no further activity on current band. Going QRT"));
        goQRT();
    }
}

void PracticeAIStation::goQRT()
{
    // Read before the base class runs, so that only the call that really ends the station drops
    // the pending spin.
    const bool was = m_isQRT;
    SimulatedStation::goQRT();
    if (!was && m_dialSpin) {
        m_dialSpin->cancel();
        m_dialSpin.reset();
    }
}

void PracticeAIStation::updateSettings()
{
    SimulatedStation::updateSettings();
    // While the role is not QRV the station keeps the speed, level and path it already has.
    if (!m_source || !m_roleDelegate || !m_roleDelegate->isQRV())
        return;
    PracticeRandom& rng = PracticeRandom::shared();
    // Drawn even if the uniform branch below is not taken, so the shared generator advances by
    // this draw either way.
    const quint64 r = rng.below(100);
    const bool logNormal = defaults().boolean(QStringLiteral("PracticeUseLogNormal"));
    const double wpmCentre = defaults().doubleValue(QStringLiteral("PracticeCallersSpeedWPMCenter"));
    const double wpmSpread = defaults().doubleValue(QStringLiteral("PracticeCallersSpeedWPMSpread"));
    const double wpm = logNormal ? RandUtils::clampedParameterByReverseLogNormal(wpmCentre, wpmSpread)
                                 : RandUtils::clampedParameter(wpmCentre, wpmSpread);
    // Rounded and held at 1 or more before the cast, because converting a negative double to an
    // unsigned type is undefined. A draw of 0.3 becomes 1.
    const uint64_t wordsPerMinute = uint64_t(std::max(1.0, std::round(wpm)));
    const double ampCentre = defaults().doubleValue(QStringLiteral("PracticeCallersAmplitudePercentCenter"));
    const double ampSpread = defaults().doubleValue(QStringLiteral("PracticeCallersAmplitudePercentSpread"));
    double percent;
    // The spread is the full width of the range. With centre 50, spread 40 and r from 0 to 99, the
    // result runs from 30 to 69.6 percent.
    if (defaults().boolean(QStringLiteral("PracticeUseContinuousUniformDistributionForAmplitude")))
        percent = ampCentre - ampSpread / 2.0 + ampSpread * double(r) / 100.0;
    else
        percent = logNormal ? RandUtils::clampedParameterByReverseLogNormal(ampCentre, ampSpread)
                            : RandUtils::clampedParameter(ampCentre, ampSpread);
    const float amplitude = float(percent / 100.0);
    std::shared_ptr<Model> model = hfPathModelForCall(m_call);
    // A new station has only its parameters queued: they are set together, with one re-render.
    MorseOpcodeAudioParams params = m_source->audioParams();
    params.wpm = wordsPerMinute;
    params.amplitude = amplitude > 1.0f ? 1.0f : amplitude;
    params.hfModel = model;
    if (m_source->setAudioParamsAtOnce(params))
        return;
    // When the parameters can't be set together they are set one by one, with the same cap of 1.0
    // on the amplitude.
    m_source->setWpm(wordsPerMinute);
    m_source->setAmplitude(amplitude);
    if (m_source->amplitude() > 1.0f)
        m_source->setAmplitude(1.0f);
    m_source->setPropagationModel(std::move(model));
}

long PracticeAIStation::modelTypeForMidpointLatitude(double lat, qint64 tag)
{
    // The limits belong to the upper zone: 20.0 gives zone 1 and 60.0 gives zone 2.
    const int zone = lat < 20.0 ? 0 : (lat < 60.0 ? 1 : 2);
    // The tag selects a row of three types and the zone a place in it, so tags of one row are
    // interchangeable: 1, 4 and 8 all give 4 at latitude 45 and 8 at latitude 65. A tag outside
    // the rows, such as 6, is returned unchanged at every latitude.
    switch (tag) {
    case 0: case 3: case 7:
        return std::array<long, 3>{0, 3, 7}[zone];
    case 1: case 4: case 8:
        return std::array<long, 3>{1, 4, 8}[zone];
    case 2: case 5: case 9:
        return std::array<long, 3>{2, 5, 9}[zone];
    default:
        return long(tag);
    }
}

long PracticeAIStation::hfPathModelTypeForCall(const QString& call) const
{
    const auto& env = PracticeEnvironment::current();
    if (!env.countries || !env.myLocation)
        return Model::kDirectPath;
    const MultiplierInfoPtr info = env.countries->infoForCall(call, kCqList);
    if (!info)
        return Model::kDirectPath;
    const QLLocation there(info->latitude, info->longitude);
    const double metres = env.myLocation->arcLengthFromLocation(there);
    // The setting is in kilometres and the distance in metres.
    if (metres < defaults().doubleValue(QStringLiteral("PropagationModelCloseDistance")) * 1000.0)
        return Model::kDirectPath;
    // The sign is dropped, so a midpoint at 35 degrees south counts like one at 35 degrees north.
    const double lat = std::fabs(env.myLocation->midpointOnGreatCirclePathTo(there).coordinate().latitude);
    return modelTypeForMidpointLatitude(lat, defaults().integer(QStringLiteral("PropagationModelTag")));
}

std::shared_ptr<Model> PracticeAIStation::hfPathModelForCall(const QString& call) const
{
    // The path fixes the type, but a new random word is drawn for each request.
    return Model::modelForType(hfPathModelTypeForCall(call), PracticeRandom::shared().word());
}

bool PracticeAIStation::hasWorkedCall(const QString& call, quint64 band) const
{
    return timesWorked(call, band) > 0;
}

quint64 PracticeAIStation::timesWorked(const QString& call, quint64 band) const
{
    // value() reads without inserting, so asking about an unknown call or band leaves the table as
    // it is.
    return m_workedCalls.value(call).value(band, 0);
}

void PracticeAIStation::addWorkedCall(const QString& call, quint64 band)
{
    // operator[] creates missing entries with a count of 0, so a first contact ends at 1.
    m_workedCalls[call][band] += 1;
}
