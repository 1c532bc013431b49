#include "platform/AppInfo.h"
#include "Version.h"

namespace AppInfo {
QString errorDomain() { return QString::fromLatin1(bundleIdentifier).toLower(); }
QString shortVersion() { return QStringLiteral(QL_VERSION_STRING); }
QString buildNumber() { return QStringLiteral(QL_BUILD_NUMBER); }
QString versionString() { return QStringLiteral("%1 (%2)").arg(shortVersion(), buildNumber()).trimmed(); }
} // namespace AppInfo
