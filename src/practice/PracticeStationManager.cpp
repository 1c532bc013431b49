/*
 * Fills the bands the operator's radios use with simulated runners and pouncers and keeps them
 * filled. reset() prepares the call generators and the departure handler; generateStations() then
 * fills the first bands, and updateRxTxFrequencies() empties and fills bands as the radios move. A
 * new station waits in m_pendingNewStations until it joins m_stationsPerBand, and calls in both
 * count as taken. When a simulated station leaves, a posted task draws a successor with the same
 * role and side. clear() takes everything off the air. Stations are started and stopped with
 * m_lock released.
 */
#include "practice/PracticeStationManager.h"

#include <QStringList>
#include <algorithm>

#include "contest/ContestRulesBase.h"
#include "model/Bands.h"
#include "model/PracticeRandom.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"
#include "practice/PracticeAIStation.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeRunRole.h"
#include "practice/PracticeSearchAndPounceRole.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeSystemLog.h"
#include "practice/PracticeTransmitterStation.h"

namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}
} // namespace

PracticeStationManager& PracticeStationManager::sharedInstance()
{
    static PracticeStationManager* instance = new PracticeStationManager;
    return *instance;
}

void PracticeStationManager::reset()
{
    {
        QMutexLocker lock(&m_lock);
        m_xmitStations[0].reset();
        m_xmitStations[1].reset();
        m_stationsPerBand.clear();
        m_pendingNewStations.clear();
        m_activeBands.clear();
        m_showAlertForUndefinedBand = true;
        m_hasPending1T2RSwap = false;
        m_generators.clear();
        // Replacement tasks still queued from the earlier practice carry the old number and give
        // up in p_stationsLeft().
        ++m_session;
    }
    // The environment must already hold the contest's generator. Without one the map stays empty
    // and p_generate() can make no station.
    if (auto* generator = PracticeEnvironment::current().generator)
        m_generators = generator->makeCallsGenerators();
    PracticeSpectrum::sharedInstance().setStationsRemovedHandler(
        [this](const QList<SimulatedStationPtr>& stations) { p_stationsLeft(stations); });
}

void PracticeStationManager::p_stationsLeft(const QList<SimulatedStationPtr>& stations)
{
    // Read at the departure and not inside the task, so the task can notice a reset() that came in
    // between.
    quint64 session = 0;
    {
        QMutexLocker lock(&m_lock);
        session = m_session;
    }
    for (const auto& station : stations) {
        // The operator's own transmitter stations are not replaced.
        if (!station->isAI())
            continue;
        // Replaced once the departure is complete, and only while the same practice runs and a
        // radio still uses the band: a replacement drawn for an earlier practice would take
        // calls and random draws from this one, and the same seed would no longer give the
        // same band.
        SimScheduler::shared().post([this, station, session] {
            {
                QMutexLocker lock(&m_lock);
                if (session != m_session)
                    return;
            }
            if (!Practice::sharedPractice().enabled())
                return;
            if (!activeBands().contains(station->currentTxBand()))
                return;
            replaceStation(station);
        });
    }
}

void PracticeStationManager::setupRadio(int radio)
{
    const auto& env = PracticeEnvironment::current();
    const PracticeRadioState state = env.radioState(radio);
    auto station = std::make_shared<PracticeTransmitterStation>(env.myCall, Bands::bandForFrequency(state.txFrequency),
                                                                state.qsoMode, radio);
    station->startStation();
    PracticeSpectrum::sharedInstance().addStations({station});
    QMutexLocker lock(&m_lock);
    // Radio 1 takes the second slot and any other number the first.
    m_xmitStations[radio == 1 ? 1 : 0] = station;
}

std::shared_ptr<PracticeTransmitterStation> PracticeStationManager::transmitStation1() const
{
    QMutexLocker lock(&m_lock);
    return m_xmitStations[0];
}

std::shared_ptr<PracticeTransmitterStation> PracticeStationManager::transmitStation2() const
{
    QMutexLocker lock(&m_lock);
    return m_xmitStations[1];
}

QSet<quint64> PracticeStationManager::activeBands() const
{
    QMutexLocker lock(&m_lock);
    return m_activeBands;
}

