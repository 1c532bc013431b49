#pragma once
#include <QMutex>
#include <QSet>
#include <QString>

// The calls the operator never wants to see spotted again. Kept in "RejectedCalls.txt" in the
// application folder, one call a line, read on first use and written at quit. Only call-sign
// text (A–Z, 0–9 and "/") is taken, so the file and the cluster commands made from it carry
// nothing else.
class RejectedCalls {
public:
    static RejectedCalls& shared();
    static inline const QString kFileName = QStringLiteral("RejectedCalls.txt");

    // Adds the call (upper-cased); false, with a diagnostic, for text that is no call pattern.
    bool reject(const QString& call);
    bool isRejected(const QString& call) const;
    QSet<QString> rejectedCalls() const;
    // Writes the set to the file (atomically); false when it could not be written.
    bool saveRejectList() const;
    // Reads the file again (an unreadable or missing file leaves the set empty).
    void load();
    void clearForTesting();

    static bool isCallPattern(const QString& text);

private:
    void p_ensureLoaded() const;
    QString p_path() const;

    mutable QMutex m_mutex;
    mutable bool m_loaded = false;
    mutable QSet<QString> m_calls;
};
