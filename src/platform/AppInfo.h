#pragma once
#include <QString>

// Identity of the program as the rest of the code sees it.
namespace AppInfo {
inline constexpr const char* applicationName = "QuorvelLogger";
inline constexpr const char* organizationName = "QuorvelLogger";
// Reverse-DNS identifier; error domains use it in lower case.
inline constexpr const char* bundleIdentifier = "org.quorvel.QuorvelLogger";
QString errorDomain();      // bundle identifier in lower case
QString shortVersion();     // e.g. "0.1.0"
QString buildNumber();
QString versionString();    // "%1 (%2)" trimmed
// This computer's station name: its host name without ".local" or ".lan", each word
// capitalised, or all upper case when it holds a digit.
QString stationName();
QString stationNameFromHostName(const QString& hostName);
} // namespace AppInfo
