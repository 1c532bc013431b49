/*
 * Carries messages between the stations on the simulated bands. sendMessage() first posts a START
 * or END message to the listeners through the scheduler, then records it in the activity list,
 * where a completed CQ also becomes a spot line. Activity queries prune old entries before they
 * answer, so no timer is needed. m_activityList and m_activityRecords run in parallel and must
 * change together. m_lock is recursive; listener sets are replaced and never edited, so a posted
 * delivery reads its own set without the lock.
 */
#include "practice/PracticeSpectrum.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "contest/practice/PracticeExchangeGenerator.h"
#include "practice/SimScheduler.h"
#include "model/Bands.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeClusterStandIn.h"
#include "practice/PracticeEnvironment.h"

PracticeSpectrum& PracticeSpectrum::sharedInstance()
{
    static PracticeSpectrum* instance = new PracticeSpectrum;
    return *instance;
}

PracticeSpectrum::PracticeSpectrum()
{
    reset();
}

double PracticeSpectrum::now()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // The virtual clock is read in milliseconds, so 1500 ms after the reference gives 1.5.
    return double(reference.msecsTo(SimScheduler::shared().now())) / 1000.0;
}

// The stations go off the air before the map is cleared, and the loop runs over a copied list, so
// a station may leave the map meanwhile. The two handlers set from outside survive a reset.
void PracticeSpectrum::reset()
{
    // Stations still on the air from an earlier run leave it now.
    const QList<SimulatedStationPtr> left = allStations();
    for (const auto& station : left)
        station->goQRT();
    QMutexLocker lock(&m_lock);
    m_activityLifespan = 60.0;
    m_activityList.clear();
    m_activityRecords.clear();
    m_allStationsByCall.clear();
    m_nextActivityExpiration = std::numeric_limits<double>::max();
    m_enablePerCharacterLogging = UserDefaults::standard().boolean(QStringLiteral("PracticeStationEnableDebugPerCharacterLogging"));
    // addStations() and removeStations() dereference these pointers unchecked, so each state needs
    // an empty set and not null. The constructor calls reset() and so gets them too.
    for (auto& set : m_listeners)
        set = std::make_shared<const std::vector<SimulatedStationPtr>>();
}

void PracticeSpectrum::addStations(const QList<SimulatedStationPtr>& stations)
{
    QMutexLocker lock(&m_lock);
    auto next = m_allStationsByCall;
    for (const auto& station : stations) {
        if (!station)
            continue;
        // A second station with the same call takes the first one's place in the map, while both
        // stay in the listener sets.
        next.insert(station->call(), station);
        for (int state : {PracticeMessageQueueItem::END, PracticeMessageQueueItem::START}) {
            const auto& set = *m_listeners[state];
            if (std::find(set.begin(), set.end(), station) == set.end()) {
                // A delivery already posted holds the old set, so a grown copy replaces it. The
                // new station hears only messages processed after this.
                auto grown = std::make_shared<std::vector<SimulatedStationPtr>>(set);
                grown->push_back(station);
                m_listeners[state] = std::move(grown);
            }
        }
    }
    m_allStationsByCall = next;
}

void PracticeSpectrum::removeStations(const QList<SimulatedStationPtr>& stations)
{
    std::function<void(const QList<SimulatedStationPtr>&)> handler;
    {
        QMutexLocker lock(&m_lock);
        auto next = m_allStationsByCall;
        for (const auto& station : stations) {
            for (auto& set : m_listeners)
                if (std::find(set->begin(), set->end(), station) != set->end()) {
                    auto shrunk = std::make_shared<std::vector<SimulatedStationPtr>>(*set);
                    shrunk->erase(std::remove(shrunk->begin(), shrunk->end(), station), shrunk->end());
                    set = std::move(shrunk);
                }
            practiceStationWentQRT(*station);
            auto it = next.find(station->call());
            // The call may by now belong to a newer station, which must keep its place in the map.
            if (it != next.end() && it.value() == station)
                next.erase(it);
        }
        m_allStationsByCall = next;
        handler = m_removedHandler;
    }
    // Called after this method has released its lock, because the handler may take locks of its
    // own.
    if (handler)
        handler(stations);
}

void PracticeSpectrum::sendMessage(const PracticeMessagePtr& item)
{
    processMessage(item);
    updateActivity(item);
}

