/*
 * Turns published score tables into text for a grid addressed by row number and column identifier.
 * Configuring decides which rows and columns exist; updating only swaps the shared tables, and
 * each cell is looked up anew when asked for, so no text is cached. The controller feeds the
 * model: a new log drops the old tables and rebuilds the columns, and later updates pass on the
 * log's tables once it has a score and is stable.
 */
#include "ui/log/ScorePanel.h"

#include "log/Score.h"
#include "model/TransientQso.h"
#include "model/Bands.h"

namespace {
const QString kAll = QStringLiteral("ALL");
}

ScorePanelModel::ScorePanelModel(QObject* parent) : QObject(parent) {}

void ScorePanelModel::configure(const QList<uint>& bands, const QStringList& modeNames,
                                const QStringList& kindNames)
{
    m_bands = bands;
    m_modes = modeNames;
    m_kinds = kindNames;
    m_numberOfRows = int(bands.size()) + 1;
    m_columns.clear();
    m_columns.append({QStringLiteral("B"), QStringLiteral("Band"), true});
    // With a single mode a total would repeat that mode's own column, so it appears only from two
    // modes up. Modes CW and PH give B, Q, Q-CW, Q-PH, QP, QP-CW, QP-PH and then the multipliers.
    if (m_modes.size() >= 2)
        m_columns.append({QStringLiteral("Q"), QStringLiteral("QSOs"), false});
    for (const QString& m : std::as_const(m_modes))
        m_columns.append({QStringLiteral("Q-") + m, QStringLiteral("Q-") + m, false});
    if (m_modes.size() >= 2)
        m_columns.append({QStringLiteral("QP"), QStringLiteral("Points"), false});
    for (const QString& m : std::as_const(m_modes))
        m_columns.append({QStringLiteral("QP-") + m, QStringLiteral("QP-") + m, false});
    // A lone kind lends its name to the M column and gets no column of its own.
    m_columns.append(
        {QStringLiteral("M"), m_kinds.size() == 1 ? m_kinds.first() : QStringLiteral("Mults"), false});
    if (m_kinds.size() != 1)
        for (const QString& k : std::as_const(m_kinds))
            m_columns.append({QStringLiteral("M-") + k, k, false});
    m_columns.append({QStringLiteral("D"), QStringLiteral("Dupe"), true});
    m_columns.append({QStringLiteral("S"), QStringLiteral("Suspect"), true});
    m_columns.append({QStringLiteral("O"), QStringLiteral("Outside"), true});
    emit configured();
}

void ScorePanelModel::update(std::shared_ptr<const ScoreTables> tables)
{
    m_tables = std::move(tables);
    emit updated();
}

QStringList ScorePanelModel::columnIdentifiers() const
{
    QStringList out;
    for (const Column& c : m_columns)
        out.append(c.identifier);
    return out;
}

QString ScorePanelModel::cell(int row, const QString& id) const
{
    if (row < 0 || row >= m_numberOfRows)
        return {};
    // The row just past the last band is the ALL row; with six bands that is row 6.
    const QString band = row < m_bands.size() ? Bands::bandNameForBand(m_bands.at(row)) : kAll;
    if (id == u"B")
        return band;
    if (!m_tables)
        return {};
    const ScoreTables& t = *m_tables;
    // Multipliers are looked up under the mode's own name when there is only one, otherwise under
    // ALL.
    const QString modeKey = m_modes.size() == 1 ? m_modes.first() : kAll;
    auto text = [](const ScoreTables::Counts& counts, const QString& key) -> QString {
        // A missing key gives an empty cell, while a stored zero shows as 0.
        auto it = counts.constFind(key);
        return it == counts.constEnd() ? QString() : QString::number(*it);
    };
    auto nested = [&](const QMap<QString, ScoreTables::Counts>& table, const QString& b, const QString& key) {
        auto it = table.constFind(b);
        return it == table.constEnd() ? QString() : text(*it, key);
    };
    auto mult = [&](const QString& b, const QString& mode, const QString& kind) {
        auto it = t.mults.constFind(b);
        if (it == t.mults.constEnd())
            return QString();
        auto m = it->constFind(mode);
        return m == it->constEnd() ? QString() : text(*m, kind);
    };
    if (id == u"Q")
        return nested(t.qsos, band, kAll);
    if (id == u"QP")
        return nested(t.points, band, kAll);
    if (id == u"M")
        return mult(band, modeKey, kAll);
    if (id == u"D")
        return text(t.dupes, band);
    if (id == u"S")
        return text(t.suspects, band);
    if (id == u"O")
        return text(t.outsidePeriod, band);
    // The prefixes must match the identifiers built in configure, or the column stays empty.
    for (const QString& m : m_modes)
        if (id == QStringLiteral("Q-") + m)
            return nested(t.qsos, band, m);
    for (const QString& m : m_modes)
        if (id == QStringLiteral("QP-") + m)
            return nested(t.points, band, m);
    for (const QString& k : m_kinds)
        if (id == QStringLiteral("M-") + k)
            return mult(band, modeKey, k);
    return {};
}

QSize ScorePanelModel::tableSize(int columns, int rows, int spacingWidth, int spacingHeight, int rowHeight,
                                 int headerHeight)
{
    return {columns * kColumnWidth + columns * spacingWidth,
            headerHeight + rows * (rowHeight + spacingHeight)};
}

// ---- controller ----

#include "log/Log.h"

ScorePanelController::ScorePanelController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("ScoreTool"), parent)
{
}

void ScorePanelController::setLog(Log* log)
{
    m_log = log;
    // Drops the previous log's tables before the columns change, so a listener cannot read them
    // under the new layout.
    m_model.update(nullptr);
    configure();
}

void ScorePanelController::configure()
{
    if (!m_log || !m_log->contestRules()) {
        // Without rules the ALL row and the columns B, M, D, S and O still remain.
        m_model.configure({}, {}, {});
        return;
    }
    const ContestRulesBase& r = *m_log->contestRules();
    m_model.configure(LogContestRules::bands(r), m_log->logsQsoModeNames(), r.contestMultTypeNames());
}

void ScorePanelController::update()
{
    // While the log is not stable the panel keeps the tables it already has.
    if (m_log && m_log->score() && m_log->logIsStable())
        m_model.update(m_log->score()->tables());
}
