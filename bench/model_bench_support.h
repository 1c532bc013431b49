#pragma once
// Shared set-up of the model benchmarks: the real public data files, read in place.
#include "platform/AppFolders.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ModelBench {
inline QString dataPath(const char* name)
{
    const QString path = QStringLiteral(QL_SHARED_DATA_DIR "/") + QLatin1String(name);
    return QFile::exists(path) ? path : QString();
}

// An application folder of its own, so nothing touches the user's.
inline void useTemporaryApplicationFolder()
{
    static QTemporaryDir dir;
    AppFolders::setApplicationSupportFolderForTesting(dir.path());
}

// The calls of MASTER.SCP plus portable forms of some of them.
inline const QStringList& callMix()
{
    static const QStringList calls = [] {
        QStringList out;
        QFile f(dataPath("MASTER.SCP"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QList<QByteArray> lines = f.readAll().split('\n');
        int n = 0;
        for (QByteArray line : lines) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QString call = QString::fromLatin1(line);
            out << call;
            switch (n++ % 16) {
            case 0:
                out << call + QStringLiteral("/P");
                break;
            case 4:
                out << QStringLiteral("KH6/") + call;
                break;
            case 8:
                out << call + QStringLiteral("/4");
                break;
            case 12:
                out << QStringLiteral("DL/") + call + QStringLiteral("/P");
                break;
            default:
                break;
            }
        }
        return out;
    }();
    return calls;
}
} // namespace ModelBench
