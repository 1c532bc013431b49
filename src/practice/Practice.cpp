/*
 * Runs the contest simulator's life cycle and passes calls from the message engine and the log to
 * per-radio graphs. setEnabled() drives it: p_start() resets the counters, listeners of
 * enabledChanged run, createGraphs() builds the graphs and their shared renderer, and p_end()
 * takes them down. m_graphs is keyed by radio and emptied when practice ends, so the forwarding
 * methods look a graph up with practiceGraph() and skip a missing one. Rules and band changes
 * arrive through the notification center, and the former pick the exchange generator.
 */
#include "practice/Practice.h"

#include "audio/PracticeAudioRenderer.h"
#include "bandmap/ActivityController.h"
#include "contest/ContestRulesBase.h"
#include "contest/practice/PracticeGenerators.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeGraph.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "platform/NotificationCenter.h"
#include "practice/PracticeSourcesFromPartials.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeSystemLog.h"
#include "practice/PracticeStationManager.h"

Practice& Practice::sharedPractice()
{
    static Practice* instance = new Practice;
    return *instance;
}

Practice::Practice()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The rules are followed even while practice is off, so the generator is known at the next
    // start; band changes matter only while it runs.
    center.addObserver(this, QStringLiteral("ContestRulesDidChange"), [this](const Notification& n) {
        if (const auto* log = qobject_cast<const Log*>(n.object))
            contestRulesChanged(log->sharedRules());
    });
    center.addObserver(this, QStringLiteral("PracticeStationDidChangeBands"), [this](const Notification& n) {
        if (!m_enabled)
            return;
        stationChangedBands(n.userInfo.value(QStringLiteral("call")).toString(),
                            n.userInfo.value(QStringLiteral("oldBand")).toULongLong(),
                            n.userInfo.value(QStringLiteral("newBand")).toULongLong());
    });
}

// Defaulted here, where PracticeAudioRenderer is a complete type, as the unique_ptr holding it
// requires.
Practice::~Practice() = default;

void Practice::contestRulesChanged(const std::shared_ptr<const ContestRulesBase>& rules)
{
    m_generator = determineGenerator(rules);
}

void Practice::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    // Set before the rest, because createGraphs() builds nothing while m_enabled is false and
    // listeners of enabledChanged may ask enabled().
    m_enabled = on;
    if (on)
        p_start();
    emit enabledChanged(on);
    if (on)
        createGraphs();
    else
        p_end();
    // Practice begins and ends with empty band maps: no real spot among simulated ones.
    for (ActivityController* store : ActivityController::allControllers())
        store->clearAllActivities();
}

void Practice::p_start()
{
    m_successfulQsoCount = 0;
    m_nextMessageID.store(0);
    m_graphs.clear();
    // A pending end must not carry over into the new run.
    if (m_endTimer)
        m_endTimer->stop();
}

void Practice::p_end()
{
    for (const std::shared_ptr<PracticeGraph>& graph : std::as_const(m_graphs))
        graph->stopTransmitting(QStringLiteral("QuorvelLogger requested Practice stop transmitting"));
    for (const std::shared_ptr<PracticeGraph>& graph : std::as_const(m_graphs))
        graph->stopGraph();
    // The graphs were given a raw pointer to the renderer, so they are let go before it.
    m_graphs.clear();
    m_renderer.reset();
    // Stopped but not destroyed, since this can run inside the timer's own callback through
    // endPracticeMode().
    if (m_endTimer)
        m_endTimer->stop();
}

void Practice::createGraphs()
{
    for (const std::shared_ptr<PracticeGraph>& graph : std::as_const(m_graphs))
        graph->stopGraph();
    m_graphs.clear();
    m_renderer.reset();
    if (!m_enabled)
        return;
    PracticeStationManager& manager = PracticeStationManager::sharedInstance();
    auto first = manager.transmitStation1();
    // Without a first operator station there are no graphs and no renderer, though practice stays
    // enabled.
    if (!first)
        return;
    m_graphs.insert(0, std::make_shared<PracticeGraph>(0, first));
    // 1T1R leaves graph 0 alone; 1T2R puts both graphs on the first station; 2T2R gives radio 1
    // the second station, or no graph if there is none.
    const qint64 mode = PracticeEnvironment::current().opMode;
    if (mode == PracticeEnvironment::OneTxTwoRx)
        m_graphs.insert(1, std::make_shared<PracticeGraph>(1, first));
    else if (mode == PracticeEnvironment::TwoTxTwoRx && manager.transmitStation2())
        m_graphs.insert(1, std::make_shared<PracticeGraph>(1, manager.transmitStation2()));
    // The audio, graph by graph in the order of their radios. In 1T2R both graphs share the
    // operator's station: graph 0 carries its keying and break-in.
    m_renderer = std::make_unique<PracticeAudioRenderer>();
    for (auto it = m_graphs.cbegin(); it != m_graphs.cend(); ++it) {
        const bool carries = it.key() == 0 || mode != PracticeEnvironment::OneTxTwoRx;
        (*it)->createMixer(m_renderer.get(), carries);
        (*it)->setRoutingHandler([this] { updateAudioRouting(); });
    }
    updateAudioRouting();
    alignGraphs();
}

