#pragma once
// The contest simulator as the rest of the program sees it: whether it runs, the numbers of its
// messages, the exchange generator of the open log's contest, and while it runs the per-radio
// graphs through which the operator's messages are keyed, the radios are placed in the ears
// and each logged QSO is judged.
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "messages/MessageQueueItem.h"
#include "platform/Clock.h"

class ContestRulesBase;
class PracticeAudioRenderer;
class PracticeExchangeGenerator;
class PracticeGraph;
class TransientQso;

class Practice : public QObject {
    Q_OBJECT
public:
    static Practice& sharedPractice();

    bool enabled() const { return m_enabled; }
    // The value is stored first; then off -> on starts practice (those listening to
    // enabledChanged set the band up, then the graphs are built on the operator's stations),
    // on -> off ends it. The same value again does nothing.
    void setEnabled(bool on);

    // The number of the next simulator message (taken from the main thread and the band's
    // queue alike): the counter, which then grows by one.
    quint64 nextMessageID() { return m_nextMessageID.fetch_add(1); }
    // Each practice run numbers its messages from 0.
    void resetNextMessageID() { m_nextMessageID.store(0); }

    // The contest's generator: the rules' own, else for contests with zone multipliers the
    // zone generator (one per rules object, kept while the rules live), else none. The
    // generators' sources (partial calls, exchange history, names) are installed first.
    PracticeExchangeGenerator* determineGenerator(const std::shared_ptr<const ContestRulesBase>& rules);

    // The generator of the open log's contest, followed as its rules change ("ContestRulesDidChange");
    // the station manager takes it up at the next start.
    PracticeExchangeGenerator* practiceGenerator() const { return m_generator; }
    void contestRulesChanged(const std::shared_ptr<const ContestRulesBase>& rules);

    // The audio of the graphs while practice is on (none while off).
    PracticeAudioRenderer* audioRenderer() const { return m_renderer.get(); }
    // Before each block of audio: every graph follows the band and the operator's station.
    void syncAudio();
    // The sound could not start (or was lost): the system log gets the line; practice goes on.
    void audioEngineFailed(const QString& why);
    // A station changed bands: the first graph of the old band lets it go, the first of the new
    // band takes it.
    void stationChangedBands(const QString& call, quint64 oldBand, quint64 newBand);

    // The graphs (radio 0, and radio 1 in 1T2R and 2T2R); none while practice is off.
    PracticeGraph* practiceGraph(int radio) const;
    QList<int> graphRadios() const { return m_graphs.keys(); }
    // Builds the graphs on the station manager's operator stations (done at start).
    void createGraphs();
    // Every graph holds the computer-operated stations of its band.
    void alignGraphs();

    // The message engine's side.
    bool isTransmitting() const;
    void transmitMessage(const MessageQueueItemPtr& item);
    void stopTransmitting();
    // The call being typed: the graph of the keyboard focus (run 0) corrects a call being keyed.
    void callAlignment(const QString& call, int keyboardFocus);

    // The log's side: judges a QSO stored while practice is on, made on `radio`. After
    // "PracticeStopPracticeSuccessfulQSOCount" good QSOs (0: never) practice ends, 0.5 s later
    // when running and 1.5 s when pouncing.
    void logQso(TransientQso& qso, int radio);
    quint64 successfulQsoCount() const { return m_successfulQsoCount; }

    // Receive offsets of a radio's graph.
    void offsetClear(int radio);
    void offsetUp(int radio);
    void offsetDown(int radio);

    // Places the graphs in the ears by the operating mode and the SO2R box.
    void updateAudioRouting();
    // The SO2R box's receive selection: -1 no box, 0 radio 1, 1 radio 2, 2 both.
    void setSo2rBoxReceiveProvider(std::function<int()> provider) { m_so2rBox = std::move(provider); }
    // The application's cancel action (stops all sending).
    void setCancelAllHandler(std::function<void()> handler) { m_cancelAll = std::move(handler); }
    void endPracticeMode();

signals:
    void enabledChanged(bool on);
    // The ears changed: graph -> mute code.
    void routingChanged();

private:
    Practice();
    ~Practice() override;
    void p_start();
    void p_end();

    bool m_enabled = false;
    std::atomic<quint64> m_nextMessageID{0};
    QMutex m_zoneMutex;
    // Zone generators by the rules they serve; an entry whose rules are gone is dropped.
    struct ZoneEntry {
        std::weak_ptr<const ContestRulesBase> rules;
        std::shared_ptr<PracticeExchangeGenerator> generator;
    };
    QHash<const ContestRulesBase*, ZoneEntry> m_zoneGenerators;
    QMap<int, std::shared_ptr<PracticeGraph>> m_graphs;
    quint64 m_successfulQsoCount = 0;
    std::unique_ptr<Timer> m_endTimer;
    std::function<int()> m_so2rBox;
    std::function<void()> m_cancelAll;
    std::unique_ptr<PracticeAudioRenderer> m_renderer;
    PracticeExchangeGenerator* m_generator = nullptr;
};
