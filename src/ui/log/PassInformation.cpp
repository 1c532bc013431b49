/*
 * Builds a grid of marks with one row per contest band and one column per kind of credit, by
 * looking up the hashes of a call in the log's worked sets. configureWindow must run first, since
 * it fixes the bands, modes and columns that updateWithQso loops over. Both write cell texts into
 * one hash keyed by column and band name, which cell reads back by row, and then emit changed. The
 * controller feeds the model from the log.
 */
#include "ui/log/PassInformation.h"

#include <QSize>
#include <QVariant>

#include "log/Log.h"
#include "model/Bands.h"

const QString& PassInformationModel::workedMark()
{
    static const QString mark = QStringLiteral("_");
    return mark;
}

const QString& PassInformationModel::neededMark()
{
    static const QString mark = QString(QChar(0x2756));
    return mark;
}

PassInformationModel::PassInformationModel(QObject* parent) : QObject(parent) {}

QString PassInformationModel::p_key(const QString& column, uint band) const
{
    return column + u'_' + Bands::bandNameForBand(band);
}

void PassInformationModel::configureWindow(std::shared_ptr<const ChecksheetRules> rules,
                                           const QStringList& logsQsoModeNames)
{
    m_rules = std::move(rules);
    m_bands = m_rules ? m_rules->contestBands() : QList<uint>();
    m_modes = logsQsoModeNames;
    // From SSB, CW and NS, the last is dropped and the rest sorted, giving CW, SSB and the tool
    // tip "CW SSB " with a trailing space. This is also the order of the marks within a cell.
    m_modes.removeAll(QStringLiteral("NS"));
    std::sort(m_modes.begin(), m_modes.end());
    m_toolTip.clear();
    for (const QString& m : std::as_const(m_modes))
        m_toolTip += m + u' ';
    m_identifiers = {QStringLiteral("B"), QStringLiteral("Q")};
    m_titles = {QStringLiteral("Band"), QStringLiteral("QSO")};
    // The array position is the rule kind number, and updateWithQso turns the letter back into it
    // through "CGOPRZ", so both must keep the same order.
    static const char* ids[] = {"C", "G", "O", "P", "R", "Z"};
    for (int k = 0; k < ChecksheetRules::kKindCount; ++k)
        if (m_rules && m_rules->hasKind(k)) {
            m_identifiers.append(QString::fromLatin1(ids[k]));
            m_titles.append(ChecksheetRules::kindName(k));
        }
    // The band column is filled only here; updateWithQso passes over it in both of its branches.
    for (uint b : std::as_const(m_bands))
        m_needed.insert(p_key(QStringLiteral("B"), b), Bands::bandNameForBand(b));
    emit changed();
}

void PassInformationModel::updateWithQso(const TransientQso* q, const WorkedSets& sets)
{
    // Without a call or rules the mark cells are blanked, so the marks of the previous call don't
    // linger.
    if (!q || q->receivedExchange.call().isEmpty() || !m_rules) {
        m_callsign = QStringLiteral("No Call");
        for (const QString& id : std::as_const(m_identifiers))
            if (id != u"B")
                for (uint b : std::as_const(m_bands))
                    m_needed.insert(p_key(id, b), QString());
        emit changed();
        return;
    }
    m_callsign = q->receivedExchange.call();
    const ChecksheetRules& r = *m_rules;
    const bool qsosPerMode = r.qsosArePerMode();
    const bool multsPerMode = r.multipliersArePerMode();
    static const QString kindIds = QStringLiteral("CGOPRZ");
    for (const QString& id : std::as_const(m_identifiers)) {
        if (id == u"B")
            continue;
        // The QSO column gets -1; the others get their letter's position, C giving 0 and Z giving
        // 5, which indexes sets.mults.
        const int kind = id == u"Q" ? -1 : int(kindIds.indexOf(id));
        for (uint b : std::as_const(m_bands)) {
            QString text;
            for (const QString& mode : std::as_const(m_modes)) {
                if (kind < 0) {
                    const QString hash = r.qsoHash(*q, b, mode);
                    const QString& mark = sets.uniqueQso.contains(hash) ? workedMark() : neededMark();
                    // With modes CW and SSB counted per mode, a call worked only on CW gives "_❖".
                    // Otherwise each pass replaces the text, so a single mark remains, from the
                    // last mode.
                    text = qsosPerMode ? text + mark : mark;
                } else {
                    const QString hash = r.multiplierHash(kind, *q, b, mode);
                    const QString mark = hash.isEmpty()                    ? QStringLiteral("?")
                                         : sets.mults[kind].contains(hash) ? workedMark()
                                                                           : neededMark();
                    text = multsPerMode ? text + mark : mark;
                }
            }
            m_needed.insert(p_key(id, b), text);
        }
    }
    emit changed();
}

QString PassInformationModel::cell(int row, const QString& identifier) const
{
    if (row < 0 || row >= m_bands.size())
        return {};
    return m_needed.value(p_key(identifier, m_bands.at(row)));
}

// Ignores non-string values and rows out of range. It doesn't emit changed, and the next
// updateWithQso overwrites a mark set here.
void PassInformationModel::setCell(int row, const QString& identifier, const QVariant& value)
{
    if (row < 0 || row >= m_bands.size() || value.typeId() != QMetaType::QString)
        return;
    m_needed.insert(p_key(identifier, m_bands.at(row)), value.toString());
}

QSize PassInformationModel::tableSize(int columns, int rows, int spacingWidth, int spacingHeight,
                                      int rowHeight)
{
    // For 3 columns and 5 rows with spacing 2 by 2 and row height 20, the width is 210 + 6 = 216
    // and the height 5 * 22 + 30 = 140.
    return {columns * kColumnWidth + columns * spacingWidth, rows * (rowHeight + spacingHeight) + 30};
}

// ---- controller ----

PassInformationPanelController::PassInformationPanelController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("PassInformationTool"), parent)
{
}

void PassInformationPanelController::configureWindow(Log* log, std::shared_ptr<const ChecksheetRules> rules)
{
    m_model.configureWindow(std::move(rules), log ? log->logsQsoModeNames() : QStringList());
}

void PassInformationPanelController::updateWithQso(const TransientQso* q, Log* log)
{
    if (!isWindowVisible() || !log)
        return;
    // Counts only the updates that reach the model, not those skipped above.
    ++m_updates;
    m_model.updateWithQso(q, log->workedSets());
}