QList<SimulatedStationPtr> PracticeStationManager::stationsInBand(quint64 band) const
{
    QMutexLocker lock(&m_lock);
    return m_stationsPerBand.value(band);
}

void PracticeStationManager::generateStations()
{
    const auto& env = PracticeEnvironment::current();
    const qint64 mode = env.radioState(0).qsoMode;
    // A list and not a set: it drops duplicates but keeps the order of the radios, and that order
    // decides which band draws its stations first.
    QList<quint64> bands;
    auto take = [&bands](quint64 band) {
        if (!bands.contains(band))
            bands << band;
    };
    const int radios = env.opMode == PracticeEnvironment::TwoTxTwoRx ? 2 : 1;
    for (int r = 0; r < radios; ++r) {
        const PracticeRadioState state = env.radioState(r);
        // A main receive frequency of 0 counts as not set, and the transmit frequency is used for
        // it.
        take(Bands::bandForFrequency(state.mainReceiveFrequency ? state.mainReceiveFrequency : state.txFrequency));
        if (env.opMode == PracticeEnvironment::OneTxTwoRx && state.hasSubReceiver && state.subReceiverOn)
            take(Bands::bandForFrequency(state.subReceiveFrequency));
    }
    for (quint64 band : bands) {
        if (band == 0) {
            // Several radios outside the bands still give one message. The flag is raised again by
            // reset() and clear().
            bool show = false;
            {
                QMutexLocker lock(&m_lock);
                show = m_showAlertForUndefinedBand;
                m_showAlertForUndefinedBand = false;
            }
            if (show)
                SimScheduler::shared().schedule(2.0, [] {
                    PracticeSystemLog::write(QStringLiteral("Refusing to generate stations for undefined band"));
                });
            continue;
        }
        {
            QMutexLocker lock(&m_lock);
            // Without this mark p_stationsLeft() would not replace the stations that leave the
            // band.
            m_activeBands.insert(band);
        }
        createStationsInBand(band, mode);
    }
    PracticeSystemLog::write(QStringLiteral("Station generation complete"));
}

void PracticeStationManager::createEntriesForBandIfNeeded(quint64 band)
{
    QMutexLocker lock(&m_lock);
    if (!m_stationsPerBand.contains(band))
        m_stationsPerBand.insert(band, {});
    if (!m_pendingNewStations.contains(band))
        m_pendingNewStations.insert(band, {});
}

