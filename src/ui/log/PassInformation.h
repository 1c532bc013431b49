#pragma once
// The pass information table: for the call being worked, on which contest bands it would
// still be a new QSO and a new multiplier of each kind. "_" worked, "❖" needed, "?" no key;
// one mark per mode where the rules count per mode.
#include <memory>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "log/CheckSheetRules.h"
#include "model/TransientQso.h"

struct WorkedSets;

class PassInformationModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 70;
    static const QString& workedMark();
    static const QString& neededMark();

    explicit PassInformationModel(QObject* parent = nullptr);

    // Columns, rows and band cells for the rules and the log's QSO modes.
    void configureWindow(std::shared_ptr<const ChecksheetRules> rules, const QStringList& logsQsoModeNames);
    // Recomputes every mark for the QSO's call (none, or an empty call: "No Call").
    void updateWithQso(const TransientQso* q, const WorkedSets& sets);

    QStringList columnIdentifiers() const { return m_identifiers; }
    QStringList columnTitles() const { return m_titles; }
    int numberOfRows() const { return int(m_bands.size()); }
    QString callsign() const { return m_callsign; }
    QString toolTip() const { return m_toolTip; }
    QStringList qsoModeNames() const { return m_modes; }
    // Cell texts by "<column>_<band name>".
    const QHash<QString, QString>& neededStrings() const { return m_needed; }
    QString cell(int row, const QString& identifier) const;
    void setCell(int row, const QString& identifier, const QVariant& value);

    static QSize tableSize(int columns, int rows, int spacingWidth, int spacingHeight, int rowHeight);

signals:
    void changed();

private:
    QString p_key(const QString& column, uint band) const;

    std::shared_ptr<const ChecksheetRules> m_rules;
    QList<uint> m_bands;
    QStringList m_modes;
    QStringList m_identifiers, m_titles;
    QString m_callsign = QStringLiteral("No Call");
    QString m_toolTip;
    QHash<QString, QString> m_needed;
};

#include <QPointer>

#include "ui/AuxiliaryWindowController.h"

class Log;

// The program's pass information panel ("PassInformationTool"). Updates are skipped while its
// window is hidden, so it shows the marks of the last update made while it was visible.
class PassInformationPanelController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit PassInformationPanelController(QObject* parent = nullptr);
    PassInformationModel& model() { return m_model; }
    void configureWindow(Log* log, std::shared_ptr<const ChecksheetRules> rules);
    void updateWithQso(const TransientQso* q, Log* log);
    int updateCount() const { return m_updates; }

protected:
    QWidget* makeWindow() override; // in the window's file

private:
    PassInformationModel m_model;
    int m_updates = 0;
};
