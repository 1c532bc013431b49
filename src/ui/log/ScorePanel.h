#pragma once
// The score panel's table: one row per contest band and a last "ALL" row; columns for QSOs,
// points and multipliers (in total, per mode and per kind), dupes, suspects and QSOs outside the
// contest period. Every cell is read from the last published score; before the first score every
// numeric cell is empty.
#include <memory>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

struct ScoreTables;

class ScorePanelModel : public QObject {
    Q_OBJECT
public:
    struct Column {
        QString identifier;
        QString title;
        bool centered = false;
    };
    static constexpr int kColumnWidth = 50;

    explicit ScorePanelModel(QObject* parent = nullptr);

    void configure(const QList<uint>& bands, const QStringList& modeNames, const QStringList& kindNames);
    // Every cell is read again from these tables (null: no score yet).
    void update(std::shared_ptr<const ScoreTables> tables);

    const QList<Column>& columns() const { return m_columns; }
    QStringList columnIdentifiers() const;
    int numberOfRows() const { return m_numberOfRows; }
    QString cell(int row, const QString& identifier) const;
    bool hasScore() const { return bool(m_tables); }

    // Table size W × H and window size for the column count, cell spacing, row and header heights.
    static QSize tableSize(int columns, int rows, int spacingWidth, int spacingHeight, int rowHeight,
                           int headerHeight);
    static QSize windowSize(const QSize& table) { return {table.width() + 14, table.height() + 52}; }

signals:
    void configured();
    void updated();

private:
    QList<uint> m_bands;
    QStringList m_modes;
    QStringList m_kinds;
    QList<Column> m_columns;
    int m_numberOfRows = 0;
    std::shared_ptr<const ScoreTables> m_tables;
};

#include "ui/AuxiliaryWindowController.h"

class Log;

// The program's score panel ("ScoreTool"): follows the current log's score.
class ScorePanelController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit ScorePanelController(QObject* parent = nullptr);
    ScorePanelModel& model() { return m_model; }
    void setLog(Log* log);
    // Rebuilds the columns for the log's rules and modes.
    void configure();
    // Reads every cell again from the log's last score.
    void update();

protected:
    QWidget* makeWindow() override; // in the window's file

private:
    ScorePanelModel m_model;
    QPointer<Log> m_log;
};
