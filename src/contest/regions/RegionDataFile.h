#pragma once
#include <QString>
#include <QStringList>

// The region data files delivered beside the program ("county_adjacency.txt",
// "rda_eng.txt"): looked for in the resource folder, then in the application folder, where
// a user may place a copy.
namespace RegionDataFile {
struct Contents {
    enum Status { Read, Missing, Unreadable };
    Status status = Missing;
    QString text; // decoded, when read
    QString path; // the file used (or that failed to read)
    QStringList foldersSearched;
    QString error; // why it could not be read
};

Contents read(const QString& fileName);

// UTF-8 when the bytes are valid UTF-8, else Latin-1.
QString decode(const QByteArray& bytes);

// One status line naming the file, the folders searched and what is missing.
QString statusLine(const QString& fileName, const Contents& contents, const QString& whatIsMissing);
} // namespace RegionDataFile
