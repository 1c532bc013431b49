/*
 * Supplies the program's identity texts from build constants and derives a station name from the
 * computer's host name.
 */
#include "platform/AppInfo.h"
#include "Version.h"

#include <QSysInfo>

namespace AppInfo {
QString errorDomain() { return QString::fromLatin1(bundleIdentifier).toLower(); }
QString shortVersion() { return QStringLiteral(QL_VERSION_STRING); }
QString buildNumber() { return QStringLiteral(QL_BUILD_NUMBER); }
QString versionString() { return QStringLiteral("%1 (%2)").arg(shortVersion(), buildNumber()).trimmed(); }

QString stationName()
{
    return stationNameFromHostName(QSysInfo::machineHostName());
}

// Capitalising happens only when a suffix was cut off; other names keep their case. A digit
// anywhere in the result then turns all of it to upper case. So "shack-pc.local" gives "Shack-Pc",
// "shack-pc" stays as it is, and "radio2.lan" gives "RADIO2".
QString stationNameFromHostName(const QString& hostName)
{
    QString name = hostName;
    for (const QString& suffix : {QStringLiteral(".local"), QStringLiteral(".lan")}) {
        if (!name.endsWith(suffix))
            continue;
        name.truncate(name.indexOf(suffix));
        // Capitalise each word: its first letter upper case, the rest lower case.
        bool startOfWord = true;
        for (QChar& c : name) {
            if (c.isLetterOrNumber()) {
                c = startOfWord ? c.toUpper() : c.toLower();
                startOfWord = false;
            } else {
                startOfWord = true;
            }
        }
        break;
    }
    for (const QChar c : std::as_const(name))
        if (c.isDigit())
            return name.toUpper();
    return name;
}

} // namespace AppInfo
