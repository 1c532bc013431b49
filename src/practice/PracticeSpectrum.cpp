#include "practice/PracticeSpectrum.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "contest/practice/PracticeExchangeGenerator.h"
#include "platform/Clock.h"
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
    return double(reference.msecsTo(Clock::shared().now())) / 1000.0;
}

void PracticeSpectrum::reset()
{
    // Stations still on the air from an earlier run leave it now.
    const QList<SimulatedStationPtr> left = allStations();
    for (const auto& station : left)
        station->goQRT();
    QMutexLocker lock(&m_lock);
    m_activityLifespan = 60.0;
    m_activityList.clear();
    m_allStationsByCall.clear();
    m_nextActivityExpiration = std::numeric_limits<double>::max();
    m_enablePerCharacterLogging = UserDefaults::standard().boolean(QStringLiteral("PracticeStationEnableDebugPerCharacterLogging"));
    for (auto& set : m_listeners)
        set.clear();
}

void PracticeSpectrum::addStations(const QList<SimulatedStationPtr>& stations)
{
    QMutexLocker lock(&m_lock);
    auto next = m_allStationsByCall;
    for (const auto& station : stations) {
        if (!station)
            continue;
        next.insert(station->call(), station);
        for (int state : {PracticeMessageQueueItem::END, PracticeMessageQueueItem::START}) {
            auto& set = m_listeners[state];
            if (std::find(set.begin(), set.end(), station) == set.end())
                set.push_back(station);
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
                set.erase(std::remove(set.begin(), set.end(), station), set.end());
            practiceStationWentQRT(*station);
            auto it = next.find(station->call());
            if (it != next.end() && it.value() == station)
                next.erase(it);
        }
        m_allStationsByCall = next;
        handler = m_removedHandler;
    }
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
    auto sender = std::dynamic_pointer_cast<SimulatedStation>(item->txStation);
    if (sender && (m_enablePerCharacterLogging || item->state != PracticeMessageQueueItem::UPDATING || item->debug))
        sender->logFormat(QStringLiteral("XMIT %1").arg(item->description()));
    if (item->state < 0 || item->state > 2)
        return;
    std::vector<SimulatedStationPtr> listeners;
    {
        QMutexLocker lock(&m_lock);
        listeners = m_listeners[item->state];
    }
    for (const auto& listener : listeners) {
        if (listener.get() == sender.get())
            continue;
        SimScheduler::shared().post([listener, item] {
            FrequencyRange range = listener->rxBandPassRange();
            if (PracticeEnvironment::current().opMode == PracticeEnvironment::OneTxTwoRx && listener->isUserStation()
                && listener->radio() == 1)
                range = listener->rxSubBandPassRange();
            if (SimulatedStation::frequencyInBandpass(item->frequency, range))
                listener->processMessage(item);
        });
    }
}

void PracticeSpectrum::p_updateActivityLocked(const PracticeMessagePtr& item)
{
    const double t = now();
    if (m_nextActivityExpiration <= t - m_activityLifespan) {
        const double cutoff = t - m_activityLifespan;
        QList<PracticeMessagePtr> kept;
        for (const auto& entry : m_activityList)
            if (entry->timestamp >= cutoff)
                kept << entry;
        m_activityList = kept;
    }
    if (item) {
        m_activityList << item;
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
        QVariant inside;
        if (env.generator && item->txStation) {
            auto sim = std::dynamic_pointer_cast<SimulatedStation>(item->txStation);
            std::optional<bool> answer = (sim && sim->isUserStation()) ? env.generator->userIsInside()
                                                                        : env.generator->isStationInside(item->txStation->call());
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

QList<SimulatedStationPtr> PracticeSpectrum::stationsInRange(const FrequencyRange& range, qint64 role) const
{
    QMap<QString, SimulatedStationPtr> all;
    {
        QMutexLocker lock(&m_lock);
        all = m_allStationsByCall;
    }
    QList<SimulatedStationPtr> out;
    for (const auto& station : all)
        if (station->role() == role && SimulatedStation::frequencyInBandpass(station->txFrequency(), range))
            out << station;
    return out;
}

QString PracticeSpectrum::skimmerLine(const QString& call, quint64 hertz, quint64 wpm, double amplitude,
                                      double noiseSetting, const QDateTime& utc)
{
    double n = noiseSetting / 100.0;
    if (n == 0)
        n = 1;
    double figure = 20.0 * std::log10(amplitude / n);
    // Silence (amplitude 0) has no finite figure; a skimmer reports nothing below 0 dB.
    if (!std::isfinite(figure) || figure < 0)
        figure = 0;
    const qint64 db = qint64(std::trunc(figure));
    const QString frequency = QStringLiteral("%1.%2").arg(hertz / 1000).arg((hertz % 1000) / 100);
    const QString comment = QStringLiteral("%1 WPM %2 dB CW QLPractice")
                                .arg(wpm)
                                .arg(db, 2, 10, QLatin1Char('0'));
    // "DX de " then the spotter up to ":" (columns 6..15), the frequency right-aligned in
    // 16..23, the call in 26..37, the comment in 39..68 and the time in 70..73.
    QString line = QStringLiteral("DX de ") + (call.left(9) + QLatin1Char(':')).leftJustified(10, QLatin1Char(' '));
    line += frequency.rightJustified(8, QLatin1Char(' '));
    line += QStringLiteral("  ");
    line += call.leftJustified(12, QLatin1Char(' '), true);
    line += QLatin1Char(' ');
    line += comment.leftJustified(30, QLatin1Char(' '), true);
    line += QLatin1Char(' ');
    line += utc.toUTC().toString(QStringLiteral("HHmm")) + QLatin1Char('Z');
    return line;
}

void PracticeSpectrum::potentiallySpotCaller(const PracticeMessagePtr& item)
{
    auto sender = std::dynamic_pointer_cast<SimulatedStation>(item->txStation);
    if (!sender)
        return;
    MorseSource* source = sender->source();
    const QString line = skimmerLine(sender->call(), sender->txFrequency(), source ? source->wpm() : 0,
                                     source ? double(source->amplitude()) : 0.0,
                                     UserDefaults::standard().doubleValue(QStringLiteral("PracticeRadioOneReceiveNoiseAmplitude")),
                                     Clock::shared().now());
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