void PracticeStationManager::createStationsInBand(quint64 band, qint64 mode)
{
    if (!Practice::sharedPractice().enabled())
        return;
    createEntriesForBandIfNeeded(band);
    // A negative setting counts as none.
    const qint64 runners = std::max<qint64>(0, defaults().integer(QStringLiteral("PracticeRunnersPerBand")));
    const qint64 pouncers = std::max<qint64>(0, defaults().integer(QStringLiteral("PracticePouncersPerBand")));
    const double p = defaults().doubleValue(QStringLiteral("PracticeUserSidePercentForInsideOutsideContests"));
    const auto& rules = PracticeEnvironment::current().rules;
    const bool inside = rules && rules->isInside();
    const bool outside = rules && rules->isOutside();
    // The setting is the share of stations on the operator's own side, while the result is the
    // number inside. With 25 percent of 8 stations, an inside operator gets 2 inside and an
    // outside operator 8 - 2 = 6. Fractions are cut off, and a contest without sides gives 0.
    auto insideCount = [&](qint64 total) -> qint64 {
        if (inside)
            return qint64(p / 100.0 * double(total));
        if (outside)
            return qint64(double(total) - double(total) * p / 100.0);
        return 0;
    };
    // All six types start at 0, so the log line also names those of which none was made.
    QMap<QString, int> counts;
    for (const char* key : {"Runner", "Runner-Inside", "Runner-Outside", "S&P", "S&P-Inside", "S&P-Outside"})
        counts.insert(QString::fromLatin1(key), 0);
    auto batch = [&](bool runner, qint64 total) {
        QList<bool> flags;
        const qint64 n = insideCount(total);
        for (qint64 i = 0; i < total; ++i)
            flags << (i < n);
        // The first n flags are true; shuffling spreads the inside stations over the order of
        // creation. It draws from the shared random source, so adding or dropping a shuffle
        // changes what a given seed produces.
        PracticeRandom::shared().shuffle(flags);
        const QString base = runner ? QStringLiteral("Runner") : QStringLiteral("S&P");
        for (qint64 i = 0; i < total; ++i) {
            std::optional<bool> flag;
            // Without sides the flag stays unset and not false, because false would choose the
            // outside generators in p_generate().
            if (inside || outside)
                flag = flags.at(i);
            SimulatedStationPtr station = p_generate(runner, band, mode, flag);
            if (!station) {
                PracticeSystemLog::write(runner ? QStringLiteral("Warning: Unable to generate a new runner -- out of callsigns")
                                                : QStringLiteral("Warning: Unable to generate a new S&P station -- out of callsigns"));
                continue;
            }
            {
                QMutexLocker lock(&m_lock);
                // p_generate() took the station off the pending list after its start. Back on it,
                // the station stays visible to stationsWithRole() and its call stays taken while
                // the rest of the batch is made.
                m_pendingNewStations[band] << station;
            }
            counts[flag ? base + (*flag ? QStringLiteral("-Inside") : QStringLiteral("-Outside")) : base] += 1;
        }
    };
    batch(false, pouncers);
    batch(true, runners);
    QList<SimulatedStationPtr> pending;
    {
        QMutexLocker lock(&m_lock);
        pending = m_pendingNewStations.value(band);
    }
    // Mixes pouncers and runners, which until here stand in the order of their batches.
    PracticeRandom::shared().shuffle(pending);
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts << QStringLiteral("%1 = %2").arg(it.key()).arg(it.value());
    PracticeSystemLog::write(QStringLiteral("Generated stations by type: {%1}").arg(parts.join(QStringLiteral("; "))));
    {
        QMutexLocker lock(&m_lock);
        // One lock covers the whole move, so allActiveCalls() finds each call in one list or the
        // other at every moment.
        m_stationsPerBand[band] << pending;
        m_pendingNewStations[band].clear();
        m_lastBatchCounts = counts;
    }
    PracticeSpectrum::sharedInstance().addStations(pending);
}

SimulatedStationPtr PracticeStationManager::generateRunnerForBand(quint64 band, qint64 mode, std::optional<bool> inside)
{
    return p_generate(true, band, mode, inside);
}

SimulatedStationPtr PracticeStationManager::generateSearchAndPouncerForBand(quint64 band, qint64 mode,
                                                                            std::optional<bool> inside)
{
    return p_generate(false, band, mode, inside);
}

SimulatedStationPtr PracticeStationManager::p_generate(bool runner, quint64 band, qint64 mode, std::optional<bool> inside)
{
    QString key = runner ? PracticeKeys::kRunners : PracticeKeys::kSearchAndPouncers;
    // Tests whether a side is given, not which one; a contest without sides uses the plain key.
    if (inside)
        key = runner ? (*inside ? PracticeKeys::kInsideRunners : PracticeKeys::kOutsideRunners)
                     : (*inside ? PracticeKeys::kInsideSearchAndPouncers : PracticeKeys::kOutsideSearchAndPouncers);
    // A key without a generator gives a null pointer, which getNextCallFromGenerator() answers
    // with no call.
    const std::optional<QString> call = getNextCallFromGenerator(m_generators.value(key));
    if (!call)
        return {};
    auto station = std::make_shared<PracticeAIStation>(*call, band, mode, inside);
    station->setDelegate(&PracticeSpectrum::sharedInstance());
    if (runner)
        station->setRoleDelegate(std::make_shared<PracticeRunRole>(*station));
    else
        station->setRoleDelegate(std::make_shared<PracticeSearchAndPounceRole>(*station));
    // Known to the manager before it starts, so that its frequency search sees its neighbours
    // and its call is in use.
    {
        QMutexLocker lock(&m_lock);
        m_pendingNewStations[band] << station;
    }
    station->startStation();
    {
        QMutexLocker lock(&m_lock);
        m_pendingNewStations[band].removeOne(station);
    }
    // A station that went off the air during its own start is dropped, and the caller gets null
    // just as when no call was found.
    if (station->isQRT())
        return {};
    return station;
}

