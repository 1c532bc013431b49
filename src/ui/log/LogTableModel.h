#pragma once
// The log table's data: the log's stored QSOs, newest first, one column per table column.
// The model follows the log change by change: a new QSO is a row inserted where its time puts
// it, an edited or rescored one a changed row, deleted ones removed rows; only a new list
// (opening, emptying, replacing the log) resets it. LogTableProxy filters by call with a plain
// case-insensitive substring.
#include <functional>
#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QUuid>

class Log;
class PersistentQso;

class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogTableModel(Log* log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The roles a painted cell asks for, its QSO and column looked up once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // One edited cell: the QSO is stored, sent to the peers when the edit may be broadcast, and
    // the log rescored.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int columnForIdentifier(const QString& identifier) const;
    QString identifierForColumn(int column) const;
    void setCheckTitle(const QString& title);
    // The stored QSO shown in a row (row 0 is the newest); nullptr outside the table.
    const PersistentQso* qsoAtRow(int row) const;
    int rowForIdentifier(const QUuid& id) const;
    // Whether an edit is sent to the peers (the window answers: exactly one QSO selected).
    void setBroadcastGate(std::function<bool()> gate) { m_broadcastGate = std::move(gate); }

    // Text of a QSO's cell, as shown.
    static QString cellText(const PersistentQso& q, const QString& identifier);
    static bool isEditableIdentifier(const QString& identifier);

signals:
    // The operator chosen in a row's operator cell (the program takes it for the next QSOs).
    void operatorChosen(const QString& call);

private:
    static QVariant p_data(const PersistentQso& q, const QString& identifier, int role);
    void p_qsoInserted(int index);
    void p_qsoChanged(int index);
    void p_qsosRemoved(int first, int last);
    void p_qsosReset();
    // The position in the log's list of the QSO a row shows; -1 for a row being removed.
    int p_logIndex(int row) const;

    QPointer<Log> m_log;
    int m_shownCount = 0;
    // The log announces a change once its list holds it. While the rows are being inserted or
    // removed, the rows still name the QSOs as they were: positions from m_pendingFirst on
    // are m_pendingShift further on in the log's list (a negative shift: removed first).
    int m_pendingFirst = 0;
    int m_pendingShift = 0;
    QString m_checkTitle = QStringLiteral("Check");
    std::function<bool()> m_broadcastGate;
};

class LogTableProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit LogTableProxy(QObject* parent = nullptr);
    // Rows whose call holds the text, ignoring case; the text is taken literally.
    void setCallFilter(const QString& text);
    QString callFilter() const { return m_call; }
    // Any other filter on the QSOs (the partial-call check); none shows every row.
    void setQsosFilter(std::function<bool(const PersistentQso&)> filter);
    bool hasFilter() const { return !m_call.isEmpty() || bool(m_filter); }
    void removeFilters();
    void setSourceModel(QAbstractItemModel* model) override;
    // A shown cell's roles asked of the source at once, the row mapped once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // The source as the log's table, when it is one: every row of a new mapping asks it.
    QPointer<LogTableModel> m_table;
    QString m_call;
    std::function<bool(const PersistentQso&)> m_filter;
};
