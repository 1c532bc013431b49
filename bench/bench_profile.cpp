// Every benchmark program runs in a profile of its own: its settings and its support folder
// (the exchange history, the scripts) are made in a scratch folder removed when it ends. The
// benchmarks log QSOs, learn exchanges and set radios' addresses; none of it may reach the
// settings or the history of the user who runs them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
struct BenchProfile {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/quorvel-bench-profile-XXXXXX")};
    BenchProfile()
    {
        if (!root.isValid())
            qFatal("No scratch folder for the benchmark's profile: %s", qPrintable(root.errorString()));
        // Read by the program each time it asks for a folder, so set before anything runs.
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    }
};
// Made before the other static objects of the program, which may ask for a folder.
__attribute__((init_priority(101))) const BenchProfile profile;
} // namespace