std::optional<QString> PracticeStationManager::getNextCallFromGenerator(
    const std::shared_ptr<WeightedObjectGenerator>& generator)
{
    if (!generator)
        return std::nullopt;
    // Taken once and used for all attempts. The limit of 150 keeps a generator whose calls are
    // nearly all in use from holding the simulator in an endless loop.
    const QSet<QString> active = allActiveCalls();
    for (int attempt = 0; attempt < 150; ++attempt) {
        const std::optional<QString> call = generator->nextValue();
        if (!call)
            return std::nullopt;
        if (!active.contains(*call))
            return call;
    }
    PracticeSystemLog::write(QStringLiteral("Unable to find an inactive call from generator in %1 attempts. Giving up").arg(150));
    return std::nullopt;
}

QSet<QString> PracticeStationManager::allActiveCalls() const
{
    QMutexLocker lock(&m_lock);
    QSet<QString> calls;
    for (const auto& list : m_stationsPerBand)
        for (const auto& s : list)
            calls.insert(s->call());
    for (const auto& list : m_pendingNewStations)
        for (const auto& s : list)
            calls.insert(s->call());
    // The operator's calls are taken too, so no simulated station can answer under them.
    if (m_xmitStations[0])
        calls.insert(m_xmitStations[0]->call());
    if (m_xmitStations[1])
        calls.insert(m_xmitStations[1]->call());
    return calls;
}

QList<SimulatedStationPtr> PracticeStationManager::stationsWithRole(qint64 roleMask, quint64 band, bool onlyAI) const
{
    QList<SimulatedStationPtr> snapshot;
    {
        QMutexLocker lock(&m_lock);
        // Pending stations are included, so that a starting station finds the others of its own
        // batch. Roles are then read from this snapshot without the lock, and the mask may combine
        // several roles.
        snapshot = m_stationsPerBand.value(band) + m_pendingNewStations.value(band);
    }
    QList<SimulatedStationPtr> out;
    for (const auto& s : snapshot)
        if ((s->role() & roleMask) && (!onlyAI || s->isAI()))
            out << s;
    return out;
}

void PracticeStationManager::replaceStation(const SimulatedStationPtr& station)
{
    const quint64 band = station->currentTxBand();
    createEntriesForBandIfNeeded(band);
    SimulatedStationPtr fresh;
    // The departed station is still listed while its successor is drawn, so its call counts as
    // active and cannot be drawn again at once.
    if (station->role() == PracticeRole::Run)
        fresh = generateRunnerForBand(band, station->qsoMode(), station->stationIsInside());
    else if (station->role() == PracticeRole::SearchAndPounce)
        fresh = generateSearchAndPouncerForBand(band, station->qsoMode(), station->stationIsInside());
    else {
        PracticeSystemLog::write(QStringLiteral("ERROR: Should never get here for station %1").arg(station->description()));
        return;
    }
    {
        QMutexLocker lock(&m_lock);
        // Every band's list is searched, since the station's current band need not be the one it
        // was listed under. Without a successor the band simply has one station fewer.
        for (auto it = m_stationsPerBand.begin(); it != m_stationsPerBand.end(); ++it)
            it->removeOne(station);
        if (fresh)
            m_stationsPerBand[band] << fresh;
        m_pendingNewStations[band].clear();
    }
    if (defaults().boolean(QStringLiteral("PracticeStationEnableDebugLogs"))
        || defaults().boolean(QStringLiteral("PracticeStationEnableDebugNSLog")))
        PracticeSystemLog::write(QStringLiteral("Replace %1 with %2")
                                     .arg(station->description(), fresh ? fresh->description() : QStringLiteral("(null)")));
    if (fresh)
        PracticeSpectrum::sharedInstance().addStations({fresh});
}

void PracticeStationManager::removeStationsInBand(quint64 band)
{
    // Going off the air can lead back to p_stationsLeft(), which takes the lock, so the loop uses
    // a copy and runs unlocked.
    QList<SimulatedStationPtr> copy;
    {
        QMutexLocker lock(&m_lock);
        copy = m_stationsPerBand.value(band);
    }
    for (const auto& station : copy)
        station->goQRT();
}