void Practice::alignGraphs()
{
    for (const std::shared_ptr<PracticeGraph>& graph : std::as_const(m_graphs))
        graph->alignStationsInAudioGraph();
}

void Practice::syncAudio()
{
    if (!m_enabled)
        return;
    for (const std::shared_ptr<PracticeGraph>& graph : std::as_const(m_graphs))
        graph->syncAudio();
}

void Practice::audioEngineFailed(const QString& why)
{
    PracticeSystemLog::write(QStringLiteral("Error starting AVAudioEngine: %1").arg(why));
}

void Practice::stationChangedBands(const QString& call, quint64 oldBand, quint64 newBand)
{
    // An unknown call gives a null station; the operator's own stations are not moved between
    // graphs here.
    const SimulatedStationPtr station = PracticeSpectrum::sharedInstance().allStationsByCall().value(call);
    if (!station || station->isUserStation())
        return;
    for (int radio : {0, 1}) {
        PracticeGraph* g = practiceGraph(radio);
        if (g && g->currentRxBand() == oldBand && g->holds(call)) {
            g->removeStation(station);
            break;
        }
    }
    // With both radios on the new band, the break leaves the station to radio 0's graph only. If
    // neither radio is there, no graph takes it.
    for (int radio : {0, 1}) {
        PracticeGraph* g = practiceGraph(radio);
        if (g && g->currentRxBand() == newBand) {
            g->addStation(station);
            break;
        }
    }
    auto name = [](quint64 band) {
        const QString n = Bands::bandNameForBand(band);
        return n.isNull() ? QString::number(band) : n;
    };
    PracticeSystemLog::write(
        QStringLiteral("Practice moved station %1 from %2 -> %3").arg(call, name(oldBand), name(newBand)));
}

PracticeGraph* Practice::practiceGraph(int radio) const
{
    // A radio without a graph gives an empty pointer, so callers must expect nullptr.
    return m_graphs.value(radio).get();
}

bool Practice::isTransmitting() const
{
    for (int radio : {0, 1})
        if (const PracticeGraph* g = practiceGraph(radio); g && g->isTransmitting())
            return true;
    return false;
}

void Practice::transmitMessage(const MessageQueueItemPtr& item)
{
    if (!m_enabled || !item)
        return;
    // A message for a radio without a graph (radio 2 in 1T1R) is not keyed.
    if (PracticeGraph* graph = practiceGraph(int(item->radio)))
        graph->transmitMessage(item);
}

void Practice::stopTransmitting()
{
    const QString reason = QStringLiteral("QuorvelLogger requested Practice stop transmitting");
    if (PracticeGraph* g = practiceGraph(0))
        g->stopTransmitting(reason);
    // In 1T2R both graphs share the first station, so only graph 0 is told to stop.
    if (PracticeEnvironment::current().opMode == PracticeEnvironment::TwoTxTwoRx)
        if (PracticeGraph* g = practiceGraph(1))
            g->stopTransmitting(reason);
}

void Practice::callAlignment(const QString& call, int keyboardFocus)
{
    // With one radio the focus is ignored: focus 1 in 1T1R still goes to graph 0.
    const bool oneRadio = PracticeEnvironment::current().opMode == PracticeEnvironment::OneTxOneRx;
    if (PracticeGraph* g = practiceGraph(keyboardFocus == 0 || oneRadio ? 0 : 1))
        g->callAlignment(call);
}

