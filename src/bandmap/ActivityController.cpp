/*
 * Keeps, for each band, the set of stations reported there and the markers of where the radio
 * listens. Reports and removals are first collected in m_toAdd and m_toRemove, which are touched
 * only on the store's serial queue; a cycle then completes them, merges them with the published
 * set under m_lock, drops old entries and rebuilds the frequency index. Settings, environment and
 * log are read before a cycle is queued and handed to it as a snapshot. Radio markers skip the
 * queue and change the published set at once. After a cycle the main thread passes the list to the
 * window and the panadapters.
 */
#include "bandmap/ActivityController.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

#include "bandmap/BandActivityStore.h"
#include "contest/ContestRulesBase.h"
#include "log/Log.h"
#include "log/TimeTracker.h"
#include "model/Bands.h"
#include "model/EntryFieldTags.h"
#include "model/QLConstants.h"
#include "net/ActivityNetwork.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcActivity, "quorvellogger.bandmap")

namespace {
// The source call of the radio's own markers. Searches skip entries that carry it, and a cycle
// does not carry them over from the old set.
const QString kRadioSource = QStringLiteral("radio");
// The markers use these in place of a call, so they live in the same set and index as the reported
// stations.
const QString kMainMarker = QStringLiteral("<rx>");
const QString kSubMarker = QStringLiteral("<subrx>");

UserDefaults& settings()
{
    return UserDefaults::standard();
}

// The registry: band number to store, made once and never emptied. It outlives the
// application object (the stores' windows and queues are never torn down at exit).
std::map<quint64, std::unique_ptr<ActivityController>>& registry()
{
    static auto* stores = new std::map<quint64, std::unique_ptr<ActivityController>>;
    return *stores;
}

bool lessByFrequency(const Activity& a, const Activity& b)
{
    return a.mainReceiveFrequency < b.mainReceiveFrequency;
}

// The bearing of the spotted station from the station, 0 when either place is unknown.
double bearingFor(const TransientQso& q, const ContestRulesBase* rules, const std::optional<QLLocation>& me)
{
    if (!rules || !me)
        return 0;
    const std::optional<QLLocation> there = rules->guessLocation(q);
    return there ? there->bearingFromLocation(*me) : 0;
}

// The entries of the frequency index whose receive frequency lies in [low, high]. The search runs
// over the index's compact column of frequencies, not over the entries.
NearActivities nearIn(const QList<Activity>& sorted, const std::vector<quint64>& frequencies, quint64 low,
                      quint64 high)
{
    // Both ends of the range count: lower_bound finds the first value not below low, upper_bound
    // the first above high. With 7000000, 7000150 and 7000400 and the range 6999900 to 7000300,
    // the result is positions 0 up to but not including 2. The positions are then used in the list
    // of entries, so both lists must have the same order and length.
    const auto first = std::lower_bound(frequencies.cbegin(), frequencies.cend(), low);
    const auto last = std::upper_bound(first, frequencies.cend(), high);
    if (first == last)
        return {};
    return NearActivities(sorted, first - frequencies.cbegin(), last - frequencies.cbegin());
}

// The search window of a frequency; none for a tolerance below 1 Hz or a window that reaches
// below 1.8 MHz or above 1300 MHz.
std::optional<std::pair<quint64, quint64>> window(quint64 hz, qint64 tolerance)
{
    if (tolerance < 1)
        return std::nullopt;
    const quint64 t = quint64(tolerance);
    // The values are unsigned, so the subtraction below would wrap for a frequency smaller than
    // the tolerance.
    if (hz < t)
        return std::nullopt;
    const quint64 low = hz - t, high = hz + t;
    // A window that crosses a limit is refused, not cut off: 1800100 Hz with a tolerance of 200
    // reaches down to 1799900 and gives none. The last test catches a sum that wrapped.
    if (low < 1'800'000ULL || high > 1'300'000'000ULL || high < hz)
        return std::nullopt;
    return std::make_pair(low, high);
}

// The shared form the operating position asks: the stores of the bands.
class RoutedBandActivityStore : public BandActivityStore {
public:
    void createActivityWithQso(const TransientQso& q) override
    {
        const quint64 band = Bands::bandForFrequency(q.mainReceiveFrequency);
        // Without a band there is no store to take the entry, and without a call it has no
        // identity.
        if (band == 0 || q.receivedExchange.call().isEmpty())
            return;
        Activity entry(q);
        entry.sourceCall = q.operatorCall;
        ActivityController::controllerForBandNumber(band)->addActivity(entry);
    }
    QList<Activity> activitiesNearFrequency(quint64 hz, qint64 tolerance) const override
    {
        const quint64 band = Bands::bandForFrequency(hz);
        // A search only looks up an existing store, so asking about a band does not create one.
        ActivityController* c = band ? ActivityController::existingControllerForBandNumber(band) : nullptr;
        return c ? c->activitiesNearFrequency(hz, tolerance) : QList<Activity>();
    }
};
} // namespace

// What a cycle needs from settings, environment and log, copied so that the queue does not read
// them itself. The shared pointers keep rules and context alive until the cycle is done, even if
// the log publishes newer ones. The log pointer is only passed on to the main thread.
struct ActivityController::CycleInput {
    bool stable = false;
    std::shared_ptr<const ContestRulesBase> rules;
    std::shared_ptr<const FlagContext> context;
    std::optional<QLLocation> myLocation;
    qint64 tolerance = 200;
    double threshold = 60;
    bool removeNear = true;
    QString loginCall;
    QPointer<Log> log;
};

// ---- settings ---------------------------------------------------------------------------------

QVariantMap ActivityController::defaults()
{
    QVariantMap d;
    for (const QString& band : Bands::allBandNames()) {
        d.insert(preferenceKeyForBase(QStringLiteral("ActivityWindowVisibility"), band), false);
        d.insert(preferenceKeyForBase(QStringLiteral("ActivityFilterChoice"), band), QStringLiteral("Needed QSOs"));
        d.insert(preferenceKeyForBase(QStringLiteral("ActivityModeFilterChoice"), band), QStringLiteral("All Modes"));
    }
    return d;
}

void ActivityController::registerDefaults()
{
    settings().registerDefaults(defaults());
}

QString ActivityController::preferenceKeyForBase(const QString& base, const QString& bandName)
{
    // The band name comes first, then a space and the base. Saved settings are found by this exact
    // form, so defaults, reads and writes all have to build their keys here.
    return bandName + u' ' + base;
}

ActivityEnvironment& ActivityController::environment()
{
    // One set of hooks shared by the stores of all bands. A hook may be unset, so callers test it
    // before the call.
    static ActivityEnvironment env;
    return env;
}

// ---- registry ---------------------------------------------------------------------------------

ActivityController* ActivityController::controllerForBandNumber(quint64 band)
{
    // Creates the store on first use; later calls for the band return the same object, since
    // entries are not taken out of the registry.
    auto& stores = registry();
    auto it = stores.find(band);
    if (it != stores.end())
        return it->second.get();
    // The first store also installs the routing object as the shared store, through which callers
    // reach the right band by frequency alone.
    if (stores.empty())
        BandActivityStore::setShared(std::make_shared<RoutedBandActivityStore>());
    auto* c = new ActivityController(band);
    stores.emplace(band, std::unique_ptr<ActivityController>(c));
    return c;
}

ActivityController* ActivityController::existingControllerForBandNumber(quint64 band)
{
    auto& stores = registry();
    auto it = stores.find(band);
    return it == stores.end() ? nullptr : it->second.get();
}

QList<ActivityController*> ActivityController::allControllers()
{
    QList<ActivityController*> all;
    // The known bands come first, in the order Bands lists them. The second loop adds stores made
    // for a number outside that list, which would otherwise be missed by the operations that run
    // over all stores.
    for (quint64 band : Bands::allBands())
        if (ActivityController* c = existingControllerForBandNumber(band))
            all.append(c);
    for (const auto& [band, c] : registry())
        if (!all.contains(c.get()))
            all.append(c.get());
    return all;
}

void ActivityController::updateAllNeededFlags()
{
    for (ActivityController* c : allControllers())
        c->updateNeededFlags();
}

void ActivityController::saveVisibilityState()
{
    // A band whose window was not created in this run keeps the value saved earlier.
    for (ActivityController* c : allControllers())
        if (c->m_view)
            settings().setBool(preferenceKeyForBase(QStringLiteral("ActivityWindowVisibility"), c->bandName()),
                               c->m_view->isVisible());
}

void ActivityController::reopen()
{
    for (const QString& name : Bands::allBandNames())
        if (settings().boolean(preferenceKeyForBase(QStringLiteral("ActivityWindowVisibility"), name)))
            controllerForBandNumber(Bands::bandForBandName(name))->showWindow();
}

void ActivityController::closeAllWindows()
{
    for (ActivityController* c : allControllers())
        if (c->m_view)
            c->m_view->close();
}

void ActivityController::resetAllForTesting()
{
    for (ActivityController* c : allControllers()) {
        // Queued work is finished first; a cycle still waiting could otherwise put entries back
        // after the sets are cleared.
        c->waitForQueue();
        // The pending sets belong to the queue, so they are cleared there.
        c->m_queue->sync([c] {
            c->m_toAdd.clear();
            c->m_toRemove.clear();
        });
        std::unique_lock lock(c->m_lock);
        c->m_activitySet.clear();
        c->m_byFrequency.clear();
        c->m_frequencies.clear();
        c->m_mainMarker.reset();
        c->m_subMarker.reset();
        // The lock is given up before the window is destroyed, so that code run by its destruction
        // does not meet a held lock.
        lock.unlock();
        c->m_view.reset();
        c->m_loopStarted = false;
        c->m_filterTag = 1;
        c->m_modeFilterTag = 0;
    }
    environment() = ActivityEnvironment();
}

ActivityController::ActivityController(quint64 band)
    : m_band(band), m_queue(std::make_unique<SerialQueue>(queueLabel()))
{
    p_observeRadios();
}

ActivityController::~ActivityController()
{
    m_queue.reset(); // waits for the queued work, which touches this store
}

QString ActivityController::bandName() const
{
    return Bands::bandNameForBand(m_band);
}

QString ActivityController::queueLabel() const
{
    return QStringLiteral("%1 Activity Processing Queue").arg(bandName());
}

bool ActivityController::isRadioMarker(const Activity& a)
{
    // The test is on the call, not on the source, so it recognises a marker before and after its
    // other fields are filled in.
    const QString& call = a.receivedExchange.call();
    return call == kMainMarker || call == kSubMarker;
}

// ---- scheduling -------------------------------------------------------------------------------

void ActivityController::p_schedule(const QList<Activity>& remove, const std::optional<Activity>& add)
{
    // Removals and the addition travel in one queue item, so a cycle sees both or neither. Nothing
    // shows in the published set until a cycle has run.
    m_queue->async([this, remove, add] {
        for (const Activity& a : remove)
            m_toRemove.insert(a);
        if (add) {
            // A removal and an addition of equal entries made together leave the new one.
            m_toRemove.remove(*add);
            // The newer report replaces one already pending.
            m_toAdd.remove(*add);
            // QSet::insert leaves an equal element in place, so without the removal before it the
            // older report would stay.
            m_toAdd.insert(*add);
        }
    });
}

void ActivityController::addActivity(const std::optional<Activity>& a)
{
    if (a)
        p_schedule({}, a);
}

void ActivityController::removeActivity(const std::optional<Activity>& a)
{
    if (a)
        p_schedule({*a}, std::nullopt);
}

void ActivityController::removeActivitiesAddActivity(const QList<Activity>& remove, const std::optional<Activity>& add)
{
    if (remove.isEmpty() && !add)
        return;
    p_schedule(remove, add);
}

void ActivityController::deleteActivity(const Activity& a)
{
    // The queue is serial, so the removal is in m_toRemove before the cycle requested below
    // starts.
    removeActivity(a);
    ActivityNetwork::shared().broadcastDeleteActivity(a);
    // One cycle now; the periodic loop is not started twice.
    updateOnce();
}

void ActivityController::updateOnce()
{
    // While a CW message plays no cycle runs. Pending changes stay in their sets and are taken by
    // a later one.
    if (CwPlayState::cwMessageIsPlaying())
        return;
    // Captured on the calling side, because the environment hooks and the log are not used from
    // the queue.
    const CycleInput in = p_captureCycleInput();
    m_queue->async([this, in] { p_runCycle(in); });
}

void ActivityController::remoteChangeActivity(const Activity& a)
{
    // Entries of the same call near the new frequency go, whatever their mode. Mode is part of an
    // entry's identity, so after a change from CW to SSB the old CW entry would not be equal to
    // the new one and would remain beside it.
    QList<Activity> remove;
    for (const Activity& near : nearActivities(a.mainReceiveFrequency))
        if (near.receivedExchange.call() == a.receivedExchange.call())
            remove.append(near);
    // The same call and mode anywhere in the band is replaced by the peer's entry at the merge.
    removeActivitiesAddActivity(remove, a);
}

void ActivityController::remoteDeleteActivity(const std::optional<Activity>& a)
{
    removeActivity(a);
}

// Sets the flag but does not clear it; a null context leaves the entry as it is.
void ActivityController::possiblySetRoverFlag(Activity& a, const FlagContext* context)
{
    if (context && context->sets.roverCalls.contains(a.receivedExchange.call()))
        a.setIsRover(true);
}

void ActivityController::addWorkedActivityForQso(const TransientQso& q)
{
    if (q.receivedExchange.call().isEmpty())
        return;
    Activity entry(q);
    // The age counts from now, not from the time stored in the contact, so an entry made from an
    // older contact does not expire at once.
    entry.timeStamp = Clock::shared().now();
    const ActivityEnvironment& env = environment();
    entry.sourceCall = env.selectedOperatorCall ? env.selectedOperatorCall() : QString();
    entry.info = q.receivedExchange.displayString();
    entry.spottedByMe = true;
    Log* log = env.currentLog ? env.currentLog() : nullptr;
    // Without a log there are no rules to guess a location from, and the bearing is 0.
    entry.bearing = bearingFor(entry, log ? log->contestRules() : nullptr,
                               env.myLocation ? env.myLocation() : std::nullopt);
    if (log) {
        const std::shared_ptr<const FlagContext> context = log->publishedContext();
        possiblySetRoverFlag(entry, context.get());
    }
    // The entry joins this store at its next cycle, where its flags are computed; the network gets
    // it as it is here, without them.
    addActivity(entry);
    ActivityNetwork::shared().broadcastAddActivity(entry);
}

// ---- radio markers ----------------------------------------------------------------------------

std::optional<Activity> ActivityController::mainReceiverActivity() const
{
    // Returns a copy made under the lock. Changing it has no effect until it is passed to
    // p_replaceMarker.
    std::unique_lock lock(m_lock);
    return m_mainMarker;
}

std::optional<Activity> ActivityController::subReceiverActivity() const
{
    std::unique_lock lock(m_lock);
    return m_subMarker;
}

// A marker's call and mode are its identity: a changed marker is a new value that replaces the
// old one in the published set, under the lock, so that no reader sees it change in place.
void ActivityController::p_replaceMarker(const Activity& marker)
{
    std::unique_lock lock(m_lock);
    std::optional<Activity>& slot = marker.receivedExchange.call() == kMainMarker ? m_mainMarker : m_subMarker;
    // The old marker is removed by its own value: if the mode has changed, it is not equal to the
    // new one and would stay in the set as a second marker.
    if (slot)
        m_activitySet.remove(*slot);
    slot = marker;
    // An equal marker can still be in the set with its slot already empty, when
    // deleteRadioActivities has run but the cycle that takes it out has not. Insert alone would
    // then keep the old frequency.
    m_activitySet.remove(marker);
    m_activitySet.insert(marker);
    p_rebuildIndex();
}

void ActivityController::p_updateMarker(bool main, quint64 hz, const char* operation)
{
    // A marker belongs to the store of its band, so a frequency from another band changes nothing
    // here.
    if (Bands::bandForFrequency(hz) != m_band) {
        qCWarning(lcActivity, "%s called for wrong band", operation);
        return;
    }
    // Works on a copy; the published marker stays as it is until p_replaceMarker swaps it under
    // the lock.
    std::optional<Activity> marker = main ? mainReceiverActivity() : subReceiverActivity();
    if (!marker) {
        Activity m;
        m.receivedExchange.setCall(main ? kMainMarker : kSubMarker);
        m.sourceCall = kRadioSource;
        m.spottedByMe = true;
        marker = m;
    }
    marker->timeStamp = Clock::shared().now();
    const ActivityEnvironment& env = environment();
    const QString mode = env.transmitRadioModeName ? env.transmitRadioModeName() : QString();
    // With no mode known, the marker keeps the one it had.
    if (!mode.isEmpty())
        marker->setModeKeepingReports(mode);
    marker->mainReceiveFrequency = hz;
    marker->setTransmitFrequency(hz);
    p_replaceMarker(*marker);
    if (m_view) {
        // The selection follows the radio: the old one is dropped even when no station is near the
        // new frequency.
        m_view->deselectAll();
        const NearActivities near = nearActivities(hz);
        if (!near.isEmpty())
            m_view->selectActivity(near.first());
    }
}

void ActivityController::updateMainReceiverActivity(quint64 hz)
{
    p_updateMarker(true, hz, "updateMainReceiverActivity:");
}

void ActivityController::updateSubReceiverActivity(quint64 hz)
{
    p_updateMarker(false, hz, "updateSubReceiverActivity:");
}

void ActivityController::deleteRadioActivities()
{
    // The slots are emptied at once, so a cycle does not add the markers again. The copies in the
    // published set go through the queue and disappear with a later cycle.
    QList<Activity> markers;
    {
        std::unique_lock lock(m_lock);
        for (std::optional<Activity>* slot : {&m_mainMarker, &m_subMarker}) {
            if (*slot)
                markers.append(**slot);
            slot->reset();
        }
    }
    if (!markers.isEmpty())
        removeActivitiesAddActivity(markers, std::nullopt);
}

void ActivityController::updateRadioActivityMode(quint64 qsoMode)
{
    const QString name = QLConstants::qsoModeNameFromQsoMode(qsoMode);
    // A mode without a name leaves the markers unchanged.
    if (name.isEmpty())
        return;
    for (bool main : {true, false}) {
        std::optional<Activity> marker = main ? mainReceiverActivity() : subReceiverActivity();
        // Only an existing marker is changed. An equal mode is skipped, which saves rebuilding the
        // index.
        if (!marker || marker->mode() == name)
            continue;
        marker->setModeKeepingReports(name);
        p_replaceMarker(*marker);
    }
}

// Every store hears the notifications of every band, so each handler compares the band in the
// message with its own before it acts.
void ActivityController::p_observeRadios()
{
    NotificationCenter& nc = NotificationCenter::defaultCenter();
    auto bandOf = [](const Notification& n, const char* key) {
        return n.userInfo.value(QLatin1String(key)).toULongLong();
    };
    nc.addObserver(this, QStringLiteral("RadioModeDidChangeNotification"), [this, bandOf](const Notification& n) {
        if (bandOf(n, "RadioNewBand") == m_band)
            updateRadioActivityMode(QLConstants::qsoModeFromRadioMode(n.userInfo.value(QStringLiteral("RadioMode")).toULongLong()));
    });
    nc.addObserver(this, QStringLiteral("RadioMainReceiveFrequencyDidChangeNotification"),
                   [this, bandOf](const Notification& n) {
                       if (bandOf(n, "RadioNewBand") != m_band)
                           return;
                       // The second radio moves the main marker only when RadioConfiguration is 0,
                       // the setting in which both radios transmit; otherwise its reports are
                       // ignored.
                       if (n.userInfo.value(QStringLiteral("WhichRadio")).toInt() != 0 &&
                           settings().integer(QStringLiteral("RadioConfiguration")) != 0)
                           return;
                       updateMainReceiverActivity(n.userInfo.value(QStringLiteral("RadioFrequency")).toULongLong());
                   });
    nc.addObserver(this, QStringLiteral("RadioSubReceiveFrequencyDidChangeNotification"),
                   [this, bandOf](const Notification& n) {
                       if (bandOf(n, "RadioNewBand") == m_band)
                           updateSubReceiverActivity(n.userInfo.value(QStringLiteral("RadioFrequency")).toULongLong());
                   });
    nc.addObserver(this, QStringLiteral("RadioTransmitFrequencyDidChangeNotification"),
                   [this, bandOf](const Notification& n) {
                       const quint64 oldBand = bandOf(n, "RadioOldBand"), newBand = bandOf(n, "RadioNewBand");
                       // Tuning within a band needs nothing here; the rest is for a change of
                       // band, which the store being left and the one being entered both handle.
                       if (oldBand == newBand)
                           return;
                       if (oldBand == m_band)
                           deleteRadioActivities();
                       if (newBand == m_band && isWindowVisible())
                           m_view->orderFront();
                   });
    nc.addObserver(this, QStringLiteral("RadioBandDidChangeNotification"), [this, bandOf](const Notification& n) {
        if (!m_view)
            return;
        const int which = n.userInfo.value(QStringLiteral("WhichRadio")).toInt();
        const bool here = bandOf(n, "RadioNewBand") == m_band;
        const QString title = m_view->title();
        const QString plain = QStringLiteral("%1 Activity").arg(bandName());
        // A radio leaves the title alone while it names the other one. With "(Radio 1)" shown, a
        // message from radio 2 changes nothing, and once radio 1 has left the band the title is
        // plain and open to either.
        if (which != 0) {
            if (!title.contains(QStringLiteral("Radio 1")))
                m_view->setTitle(here ? plain + QStringLiteral(" (Radio 2)") : plain);
        } else if (!title.contains(QStringLiteral("Radio 2"))) {
            m_view->setTitle(here ? plain + QStringLiteral(" (Radio 1)") : plain);
        }
    });
}

// ---- searches ---------------------------------------------------------------------------------

void ActivityController::p_rebuildIndex()
{
    m_byFrequency = QList<Activity>(m_activitySet.cbegin(), m_activitySet.cend());
    std::stable_sort(m_byFrequency.begin(), m_byFrequency.end(), lessByFrequency);
    m_frequencies.clear();
    m_frequencies.reserve(size_t(m_byFrequency.size()));
    for (const Activity& a : std::as_const(m_byFrequency))
        m_frequencies.push_back(a.mainReceiveFrequency);
}

// Takes the tolerance, in Hz, from the settings at each call.
QList<Activity> ActivityController::activitiesNearFrequency(quint64 hz) const
{
    return activitiesNearFrequency(hz, settings().integer(QStringLiteral("FrequencyMatchingTolerance")));
}

QList<Activity> ActivityController::activitiesNearFrequency(quint64 hz, qint64 tolerance) const
{
    return nearActivities(hz, tolerance).toList();
}

NearActivities ActivityController::nearActivities(quint64 hz) const
{
    return nearActivities(hz, settings().integer(QStringLiteral("FrequencyMatchingTolerance")));
}

// Empty when the frequency has no valid window. The lock covers both index lists, so the search
// does not meet the frequencies of one rebuild with the entries of another.
NearActivities ActivityController::nearActivities(quint64 hz, qint64 tolerance) const
{
    const auto w = window(hz, tolerance);
    if (!w)
        return {};
    std::unique_lock lock(m_lock);
    return nearIn(m_byFrequency, m_frequencies, w->first, w->second);
}

// Stops at the end of the range, so a range that holds only markers iterates as an empty one.
void NearActivities::const_iterator::skipMarkers()
{
    while (m_i < m_end && m_set->at(m_i).sourceCall == kRadioSource)
        ++m_i;
}

// The room reserved counts the markers too, so it can exceed the result: positions 3 up to 6 with
// one marker among them reserve 3 and return 2.
QList<Activity> NearActivities::toList() const
{
    QList<Activity> out;
    // Sized once: an entry is a large value, and each regrowth would copy those already taken.
    out.reserve(m_last - m_first);
    for (const Activity& a : *this)
        out.append(a);
    return out;
}

std::optional<Activity> ActivityController::activityForCall(const QString& call) const
{
    std::unique_lock lock(m_lock);
    // The lowest-frequency entry of the call when it is listed in several modes.
    for (const Activity& a : m_byFrequency)
        if (a.receivedExchange.call() == call)
            return a;
    return std::nullopt;
}

// Sorted by receive frequency, markers included. QList shares its data until it is written to, so
// the copy is cheap and a later rebuild does not alter it.
QList<Activity> ActivityController::activitySet() const
{
    std::unique_lock lock(m_lock);
    return m_byFrequency;
}

// Replaces the published set only. Pending changes stay queued, and the marker slots keep their
// values.
void ActivityController::setActivitySet(const QSet<Activity>& set)
{
    std::unique_lock lock(m_lock);
    m_activitySet = set;
    p_rebuildIndex();
}

// Markers whose slots are still filled come back with the next full cycle, which adds them from
// there.
void ActivityController::clearAllActivities()
{
    setActivitySet({});
    updateTable();
}

void ActivityController::clearNearbyEntries(quint64 hz)
{
    {
        std::unique_lock lock(m_lock);
        const NearActivities near = nearActivities(hz);
        // The loop walks the index while it removes from the set, so the index must not be rebuilt
        // before the loop is done.
        for (const Activity& a : near)
            m_activitySet.remove(a);
        if (!near.isEmpty())
            p_rebuildIndex();
    }
    // Called after the block above has released the lock, so the window and panadapters are not
    // updated under it.
    updateTable();
}

// ---- the update loop --------------------------------------------------------------------------

ActivityController::CycleInput ActivityController::p_captureCycleInput() const
{
    CycleInput in;
    const ActivityEnvironment& env = environment();
    Log* log = env.currentLog ? env.currentLog() : nullptr;
    in.log = log;
    // Rules and context are fetched only for a stable log. Otherwise they stay null, and the cycle
    // publishes without merging.
    in.stable = log && log->logIsStable() && log->contestRules();
    if (in.stable) {
        in.rules = log->sharedRules();
        in.context = log->publishedContext();
    }
    in.myLocation = env.myLocation ? env.myLocation() : std::nullopt;
    in.tolerance = settings().integer(QStringLiteral("FrequencyMatchingTolerance"));
    in.threshold = settings().doubleValue(QStringLiteral("ActivityAgeThreshold"));
    in.removeNear = settings().boolean(QStringLiteral("RemoveOldActivitiesNearNew"));
    in.loginCall = settings().string(QStringLiteral("InternetLoginCall"));
    return in;
}

// updateActivities arranges its own next run, so a second start would leave two loops running side
// by side.
void ActivityController::startUpdateLoop()
{
    if (m_loopStarted)
        return;
    m_loopStarted = true;
    updateActivities();
}

void ActivityController::updateActivities()
{
    updateOnce();
    // At least half a second: an interval of 0, as from a missing setting, would otherwise run
    // cycles without pause. It is read each time, so a new value applies from the next round. The
    // timer is set even if updateOnce did nothing.
    const double interval = std::max(settings().doubleValue(QStringLiteral("ActivityUpdateInterval")), 0.5);
    Clock::shared().singleShot(interval, this, [this] { updateActivities(); });
}

// Runs on the queue in two stages: pending reports are completed without the lock, then merged
// with the published set under it, so readers wait only for the merge.
void ActivityController::p_runCycle(const CycleInput& in)
{
    if (!in.stable || !in.rules || !in.context) {
        // Without a stable log, pending reports are dropped, as their flags cannot be computed.
        // Pending removals are kept for a later cycle.
        m_toAdd.clear();
        p_publishOnMain();
        return;
    }
    QStringList spottedByMe;
    QList<Activity> published;
    std::vector<quint64> publishedFrequencies;
    {
        // Both index lists are copied under one lock, so their positions match during the searches
        // below.
        std::unique_lock lock(m_lock);
        published = m_byFrequency;
        publishedFrequencies = m_frequencies;
    }
    QSet<Activity> added;
    // Elements of a QSet cannot be changed in place, so each entry is copied, completed and put
    // into a new set.
    for (Activity a : std::as_const(m_toAdd)) {
        if (isRadioMarker(a)) {
            added.insert(a);
            continue;
        }
        a.bearing = bearingFor(a, in.rules.get(), in.myLocation);
        // The guessed fields are filled in before the flags are computed, so that the flags are
        // worked out on the completed entry.
        prefillActivityReceivedExchange(a, *in.rules);
        Log::updateQsoFlags(a, *in.rules, *in.context);
        possiblySetRoverFlag(a, in.context.get());
        // An entry that carries the login call as its source was reported by this operator. The
        // test for an empty login call matters: an entry without a source call counts as empty too
        // and would match it.
        if (!in.loginCall.isEmpty() && a.sourceCall.value_or(QString()) == in.loginCall) {
            a.spottedByMe = true;
            spottedByMe.append(a.receivedExchange.call());
        }
        if (in.removeNear) {
            // A new report clears the published entries around its transmit frequency. At 14025100
            // Hz with a tolerance of 200, those with receive frequencies from 14024900 to 14025300
            // go; the markers are skipped by the iteration.
            if (const auto w = window(a.transmitFrequency(), in.tolerance))
                for (const Activity& near : nearIn(published, publishedFrequencies, w->first, w->second))
                    m_toRemove.insert(near);
            // An earlier report of the same station may be among those just marked. It is equal to
            // the new one, so without this line the merge would remove the new report as well.
            m_toRemove.remove(a);
        }
        added.insert(a);
    }
    // From here on m_toAdd is the working set of the merge.
    m_toAdd = added;
    {
        std::unique_lock lock(m_lock);
        // A published entry joins only if no new report is equal to it, so the newer data wins.
        for (const Activity& a : std::as_const(m_activitySet))
            if (!m_toAdd.contains(a))
                m_toAdd.insert(a);
        // Removals come after the union, so that they reach the published entries just added.
        for (const Activity& a : std::as_const(m_toRemove))
            m_toAdd.remove(a);
        m_toRemove.clear();
        QSet<Activity> next;
        // Two places more for the markers, which are added last.
        next.reserve(m_toAdd.size() + 2);
        for (const Activity& a : std::as_const(m_toAdd)) {
            if (isRadioMarker(a) || a.sourceCall.value_or(QString()) == kRadioSource)
                continue; // the current markers are added below
            const double age = a.age();
            if (age >= in.threshold)
                continue;
            // Sources ending in "-#" expire sooner. With a threshold of 60, an entry of age 12
            // stays if it comes from another source and is dropped if it comes from one of these.
            if (a.sourceCall.value_or(QString()).endsWith(QStringLiteral("-#")) && age >= 10.0)
                continue;
            next.insert(a);
        }
        // The slots hold the current markers, whereas copies in the old set may be out of date.
        // Taken from here, markers neither age nor fall to a pending removal of an earlier marker.
        for (const std::optional<Activity>& m : {m_mainMarker, m_subMarker})
            if (m)
                next.insert(*m);
        m_activitySet = std::move(next);
        p_rebuildIndex();
    }
    m_toAdd.clear();
    if (!spottedByMe.isEmpty()) {
        // The log is used on the main thread only, and may be gone by the time the call arrives
        // there; the guarded pointer is null then.
        QPointer<Log> log = in.log;
        Dispatch::onMain([log, spottedByMe] {
            if (log)
                for (const QString& call : spottedByMe)
                    log->addCallToSpottedSet(call);
        });
    }
    p_publishOnMain();
}

void ActivityController::p_publishOnMain()
{
    // The store may be destroyed before the main thread gets to the call, which the guarded
    // pointer detects.
    QPointer<ActivityController> self(this);
    Dispatch::onMain([self] {
        if (self)
            self->updateTable();
    });
}

void ActivityController::updateTable()
{
    // One copy serves the window and the panadapters, so both show the same state and no lock is
    // held while they update.
    const QList<Activity> set = activitySet();
    // The window is left alone while it is the key window, so its rows do not change under the
    // operator. The panadapters are updated regardless.
    if (m_view && m_view->isVisible() && !m_view->isKey())
        m_view->showActivities(set);
    const ActivityEnvironment& env = environment();
    if (env.panadapters)
        for (ActivityPanadapter* p : env.panadapters())
            if (p && p->canShowPanadapterWindow())
                p->updateActivities(set, m_band);
    emit published();
}

void ActivityController::updateNeededFlags()
{
    // Flags are not refreshed for a window that is not visible; showWindow calls this again once
    // it is.
    if (!isWindowVisible())
        return;
    const ActivityEnvironment& env = environment();
    Log* log = env.currentLog ? env.currentLog() : nullptr;
    if (!log || !log->logIsStable() || !log->contestRules())
        return;
    std::shared_ptr<const ContestRulesBase> rules = log->sharedRules();
    std::shared_ptr<const FlagContext> context = log->publishedContext();
    m_queue->async([this, rules, context] {
        // The lock is held over the whole recalculation, so a marker set meanwhile cannot be lost
        // when the new set replaces the old.
        std::unique_lock lock(m_lock);
        QSet<Activity> next;
        next.reserve(m_activitySet.size());
        for (const Activity& a : std::as_const(m_activitySet)) {
            // Markers are not stations, so they pass without guesses or flags.
            if (isRadioMarker(a)) {
                next.insert(a);
                continue;
            }
            Activity copy = a;
            prefillActivityReceivedExchange(copy, *rules);
            Log::updateQsoFlags(copy, *rules, *context);
            possiblySetRoverFlag(copy, context.get());
            next.insert(copy);
        }
        m_activitySet = std::move(next);
        p_rebuildIndex();
    });
}

void ActivityController::waitForQueue() const
{
    m_queue->waitForIdle();
}

void ActivityController::prefillActivityReceivedExchange(TransientQso& entry, const ContestRulesBase& rules)
{
    // Only these exchange fields are filled from guesses; a guess for another tag is ignored.
    static const int kTags[] = {EntryTags::Zone,      EntryTags::Info,  EntryTags::Precedence,
                                EntryTags::Check,     EntryTags::Name,  EntryTags::Power,
                                EntryTags::ClubStatus, EntryTags::ClubName, EntryTags::Grid};
    // The guesses are made once, before any field is filled, so one filled field does not
    // influence the guess for the next.
    const QHash<int, QString> guesses = rules.guessesForQso(entry);
    for (int tag : kTags) {
        const auto it = guesses.constFind(tag);
        if (it == guesses.cend() || it->isEmpty())
            continue;
        const auto field = Exchange::Field(EntryTags::exchangeFieldForTag(tag));
        // Only an empty field is filled: an exchange text that came with the report outranks a
        // guess.
        if (entry.receivedExchange.text(field).isEmpty())
            entry.receivedExchange.setText(field, *it);
    }
}

// ---- the window -------------------------------------------------------------------------------

ActivityView* ActivityController::view()
{
    const ActivityEnvironment& env = environment();
    if (!m_view && env.makeView) {
        m_view.reset(env.makeView(*this));
        // Reports made before the window existed: the marker shows where the radio listens now
        // (radio 2 too in 2T2R, where both radios move it).
        if (env.mainReceiveFrequency && !mainReceiverActivity()) {
            const bool twoTransmitters = settings().integer(QStringLiteral("RadioConfiguration")) == 0;
            for (int r : {0, 1}) {
                // The second radio is asked only with two transmitters; otherwise it counts as 0
                // and is skipped.
                const quint64 hz = r == 0 || twoTransmitters ? env.mainReceiveFrequency(r) : 0;
                if (hz && Bands::bandForFrequency(hz) == m_band) {
                    updateMainReceiverActivity(hz);
                    // The first radio found on this band decides, as there is only one main
                    // marker.
                    break;
                }
            }
        }
    }
    return m_view.get();
}

void ActivityController::showWindow()
{
    if (ActivityView* v = view()) {
        // The window has to be visible first, because the table and the flags are not updated for
        // a hidden one.
        v->show();
        updateTable();
        updateNeededFlags();
    }
}

// Only stores the choice; the entries and their flags are not touched.
void ActivityController::setFilterTags(int need, int mode)
{
    m_filterTag = need;
    m_modeFilterTag = mode;
}