void PracticeSpectrum::processMessage(const PracticeMessagePtr& item)
{
    auto* sender = dynamic_cast<SimulatedStation*>(item->txStation.get());
    // UPDATING copies come at every character, so they are logged only with the per-character
    // setting or the item's own debug flag.
    if (sender && (m_enablePerCharacterLogging || item->state != PracticeMessageQueueItem::UPDATING || item->debug)) {
        if (sender->logsEnabled())
            sender->logFormat(QStringLiteral("XMIT %1").arg(item->description()));
        else
            sender->logFormat({});
    }
    // The state is the index into m_listeners, which has three places.
    if (item->state < 0 || item->state > 2)
        return;
    Listeners listeners;
    {
        QMutexLocker lock(&m_lock);
        listeners = m_listeners[item->state];
    }
    // UPDATING messages end here, since addStations() registers nobody for that state.
    if (!listeners || listeners->empty())
        return;
    // One task hands the copy to every listener in turn, as one task each would: nothing else
    // runs between them, and what a listener posts runs after the last of them.
    SimScheduler::shared().post([listeners = std::move(listeners), item, sender] {
        // Mode and passbands are read when the task runs, so a listener that retuned after the
        // posting is judged by its new range.
        const bool oneTwo = PracticeEnvironment::current().opMode == PracticeEnvironment::OneTxTwoRx;
        for (const auto& listener : *listeners) {
            // The raw sender pointer is only compared in this task, never dereferenced; it keeps a
            // station from hearing itself.
            if (listener.get() == sender)
                continue;
            FrequencyRange range = listener->rxBandPassRange();
            // In 1T2R the operator's station numbered 1 (counted from 0) listens through the sub
            // receiver's passband.
            if (oneTwo && listener->isUserStation() && listener->radio() == 1)
                range = listener->rxSubBandPassRange();
            if (SimulatedStation::frequencyInBandpass(item->frequency, range))
                listener->processMessage(item);
        }
    });
}

void PracticeSpectrum::p_updateActivityLocked(const PracticeMessagePtr& item)
{
    const double t = now();
    // The field holds the oldest timestamp rounded up, not an expiry time. With an oldest entry at
    // 100.2 it is 101, so pruning waits until 161 and then drops everything earlier than 101; an
    // entry can outlive its minute by up to a second. For an empty list it is the largest double,
    // which skips the scan.
    if (m_nextActivityExpiration <= t - m_activityLifespan) {
        const double cutoff = t - m_activityLifespan;
        QList<PracticeMessagePtr> kept;
        std::vector<ActivityRecord> keptRecords;
        for (qsizetype i = 0; i < m_activityList.size(); ++i)
            if (m_activityList.at(i)->timestamp >= cutoff) {
                kept << m_activityList.at(i);
                keptRecords.push_back(m_activityRecords[size_t(i)]);
            }
        m_activityList = kept;
        m_activityRecords = std::move(keptRecords);
    }
    // The queries pass null to prune without recording anything.
    if (item) {
        m_activityList << item;
        auto* sender = dynamic_cast<SimulatedStation*>(item->txStation.get());
        m_activityRecords.push_back({PracticeActivity{sender, item->role, item->frequency},
                                     Bands::bandForFrequency(item->frequency)});
        // Only the END of a CQ is spotted, so one call gives one line and not one per character.
        if (item->state == PracticeMessageQueueItem::END && PracticeMessageDecoder::messageIsCQ(*item))
            potentiallySpotCaller(item);
    }
    m_nextActivityExpiration = m_activityList.isEmpty() ? std::numeric_limits<double>::max()
                                                        : std::ceil(m_activityList.first()->timestamp);
}

void PracticeSpectrum::updateActivity(const PracticeMessagePtr& item)
{
    QMutexLocker lock(&m_lock);
    p_updateActivityLocked(item);
}

QList<QVariantMap> PracticeSpectrum::activityInfo()
{
    QMutexLocker lock(&m_lock);
    p_updateActivityLocked(nullptr);
    const auto& env = PracticeEnvironment::current();
    QList<QVariantMap> out;
    out.reserve(m_activityList.size());
    for (const auto& item : m_activityList) {
        QVariantMap entry;
        entry.insert(QStringLiteral("txStation"), QVariant::fromValue(item->txStation));
        // Stays an invalid variant when the contest has no generator or the generator gives no
        // answer, which readers must tell apart from false.
        QVariant inside;
        if (env.generator && item->txStation) {
            auto sim = std::dynamic_pointer_cast<SimulatedStation>(item->txStation);
            std::optional<bool> answer = sim ? stationIsInside(*sim) : env.generator->isStationInside(item->txStation->call());
            if (answer)
                inside = *answer;
        }
        entry.insert(QStringLiteral("stationIsInside"), inside);
        entry.insert(QStringLiteral("role"), item->role);
        entry.insert(QStringLiteral("txFrequency"), item->frequency);
        out << entry;
    }
    return out;
}

QList<PracticeActivity> PracticeSpectrum::activityOf(qint64 role, quint64 band)
{
    QMutexLocker lock(&m_lock);
    p_updateActivityLocked(nullptr);
    QList<PracticeActivity> out;
    // Role, frequency and band were stored when the message was recorded, so a sender that has
    // since retuned is still found under the band it used.
    for (const ActivityRecord& record : m_activityRecords)
        if (record.band == band && record.activity.role == role && record.activity.sender)
            out << record.activity;
    return out;
}

std::optional<bool> PracticeSpectrum::stationIsInside(const SimulatedStation& station)
{
    const auto* generator = PracticeEnvironment::current().generator;
    if (!generator)
        return std::nullopt;
    // The operator's side comes from the generator's own setting, a simulated station's from its
    // call.
    return station.isUserStation() ? generator->userIsInside() : generator->isStationInside(station.call());
}

