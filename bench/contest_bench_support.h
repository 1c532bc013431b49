#pragma once
// The environment the contest-rules benchmarks run in: an application object, settings and
// the application folder in a temporary folder, and the real country file as the rules'
// country service when it is there.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "model/Countries.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace ContestBench {

class Program {
public:
    explicit Program(const char* programName)
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(programName), nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        UserDefaults::useSettingsFile(m_dir.path() + QStringLiteral("/settings.conf"));
        AppFolders::setApplicationSupportFolderForTesting(m_dir.path());
        const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
        if (QFile::exists(cty) && m_countryFile.loadDatabaseFromPath(cty)) {
            m_haveCountries = true;
            RulesServices::setCountries(std::make_shared<CountryFileLookup>(&m_countryFile));
        }
    }

    bool haveCountries() const { return m_haveCountries; }
    QString folder() const { return m_dir.path(); }
    Countries& countries() { return m_countryFile; }

    // False, with the benchmark skipped and the reason given, without the country file.
    bool ready(benchmark::State& state) const
    {
        if (m_haveCountries)
            return true;
        state.SkipWithError("the shared cty.dat is missing");
        return false;
    }

private:
    QTemporaryDir m_dir;
    Countries m_countryFile;
    bool m_haveCountries = false;
};

} // namespace ContestBench
