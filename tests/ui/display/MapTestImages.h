#pragma once
// Map images for the tests: pixels written by Qt's TIFF plugin, the IPTC keyword added by the
// exiv2 tool (a writer independent of the program's own).
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QString>

namespace maptest {

inline bool writePlainTiff(const QString& path, int width, int height = 0)
{
    QImage image(width, height > 0 ? height : width, QImage::Format_RGB32);
    image.fill(QColor(200, 220, 240));
    QImageWriter writer(path, "tiff");
    return writer.write(image);
}

// Adds the keywords, in order, with exiv2; an empty list adds an empty IPTC record (a record
// without keyword).
inline bool tagWithExiv2(const QString& path, const QStringList& keywords, QString* output = nullptr)
{
    QStringList args;
    if (keywords.isEmpty())
        args << QStringLiteral("-M") << QStringLiteral("set Iptc.Application2.ObjectName String map");
    for (const QString& k : keywords)
        args << QStringLiteral("-M") << QStringLiteral("add Iptc.Application2.Keywords String %1").arg(k);
    args << QStringLiteral("mo") << path;
    QProcess p;
    p.start(QStringLiteral("exiv2"), args);
    if (!p.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline bool writeMap(const QString& path, int width, const QStringList& keywords)
{
    return writePlainTiff(path, width) && tagWithExiv2(path, keywords);
}

} // namespace maptest
