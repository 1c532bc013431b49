#pragma once
// The band maps: one store of band activity per band, kept for the life of the process. Each
// store holds the stations known on its band (cluster spots, the operator's worked stations,
// peers' entries, the radios' receive markers "<rx>" and "<subrx>"), matches new entries
// against old ones on its own serial queue, ages them out, keeps their needed-QSO and
// multiplier flags current and publishes the result to its window and the panadapters.
//
// All public operations are called on the main thread. The published set is read and
// replaced only under the store's lock; the pending additions and removals belong to the
// band's queue alone.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "model/Activity.h"
#include "model/QLLocation.h"

class ActivityController;
class ContestRulesBase;
class Log;
class SerialQueue;
struct FlagContext;

// The window of a band map as the store sees it (made by the ui layer).
class ActivityView {
public:
    virtual ~ActivityView() = default;
    virtual bool isVisible() const = 0;
    virtual bool isKey() const = 0;
    virtual void show() = 0;
    virtual void close() = 0;
    virtual void orderFront() = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    // The table's content becomes the set (the window is visible and not key).
    virtual void showActivities(const QList<Activity>& activities) = 0;
    virtual void selectActivity(const Activity& activity) = 0;
    virtual void deselectAll() = 0;
};

// A panadapter that draws the band maps' entries.
class ActivityPanadapter {
public:
    virtual ~ActivityPanadapter() = default;
    virtual bool canShowPanadapterWindow() const = 0;
    // The published set of a band; the panadapter keeps its own copy.
    virtual void updateActivities(const QList<Activity>& activities, quint64 band) = 0;
};

// What the stores need of the program around them; the program fills it at start-up.
struct ActivityEnvironment {
    std::function<Log*()> currentLog;
    std::function<std::optional<QLLocation>()> myLocation;
    std::function<QString()> selectedOperatorCall;
    std::function<QString()> transmitRadioModeName;
    // Whether the radio's transmit frequency lies on the band (radio 0 or 1).
    std::function<quint64(int radio)> transmitFrequency;
    // Where a radio (0 or 1) listens now: 0 without the radio.
    std::function<quint64(int radio)> mainReceiveFrequency;
    std::function<ActivityView*(ActivityController&)> makeView;
    std::function<QList<ActivityPanadapter*>()> panadapters;
};

// The entries of one published set whose receive frequency lies in a window, radio markers left
// out. It holds the set itself (shared, never copied) and the range the frequency index found, so
// a search costs two binary searches whatever the entries weigh; the set it saw stays as it was
// while the store publishes newer ones.
class NearActivities {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Activity;
        using difference_type = qsizetype;
        using pointer = const Activity*;
        using reference = const Activity&;
        const_iterator() = default;
        const_iterator(const QList<Activity>* set, qsizetype i, qsizetype end) : m_set(set), m_i(i), m_end(end)
        {
            skipMarkers();
        }
        reference operator*() const { return m_set->at(m_i); }
        pointer operator->() const { return &m_set->at(m_i); }
        const_iterator& operator++()
        {
            ++m_i;
            skipMarkers();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        void skipMarkers();
        const QList<Activity>* m_set = nullptr;
        qsizetype m_i = 0, m_end = 0;
    };

    NearActivities() = default;
    NearActivities(QList<Activity> set, qsizetype first, qsizetype last)
        : m_set(std::move(set)), m_first(first), m_last(last)
    {
    }
    const_iterator begin() const { return const_iterator(&m_set, m_first, m_last); }
    const_iterator end() const { return const_iterator(&m_set, m_last, m_last); }
    bool isEmpty() const { return begin() == end(); }
    qsizetype size() const { return std::distance(begin(), end()); }
    const Activity& first() const { return *begin(); }
    // Copies of the entries, for a caller that keeps them.
    QList<Activity> toList() const;

private:
    QList<Activity> m_set;
    qsizetype m_first = 0, m_last = 0;
};

class ActivityController : public QObject {
    Q_OBJECT
public:
    static QVariantMap defaults();
    static void registerDefaults();
    static QString preferenceKeyForBase(const QString& base, const QString& bandName);

    static ActivityEnvironment& environment();

    // The registry.
    static ActivityController* controllerForBandNumber(quint64 band);
    // Every store made so far, in band-table order (lowest frequency first).
    static QList<ActivityController*> allControllers();
    static ActivityController* existingControllerForBandNumber(quint64 band);
    static void updateAllNeededFlags();
    static void saveVisibilityState();
    static void reopen();
    static void closeAllWindows();
    // Every store emptied and its queue drained; tests start from here.
    static void resetAllForTesting();

