#pragma once
// The partial-call check of the two entry lines. A call change on the main thread captures
// immutable snapshots (the line's QSO, the log's worked and spotted calls, the history's call
// set and a counted reference to the database's full set) and queues the matching on the
// line's own serial queue; doCheckPartials returns at once. The matching produces an ordered
// list of match records; the main-thread delivery then does everything that reads live
// state (flags, display states, fonts, colours) and fills the line's pane. A newer
// keystroke cancels the pending check: a cancelled check never paints.
#include <atomic>
#include <functional>
#include <memory>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "entry/EntryFields.h"
#include "entry/EntryServices.h"
#include "entry/FuzzyMatcher.h"
#include "entry/PartialCheck.h"

class QsoEntryController;
class SerialQueue;

// One 12-character cell of a pane with its looks.
struct PartialPaneCell {
    QString text;
    QFont font;
    QColor color;
    QColor background;          // invalid: none
    quint16 backgroundMask = 0; // characters with the background
    quint16 underlineMask = 0;  // characters with the thick underline
    QColor underlineColor;
    bool lineFeedAfter = false;
};

struct PartialPaneContent {
    QList<PartialPaneCell> cells;
    QString plainText() const;
    bool isEmpty() const { return cells.isEmpty(); }
};

// Where a check finds the log's calls and the log table's filter. The default reads the log
// that owns the line and the shared exchange history.
class PartialCheckSources {
public:
    virtual ~PartialCheckSources() = default;
    virtual QSet<QString> workedCalls(QsoEntryController* line) const;
    virtual QSet<QString> spottedCalls(QsoEntryController* line) const;
    // A counted reference to the history's published set; null when there is none.
    virtual CallSetPtr historyCalls() const;
};

class PartialCheckController : public QObject, public EntryPartials {
    Q_OBJECT
public:
    explicit PartialCheckController(QObject* parent = nullptr);
    ~PartialCheckController() override;

    void setSources(std::shared_ptr<PartialCheckSources> sources);

    // Main thread.
    void doCheckPartials(const QString& call, QsoEntryController* line) override;
    void clearPartialPaneForEntryBox(QsoEntryController* line);

    // The pane of a line (0 run, 1 pounce) as last delivered, whichever log the line is in.
    const PartialPaneContent& pane(int radio) const { return m_panes[radio == 1 ? 1 : 0]; }
    // The pane of one entry line as last delivered (empty before any check of the line).
    const PartialPaneContent& paneForLine(const QsoEntryController* line) const;
    // The log table's filter as last set: a plain substring (case-insensitive), null when cleared.
    QString qsosFilter() const { return m_filter; }
    // The log table's filter as last set from one line's checks.
    QString qsosFilterForLine(const QsoEntryController* line) const;
    static bool qsoCallPassesFilter(const QString& call, const QString& filter)
    {
        return filter.isNull() || call.contains(filter, Qt::CaseInsensitive);
    }

    // Waits until both lines' queued matching has run (tests, benchmarks).
    void waitForIdle();

    // The snapshot a check of line would take now.
    PartialCheckSnapshot snapshotFor(const QString& call, QsoEntryController* line) const;
    // The cells of the two modes, built on the main thread from a result list.
    PartialPaneContent containsPane(const QList<FuzzyMatch>& list, QsoEntryController* line) const;
    PartialPaneContent fuzzyPane(const QList<FuzzyMatch>& list, const QString& typed,
                                 QsoEntryController* line) const;
    // The call field's highlight for a typed call that is (or is not) known.
    void highlightCall(bool exact, QsoEntryController* line) const;

signals:
    void paneChanged(int radio);
    // The pane of this line changed; the pane under the line shows paneForLine(line).
    void linePaneChanged(QsoEntryController* line);
    void qsosFilterChanged(const QString& filter);
    // The table of the line's log is to be filtered to the QSOs whose call holds filter as a
    // plain substring (case-insensitive); a null filter shows every QSO.
    void qsosFilterChangedForLine(QsoEntryController* line, const QString& filter);

private:
    struct Pending {
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    void p_setFilter(const QString& filter, QsoEntryController* line);
    void p_setPane(QsoEntryController* line, PartialPaneContent content);
    void p_watchLine(QsoEntryController* line);
    void p_forgetLine(QObject* line);
    SerialQueue& p_queue(int radio);
    PartialPaneCell p_containsCell(const FuzzyMatch& r, QsoEntryController* line) const;
    PartialPaneCell p_fuzzyCell(const FuzzyMatch& r, const QString& typed, DruxFuzzyMatcher* matcher,
                                QsoEntryController* line) const;
    TransientQso p_flaggedCopy(const QString& call, QsoEntryController* line) const;

    std::shared_ptr<PartialCheckSources> m_sources;
    std::unique_ptr<SerialQueue> m_queues[2];
    Pending m_pending[2];
    PartialPaneContent m_panes[2];
    QString m_filter;
    // Per line (several logs may be open); entries go when their line is destroyed.
    QHash<const QObject*, PartialPaneContent> m_linePanes;
    QHash<const QObject*, QString> m_lineFilters;
    QSet<const QObject*> m_watchedLines;
};
