// The contest rules classes as the program has them. This program links the library that holds
// the contest definitions and nothing that names a contest class, as the program's own main
// does: what it finds in the registry is what the program finds.
//
// It reads the definition sources (the folder is its one argument) and checks that
//  - every class a definition header declares (QL_RULES_CLASS) is registered by a definition
//    file (QL_REGISTER_CONTEST_RULES or _AS),
//  - every registered name is in the registry, and the registry holds no other,
//  - every catalogue contest of a registered class reaches it through the catalogue, as a new
//    log does, and makes a rules object of that contest.
// Prints one line per fault and the closing count; exits 1 on any fault.
#include <cstdio>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "contest/ContestCatalogueRows.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesRegistry.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace {

struct Tally {
    int passed = 0;
    int failed = 0;
    void check(bool ok, const QString& fault)
    {
        if (ok) {
            ++passed;
        } else {
            ++failed;
            std::printf("FAILED: %s\n", qPrintable(fault));
        }
    }
};

// Each match's captures, with the file it is in, over the files of the folder with the suffix.
QList<QStringList> capturesInSources(const QString& dir, const QString& suffix,
                                     const QRegularExpression& pattern)
{
    QList<QStringList> found;
    QDirIterator files(dir, {QStringLiteral("*") + suffix}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QStringList captures;
            for (int i = 1; i <= pattern.captureCount(); ++i)
                captures.append(m.captured(i));
            captures.append(QFileInfo(path).fileName());
            found.append(captures);
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <contest definitions folder>\n", argv[0]);
        return 2;
    }
    const QString definitions = QString::fromLocal8Bit(argv[1]);

    // A profile of its own: nothing read or written outside a temporary folder.
    QTemporaryDir profile;
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.path() + QStringLiteral("/config")));
    UserDefaults::useSettingsFile(profile.path() + QStringLiteral("/config/QuorvelLogger.conf"));
    AppFolders::setApplicationSupportFolderForTesting(profile.path() + QStringLiteral("/data/QuorvelLogger"));
    AppFolders::setResourceFolderForTesting(profile.path() + QStringLiteral("/resources"));

    // class name -> header; registered name -> class and file.
    QMap<QString, QString> declared;
    for (const QStringList& c :
         capturesInSources(definitions, QStringLiteral(".h"),
                           QRegularExpression(QStringLiteral(R"(^\s*QL_RULES_CLASS\((\w+)\))"),
                                              QRegularExpression::MultilineOption)))
        declared.insert(c[0], c[1]);
    struct Registration {
        QString cls;
        QString file;
    };
    QMap<QString, Registration> registered;
    for (const QStringList& c : capturesInSources(
             definitions, QStringLiteral(".cpp"),
             QRegularExpression(
                 QStringLiteral(R"(^QL_REGISTER_CONTEST_RULES(?:_AS)?\(\s*([\w:]+)\s*(?:,\s*(\w+)\s*)?\))"),
                 QRegularExpression::MultilineOption)))
        registered.insert(c[1].isEmpty() ? c[0] : c[1], {c[0], c[2]});

    Tally tally;
    tally.check(!declared.isEmpty() && !registered.isEmpty(),
                QStringLiteral("no contest classes found in %1").arg(definitions));

    QSet<QString> registeredClasses;
    for (const Registration& r : std::as_const(registered))
        registeredClasses.insert(r.cls);
    for (auto it = declared.cbegin(); it != declared.cend(); ++it)
        tally.check(registeredClasses.contains(it.key()),
                    QStringLiteral("%1 (%2) is registered by no definition file").arg(it.key(), it.value()));

    const QStringList inRegistry = RulesRegistry::classNames();
    for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
        const RulesRegistry::RulesClassPtr cls = RulesRegistry::classNamed(it.key());
        tally.check(
            cls && cls->className == it.key() && cls->create,
            QStringLiteral("%1 (registered in %2) is not in the program's registry").arg(it.key(), it->file));
    }
    for (const QString& name : inRegistry)
        tally.check(registered.contains(name),
                    QStringLiteral("the registry holds %1, which no definition file registers").arg(name));

    ContestInformation::sharedContestInformation();
    int contests = 0;
    QSet<QString> catalogueClasses;
    for (const ContestCatalogueRows::Row& row : ContestCatalogueRows::rows()) {
        const QString name = QString::fromUtf16(row.displayName);
        const QString className = QString::fromUtf16(row.className);
        catalogueClasses.insert(className);
        if (!registered.contains(className))
            continue;
        ++contests;
        const RulesRegistry::RulesClassPtr cls = ContestInformation::rulesClassForContestName(name);
        const std::shared_ptr<ContestRulesBase> rules = cls ? cls->create(nullptr, name) : nullptr;
        tally.check(cls && cls->className == className && rules && rules->contestName() == name,
                    QStringLiteral("%1 does not make its class %2").arg(name, className));
    }
    tally.check(contests > 0, QStringLiteral("no catalogue contest has a registered class"));

    int catalogued = 0;
    for (const QString& name : registered.keys())
        catalogued += catalogueClasses.contains(name) ? 1 : 0;
    std::printf("%lld classes registered (%d in the catalogue), %d catalogue contests made through them\n",
                static_cast<long long>(registered.size()), catalogued, contests);
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    ContestInformation::destroyForTesting();
    return tally.failed == 0 ? 0 : 1;
}