void Practice::logQso(TransientQso& qso, int radio)
{
    PracticeGraph* graph = practiceGraph(radio);
    if (!m_enabled || !graph)
        return;
    const qint64 stopAfter = UserDefaults::standard().integer(QStringLiteral("PracticeStopPracticeSuccessfulQSOCount"));
    // The notes are tested only after the graph has judged the QSO; one whose notes contain "Bad "
    // does not count.
    const bool running = graph->logQso(qso);
    if (qso.notes.contains(QStringLiteral("Bad ")))
        return;
    m_successfulQsoCount += 1;
    // With a setting of 10 the tenth good QSO starts the timer. The test against 0 is needed
    // because a count of 0 would be met at once.
    if (stopAfter > 0 && m_successfulQsoCount >= quint64(stopAfter)) {
        if (!m_endTimer)
            m_endTimer = Clock::shared().createTimer();
        m_endTimer->setCallback([this] { endPracticeMode(); });
        m_endTimer->start(running ? 0.5 : 1.5, false);
    }
}

void Practice::offsetClear(int radio)
{
    if (PracticeGraph* g = practiceGraph(radio))
        g->offsetClear();
}

void Practice::offsetUp(int radio)
{
    if (PracticeGraph* g = practiceGraph(radio))
        g->offsetUp();
}

void Practice::offsetDown(int radio)
{
    if (PracticeGraph* g = practiceGraph(radio))
        g->offsetDown();
}

void Practice::updateAudioRouting()
{
    if (!m_enabled)
        return;
    const auto& env = PracticeEnvironment::current();
    // Mute codes for graphs 0 and 1; 1T1R, and 1T2R with the sub receiver off, keep 1 and 0.
    int first = 1, second = 0;
    if (env.opMode == PracticeEnvironment::OneTxTwoRx) {
        PracticeGraph* g0 = practiceGraph(0);
        if (env.radioState(0).subReceiverOn) {
            // The codes become 2 and 3 only when this setting is off and graph 0 is the
            // subreceiver; otherwise, also without a graph 0, they are 3 and 2.
            const bool follows = UserDefaults::standard().boolean(QStringLiteral("Practice1T2RAudioFollowsTransmit"));
            if (follows || !(g0 && g0->isSubreceiver())) {
                first = 3;
                second = 2;
            } else {
                first = 2;
                second = 3;
            }
        }
    } else if (env.opMode == PracticeEnvironment::TwoTxTwoRx) {
        first = 3;
        second = 2;
        // The box is asked only when this setting is off; without a provider, -1 falls to the
        // default case and 3 and 2 stand.
        if (!UserDefaults::standard().boolean(QStringLiteral("UseSO2RDeviceForPracticeAudioRouting"))) {
            switch (m_so2rBox ? m_so2rBox() : -1) {
            case 0: first = 1; second = 0; break;
            case 1: first = 0; second = 1; break;
            default: break; // both, or no box: left and right
            }
        }
    }
    if (PracticeGraph* g = practiceGraph(0))
        g->mute(first);
    if (PracticeGraph* g = practiceGraph(1))
        g->mute(second);
    emit routingChanged();
}

void Practice::endPracticeMode()
{
    // A second call finds practice off and changes nothing here, but the cancel handler still
    // runs.
    setEnabled(false);
    if (m_cancelAll)
        m_cancelAll();
}

PracticeExchangeGenerator* Practice::determineGenerator(const std::shared_ptr<const ContestRulesBase>& rules)
{
    if (!rules)
        return nullptr;
    PracticeSourcesFromPartials::installIfMissing();
    if (PracticeExchangeGenerator* own = rules->practiceGenerator())
        return own;
    if (!rules->hasZoneMultipliers())
        return nullptr;
    QMutexLocker lock(&m_zoneMutex);
    // The table is keyed by address, and a new rules object may get the address of a deleted one.
    // Dropping expired entries first keeps it from being given the old object's generator.
    for (auto it = m_zoneGenerators.begin(); it != m_zoneGenerators.end();) {
        if (it->rules.expired())
            it = m_zoneGenerators.erase(it);
        else
            ++it;
    }
    auto it = m_zoneGenerators.find(rules.get());
    if (it == m_zoneGenerators.end()) {
        auto generator = std::make_shared<GenericZoneMultiplierPracticeGenerator>(rules.get());
        generator->setZoneKind(rules->zoneKind());
        it = m_zoneGenerators.insert(rules.get(), ZoneEntry{rules, generator});
    }
    // The table entry owns the generator, so this pointer lasts until a later call finds the rules
    // expired and drops the entry.
    return it->generator.get();
}