    quint64 bandNumber() const { return m_band; }
    QString bandName() const;
    QString queueLabel() const;

    // Scheduled changes, applied at the next update cycle.
    void addActivity(const std::optional<Activity>& a);
    void removeActivity(const std::optional<Activity>& a);
    void removeActivitiesAddActivity(const QList<Activity>& remove, const std::optional<Activity>& add);
    void deleteActivity(const Activity& a);
    void remoteChangeActivity(const Activity& a);
    void remoteDeleteActivity(const std::optional<Activity>& a);
    void addWorkedActivityForQso(const TransientQso& q);
    static void possiblySetRoverFlag(Activity& a, const FlagContext* context);

    // The radio markers.
    void updateMainReceiverActivity(quint64 hz);
    void updateSubReceiverActivity(quint64 hz);
    void deleteRadioActivities();
    void updateRadioActivityMode(quint64 qsoMode);
    std::optional<Activity> mainReceiverActivity() const;
    std::optional<Activity> subReceiverActivity() const;

    // Searches of the published set.
    QList<Activity> activitiesNearFrequency(quint64 hz) const;
    QList<Activity> activitiesNearFrequency(quint64 hz, qint64 tolerance) const;
    // The same search without copying the entries (none for the same windows).
    NearActivities nearActivities(quint64 hz) const;
    NearActivities nearActivities(quint64 hz, qint64 tolerance) const;
    std::optional<Activity> activityForCall(const QString& call) const;
    QList<Activity> activitySet() const;
    void setActivitySet(const QSet<Activity>& set);
    void clearAllActivities();
    void clearNearbyEntries(quint64 hz);

    // The update loop, its cycle and the needed flags.
    void startUpdateLoop();
    bool updateLoopStarted() const { return m_loopStarted; }
    void updateActivities();
    // One cycle now (unless the keyer plays), without starting the periodic loop.
    void updateOnce();
    void updateNeededFlags();
    void updateTable();
    // Waits until the band's queue has run what it was given (tests, quit).
    void waitForQueue() const;

    // The window (made on first use through the environment; null without one).
    ActivityView* view();
    ActivityView* existingView() const { return m_view.get(); }
    void showWindow();
    bool isWindowVisible() const { return m_view && m_view->isVisible(); }
    bool isWindowKey() const { return m_view && m_view->isKey(); }

    // Filter choices of the window, by tag.
    int filterTag() const { return m_filterTag; }
    int modeFilterTag() const { return m_modeFilterTag; }
    void setFilterTags(int need, int mode);

    static bool isRadioMarker(const Activity& a);
    // Pre-fills the empty fields of the entry's received exchange from the rules' guesses
    // (zone, info, precedence, check, name, power, club status, club name and grid only).
    static void prefillActivityReceivedExchange(TransientQso& entry, const ContestRulesBase& rules);

    ~ActivityController() override;

signals:
    // After each publication on the main thread (the set is published already).
    void published();

private:
    explicit ActivityController(quint64 band);
    struct CycleInput;
    CycleInput p_captureCycleInput() const;
    void p_runCycle(const CycleInput& in);
    void p_schedule(const QList<Activity>& remove, const std::optional<Activity>& add);
    void p_updateMarker(bool main, quint64 hz, const char* operation);
    void p_replaceMarker(const Activity& marker);
    void p_observeRadios();
    void p_publishOnMain();
    void p_rebuildIndex();

    const quint64 m_band;
    // A standard recursive mutex: its locking is visible to the thread checker, which does not
    // see inside Qt's own mutexes.
    mutable std::recursive_mutex m_lock;
    QSet<Activity> m_activitySet;                       // under m_lock
    QList<Activity> m_byFrequency;                      // under m_lock: the set sorted by receive frequency
    std::vector<quint64> m_frequencies;                 // under m_lock: their receive frequencies, in order
    std::optional<Activity> m_mainMarker, m_subMarker;  // under m_lock
    QSet<Activity> m_toAdd, m_toRemove;                 // the queue's alone
    std::unique_ptr<SerialQueue> m_queue;
    std::unique_ptr<ActivityView> m_view;
    int m_filterTag = 1;
    int m_modeFilterTag = 0;
    bool m_loopStarted = false;
};
