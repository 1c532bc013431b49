#pragma once
// What a recording stand-in was asked, one line a call, for tests to read back.
#include <QString>
#include <QStringList>

struct CallRecorder {
    QStringList calls;

    // Every call so far, forgotten once read.
    QStringList take()
    {
        QStringList out = calls;
        calls.clear();
        return out;
    }
    QStringList matching(const QString& prefix) const
    {
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
};
