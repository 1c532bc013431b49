#pragma once
#include <QDateTime>
#include <QString>

// The program's folders on this machine.
//  - application folder: "QuorvelLogger" under the XDG data home, created when first needed;
//  - resource folder: the data files the program ships (installed data folder, or the
//    source tree's resources/data when run from a build).
namespace AppFolders {
QString applicationSupportFolder();  // empty when it cannot be made
QString applicationScriptsFolder();
QString resourceFolder();
QString resourcePath(const QString& name);  // empty when not shipped

// Tests point these elsewhere; an empty text restores the default.
void setApplicationSupportFolderForTesting(const QString& path);
void setResourceFolderForTesting(const QString& path);

// The reference database `name` in the application folder, refreshed from the shipped copy
// when the shipped one is newer (modification times). When nothing is shipped, the
// application folder's own copy (e.g. a downloaded one) is used; empty when neither exists.
QString whichDatabaseFile(const QString& name);
// The same, and when that finds nothing, the file under its public name (the name the list's
// publisher gives it, e.g. "cty.dat") in the application folder; the program's own name wins
// when both are there.
QString whichDatabaseFile(const QString& name, const QString& publicName);

// "yyyy.MM.dd" of the file's modification time (UTC), or "N/A".
QString modificationDate(const QString& path);
} // namespace AppFolders