void PracticeStationManager::updateRxTxFrequencies(int radio, std::optional<bool> swapPending)
{
    // Leaving the argument out keeps the last known state. While a swap is pending nothing moves,
    // so a half-finished swap does not empty a band that is needed again a moment later.
    if (swapPending)
        m_hasPending1T2RSwap = *swapPending;
    if (m_hasPending1T2RSwap)
        return;
    const auto& env = PracticeEnvironment::current();
    const PracticeRadioState state = env.radioState(radio);
    const qint64 mode = state.qsoMode;
    QSet<quint64> needed;
    auto add = [&needed](quint64 f) { needed.insert(Bands::bandForFrequency(f)); };
    // Both radios are counted whichever one changed; otherwise the other radio's band would look
    // unneeded and be emptied.
    if (env.opMode == PracticeEnvironment::TwoTxTwoRx) {
        for (int r = 0; r < 2; ++r) {
            const PracticeRadioState s = env.radioState(r);
            add(s.txFrequency);
            add(s.mainReceiveFrequency ? s.mainReceiveFrequency : s.txFrequency);
        }
    } else {
        add(state.txFrequency);
        add(state.mainReceiveFrequency ? state.mainReceiveFrequency : state.txFrequency);
        if (env.opMode == PracticeEnvironment::OneTxTwoRx && state.hasSubReceiver)
            add(state.subReceiveFrequency);
    }
    // A radio outside every band gets no stations here either, as at the start.
    needed.remove(0);
    // Both loops compare with this one snapshot. With 20 m and 40 m active and 40 m and 15 m
    // needed, 20 m is emptied, 40 m is left alone and 15 m is filled.
    const QSet<quint64> active = activeBands();
    QList<quint64> gone(active.begin(), active.end());
    // The order of a QSet can differ from run to run. Sorting fixes the order in which bands draw
    // from the random source, which a repeatable seed needs.
    std::sort(gone.begin(), gone.end());
    for (quint64 band : gone) {
        if (needed.contains(band))
            continue;
        removeStationsInBand(band);
        QMutexLocker lock(&m_lock);
        // Must happen before the tasks posted by p_stationsLeft() run, or they would fill the
        // abandoned band again.
        m_activeBands.remove(band);
    }
    QList<quint64> wanted(needed.begin(), needed.end());
    std::sort(wanted.begin(), wanted.end());
    for (quint64 band : wanted) {
        if (active.contains(band))
            continue;
        createStationsInBand(band, mode);
        QMutexLocker lock(&m_lock);
        m_activeBands.insert(band);
    }
    // The operator's stations take over the new frequencies after the bands are settled; a slot is
    // null until setupRadio() fills it.
    for (int r = 0; r < 2; ++r)
        if (auto op = r == 0 ? transmitStation1() : transmitStation2())
            op->updateFrequenciesFromRadio();
}

void PracticeStationManager::clear()
{
    // The operator's transmissions are cancelled and stopped before the simulated stations leave.
    for (auto op : {transmitStation1(), transmitStation2()}) {
        if (!op)
            continue;
        op->cancel(QStringLiteral("PracticeStationManager was requested to clear: clear"));
        op->goQRT();
    }
    QList<SimulatedStationPtr> all;
    {
        QMutexLocker lock(&m_lock);
        m_showAlertForUndefinedBand = true;
        for (const auto& list : m_stationsPerBand)
            all << list;
    }
    for (const auto& station : all)
        station->goQRT();
    {
        QMutexLocker lock(&m_lock);
        m_pendingNewStations.clear();
        // With no band active, the replacement tasks that these departures posted find nothing to
        // refill.
        m_activeBands.clear();
    }
    // Logs are closed in a pass of their own, after every station has gone, so that no log closes
    // while others are still leaving. The copied list keeps the stations alive until then.
    for (const auto& station : all)
        station->closeLog();
    for (auto op : {transmitStation1(), transmitStation2()})
        if (op)
            op->closeLog();
    QMutexLocker lock(&m_lock);
    m_stationsPerBand.clear();
}