QList<SimulatedStationPtr> PracticeSpectrum::stationsInRange(const FrequencyRange& range, qint64 role) const
{
    QMap<QString, SimulatedStationPtr> all;
    {
        QMutexLocker lock(&m_lock);
        all = m_allStationsByCall;
    }
    // Working on the copy lets the stations be asked for role and frequency without the lock. The
    // result is in call order, because a QMap is sorted by key.
    QList<SimulatedStationPtr> out;
    for (const auto& station : std::as_const(all))
        if (station->role() == role && SimulatedStation::frequencyInBandpass(station->txFrequency(), range))
            out << station;
    return out;
}

QString PracticeSpectrum::skimmerLine(const QString& call, quint64 hertz, quint64 wpm, double amplitude,
                                      double noiseSetting, const QDateTime& utc)
{
    // The setting is a percentage: 10 gives 0.1, and an amplitude of 1 over that is 20 dB. A
    // setting of 0 would divide by zero, so it counts as 1.
    double n = noiseSetting / 100.0;
    if (n == 0)
        n = 1;
    double figure = 20.0 * std::log10(amplitude / n);
    // Silence (amplitude 0) has no finite figure; a skimmer reports nothing below 0 dB.
    if (!std::isfinite(figure) || figure < 0)
        figure = 0;
    const qint64 db = qint64(std::trunc(figure));
    // Kilohertz with one decimal, cut and not rounded: 14025390 Hz becomes 14025.3.
    const QString frequency = QStringLiteral("%1.%2").arg(hertz / 1000).arg((hertz % 1000) / 100);
    const QString comment = QStringLiteral("%1 WPM %2 dB CW QLPractice")
                                .arg(wpm)
                                .arg(db, 2, 10, QLatin1Char('0'));
    // "DX de " then the spotter up to ":" (columns 6..15), the frequency right-aligned in
    // 16..23, the call in 26..37, the comment in 39..68 and the time in 70..73.
    QString line = QStringLiteral("DX de ") + (call.left(9) + QLatin1Char(':')).leftJustified(10, QLatin1Char(' '));
    line += frequency.rightJustified(8, QLatin1Char(' '));
    line += QStringLiteral("  ");
    // The last argument cuts longer text to the width; without it a long call would push every
    // later column to the right.
    line += call.leftJustified(12, QLatin1Char(' '), true);
    line += QLatin1Char(' ');
    line += comment.leftJustified(30, QLatin1Char(' '), true);
    line += QLatin1Char(' ');
    line += utc.toUTC().toString(QStringLiteral("HHmm")) + QLatin1Char('Z');
    return line;
}

// Called from p_updateActivityLocked() with m_lock held, so the handler runs under the lock too.
// As the lock is recursive, the handler may still query the spectrum from the same thread.
void PracticeSpectrum::potentiallySpotCaller(const PracticeMessagePtr& item)
{
    auto sender = std::dynamic_pointer_cast<SimulatedStation>(item->txStation);
    if (!sender)
        return;
    MorseSource* source = sender->source();
    // Without a source, speed and amplitude are 0, which skimmerLine() prints as 00 dB.
    const QString line = skimmerLine(sender->call(), sender->txFrequency(), source ? source->wpm() : 0,
                                     source ? double(source->amplitude()) : 0.0,
                                     UserDefaults::standard().doubleValue(QStringLiteral("PracticeRadioOneReceiveNoiseAmplitude")),
                                     SimScheduler::shared().now());
    if (m_spotHandler)
        m_spotHandler(line);
    else
        PracticeClusterStandIn::sharedInstance().handleReceivedLine(line);
}

void PracticeSpectrum::practiceStationUpdated(SimulatedStation& station, std::optional<quint64> tx,
                                              std::optional<quint64>, std::optional<quint64>)
{
    if (tx)
        practiceStationWentQRT(station);
}

QMap<QString, SimulatedStationPtr> PracticeSpectrum::allStationsByCall() const
{
    QMutexLocker lock(&m_lock);
    return m_allStationsByCall;
}

QList<SimulatedStationPtr> PracticeSpectrum::allStations() const
{
    return allStationsByCall().values();
}

size_t PracticeSpectrum::activityCount() const
{
    QMutexLocker lock(&m_lock);
    return size_t(m_activityList.size());
}

double PracticeSpectrum::nextActivityExpiration() const
{
    QMutexLocker lock(&m_lock);
    return m_nextActivityExpiration;
}

void PracticeSpectrum::setStationsRemovedHandler(std::function<void(const QList<SimulatedStationPtr>&)> handler)
{
    QMutexLocker lock(&m_lock);
    m_removedHandler = std::move(handler);
}

void PracticeSpectrum::setSpotLineHandler(std::function<void(const QString&)> handler)
{
    QMutexLocker lock(&m_lock);
    m_spotHandler = std::move(handler);
}
