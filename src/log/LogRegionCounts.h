#pragma once
// Which regions of a contest's region list have been worked on each band: what the region
// check sheet counts, kept by the log itself so that it can tell when every region has been
// worked on a band. A QSO of such a band is then no new region multiplier, and its region code
// is not asked for.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class RegionWorkedCounts {
public:
    // The region list (empty: the contest has none, and no band is ever complete), the contest's
    // bands and modes, and whether regions count per mode (every mode must then have every region).
    void configure(const QStringList& codes, const QList<uint>& bands, const QStringList& modeNames,
                   bool perMode);
    // Forgets every worked region; keeps the configuration.
    void clear();
    bool isActive() const { return !m_codes.isEmpty(); }
    // Counts one non-duplicate QSO of a region. Codes outside the list, modes and bands outside the
    // contest's change nothing.
    void add(const QString& modeName, const QString& code, uint band);
    bool workedAllOnBand(uint band) const { return m_complete.contains(band); }
    const QSet<uint>& bandsWithEveryRegionWorked() const { return m_complete; }

private:
    bool p_completeOnBand(uint band) const;

    QSet<QString> m_codes;
    QSet<uint> m_bands;
    QStringList m_modes;
    bool m_perMode = false;
    // Worked codes per list (the mode name, or one list for all modes together) and band.
    QHash<QString, QHash<uint, QSet<QString>>> m_worked;
    QSet<uint> m_complete;
};
