// What the recording tests read back: a FLAC file's samples, the files a recording left under a
// folder, and the output of a command-line checker (flac, metaflac, sox).
#pragma once

#include <sndfile.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace RecordingTestSupport {

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

inline std::vector<float> readFlac(const QString& path, SF_INFO* info)
{
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, info);
    if (!f)
        return {};
    std::vector<float> out(size_t(info->frames) * size_t(info->channels));
    sf_readf_float(f, out.data(), info->frames);
    sf_close(f);
    return out;
}

inline QStringList filesUnder(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace RecordingTestSupport
