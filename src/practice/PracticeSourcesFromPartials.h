#pragma once
// The generators' sources as the program has them: the partial-call database's sets, the log's
// exchange history and the simulator's exchange history.
#include <QHash>
#include <QMutex>

#include "contest/practice/PracticeExchangeGenerator.h"
#include "entry/Partials.h"

class PracticeSourcesFromPartials : public PracticeSources {
public:
    QStringList calls(Calls which) const override;
    bool contains(Calls which, const QString& call) const override;
    QString historyState(const QString& call) const override;
    QString historyProvince(const QString& call) const override;
    QStringList names() const override;

    // Installs one unless sources are installed already.
    static void installIfMissing();

private:
    mutable QMutex m_mutex;
    // Sorted lists of the last published group, by set.
    mutable PartialCallGroupPtr m_group;
    mutable QHash<int, QStringList> m_sorted;
    mutable bool m_haveNames = false;
    mutable QStringList m_names;
};
