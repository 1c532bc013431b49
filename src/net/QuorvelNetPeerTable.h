#pragma once
// The peer table of the multi-operator network: one row per station (this one included while
// joined), keyed by its station name, in the order the stations were first heard. Each row
// shows the station's name with its mark, its run and pounce frequencies and modes, and its
// rates. A mark tells the operator that a station's contest differs (a red "✖︎ ") or, once
// the QSO hashes have differed for 10 seconds, that the logs do not match (an orange "↓↑ ").
#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "net/PeerInformation.h"

class QuorvelNetPeerTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, RunColumn, PounceColumn, RateColumn, PointRateColumn, ColumnCount };
    // The column identifiers of the window's table.
    static QString columnIdentifier(int column);
    static constexpr double kMismatchGraceSeconds = 10.0;
    static QString contestMark() { return QStringLiteral("✖︎ "); }
    static QString mismatchMark() { return QStringLiteral("↓↑ "); }
    static QString mismatchToolTip() { return QStringLiteral("QSOs do not match. Consider a merge."); }
    static QColor contestColor() { return QColor(255, 59, 48); }
    static QColor mismatchColor() { return QColor(255, 149, 0); }
    // Frequencies in hertz with "." between groups of three digits.
    static QString formatFrequency(quint64 hz);

    explicit QuorvelNetPeerTable(QObject* parent = nullptr);

    // Stores a station's record under its name, replacing its previous one, then judges the
    // marks against this station's record (own), which also names this station.
    void store(const PeerInformation& record, const PeerInformation& own);
    // Judges every row's mark again against a fresh record of this station.
    void refresh(const PeerInformation& own);
    void removeStation(const QString& name);
    void clear();

    int count() const { return int(m_rows.size()); }
    const PeerInformation& record(int row) const { return m_rows.at(row).record; }
    std::optional<int> rowOf(const QString& name) const;
    QString mark(int row) const { return m_rows.at(row).mark; }
    QString toolTip(int row) const { return m_rows.at(row).toolTip; }
    std::optional<QDateTime> previousQsoMismatchDate() const { return m_mismatchSince; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of one cell, as the table shows it.
    QString text(int row, int column) const;

private:
    struct Row {
        PeerInformation record;
        QString mark;
        QString toolTip;
        QColor color; // invalid: the normal text colour
    };
    static bool contestsDiffer(const PeerInformation& a, const PeerInformation& b);
    static QString contestToolTip(const PeerInformation& peer, const PeerInformation& own);
    // The row's mark, colour and tool tip; false when nothing changed.
    bool p_judge(Row& row, const PeerInformation& own);

    QList<Row> m_rows;
    std::optional<QDateTime> m_mismatchSince;
};
