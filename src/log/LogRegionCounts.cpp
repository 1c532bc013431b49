/*
 * Keeps a set of worked region codes per band, and per mode where regions count so, and marks a
 * band complete the moment its last missing code is added.
 */
#include "log/LogRegionCounts.h"

void RegionWorkedCounts::configure(const QStringList& codes, const QList<uint>& bands,
                                   const QStringList& modeNames, bool perMode)
{
    m_codes = QSet<QString>(codes.cbegin(), codes.cend());
    m_bands = QSet<uint>(bands.cbegin(), bands.cend());
    m_modes = modeNames;
    m_perMode = perMode;
    clear();
}

void RegionWorkedCounts::clear()
{
    m_worked.clear();
    m_complete.clear();
}

void RegionWorkedCounts::add(const QString& modeName, const QString& code, uint band)
{
    if (code.isEmpty() || !m_codes.contains(code) || !m_bands.contains(band) || !m_modes.contains(modeName))
        return;
    QSet<QString>& worked = m_worked[m_perMode ? modeName : QString()][band];
    const qsizetype before = worked.size();
    worked.insert(code);
    // Only a code that is new and fills its set can complete the band, so repeats skip the check
    // over the modes; with 50 codes it runs when the 50th arrives.
    if (worked.size() != before && worked.size() == m_codes.size() && p_completeOnBand(band))
        m_complete.insert(band);
}

bool RegionWorkedCounts::p_completeOnBand(uint band) const
{
    if (!m_perMode)
        return m_worked.value(QString()).value(band).size() == m_codes.size();
    for (const QString& mode : m_modes)
        if (m_worked.value(mode).value(band).size() != m_codes.size())
            return false;
    return true;
}
