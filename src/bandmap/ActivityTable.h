#pragma once
// The band map's table: the entries of a store as rows, their columns, the need and mode
// filters and the sort, as Qt models the window's table view shows.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <functional>

#include "model/Activity.h"

namespace ActivityFilter {
struct Item {
    int tag;
    QString title;
};
// The pop-up items of the need filter ("Needed QSOs", the default, has tag 1) and of the mode
// filter ("All Modes", the default, has tag 0).
const QList<Item>& needItems();
const QList<Item>& modeItems();
// The tag of an item by title; -1 when no item has that title.
int tagForTitle(const QList<Item>& items, const QString& title);
QString titleForTag(const QList<Item>& items, int tag);

// Whether the entry passes the filters: buddies and the radio markers pass every need filter,
// and every filter when no mode is chosen; a need tag of 4 or more lets only them through.
bool accepts(const Activity& a, int needTag, int modeTag, const QSet<QString>& buddies);
} // namespace ActivityFilter

// How a row's call is drawn: its text (adorned in some contests), font and colour.
struct ActivityDecoration {
    QString callText;
    QFont font;
    QColor color;
};

class ActivityTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CallColumn, AgeColumn, ByMeColumn, FrequencyColumn, InfoColumn, ModeColumn, SourceColumn,
                  BearingColumn, ColumnCount };
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit ActivityTableModel(QObject* parent = nullptr);

    // The column a column-menu tag names (age 0, by me 1, frequency 3, info 4, mode 5, source 6,
    // bearing 7); -1 for any other tag.
    static int columnForTag(int tag);
    static QString columnIdentifier(int column);

    // The rows become the entries: rows of entries that went are removed, rows of entries
    // still there are updated in place, new entries are appended.
    void setActivities(const QList<Activity>& activities);
    const Activity& activityAt(int row) const { return m_rows.at(row); }
    int rowOf(const Activity& a) const;
    // Decorations are computed once per row when the rows are set.
    void setDecorator(std::function<ActivityDecoration(const Activity&)> decorator);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ActivityDecoration p_decorate(const Activity& a) const;
    QList<Activity> m_rows;
    QList<ActivityDecoration> m_decorations;
    std::function<ActivityDecoration(const Activity&)> m_decorator;
};

class ActivityFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ActivityFilterModel(ActivityTableModel* source, QObject* parent = nullptr);
    void setFilter(int needTag, int modeTag, const QSet<QString>& buddies);
    // The row of the entry among the shown rows, or -1.
    int rowIndexForActivity(const Activity& a) const;
    const Activity* activityAtRow(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ActivityTableModel* m_source;
    int m_needTag = 1;
    int m_modeTag = 0;
    QSet<QString> m_buddies;
};
