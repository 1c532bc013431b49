/*
 * Converts between QSO mode numbers, their names and radio modes, and gives the usual report for a
 * mode. A mode's number is its position in the one name list, and the switches below use the same
 * numbers.
 */
#include "entry/EntryFields.h"

#include <QStringList>

namespace EntryModes {
namespace {
const QStringList& names()
{
    static const QStringList n = {QStringLiteral("CW"),  QStringLiteral("SSB"),  QStringLiteral("FSK"),
                                  QStringLiteral("PSK"), QStringLiteral("NS"),   QStringLiteral("Data"),
                                  QStringLiteral("FM")};
    return n;
}
} // namespace

int qsoModeFromQsoModeName(const QString& name)
{
    const qsizetype i = names().indexOf(name);
    return i < 0 ? 0 : int(i);
}

QString qsoModeNameFromQsoMode(int mode)
{
    return (mode >= 0 && mode < names().size()) ? names().at(mode) : QString();
}

// Several radio modes share one QSO mode: 0, 7 and 9 all become 4, "NS". An unlisted number
// becomes 0, "CW".
int qsoModeFromRadioMode(int radioMode)
{
    switch (radioMode) {
    case 0: return 4;
    case 1:
    case 2: return 1;
    case 3:
    case 4: return 0;
    case 5:
    case 6: return 5;
    case 7: return 4;
    case 8: return 6;
    case 9: return 4;
    case 10: return 2;
    case 11: return 3;
    default: return 0;
    }
}

QString defaultReportForQsoMode(int mode)
{
    switch (mode) {
    case 1:
    case 6: return QStringLiteral("59");
    case 0:
    case 2:
    case 3:
    case 4:
    case 5: return QStringLiteral("599");
    default: return {};
    }
}
} // namespace EntryModes
