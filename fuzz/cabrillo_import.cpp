// A Cabrillo file from arbitrary bytes imported into a log of the contest its CONTEST line names
// (a General Logging log for any other), through the import command's own path: the file is
// read, checked and put into the log by the log's whole replacement. Property: what the import
// takes, the export writes, and export, import, export gives the same file again.
#include <QByteArray>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

#include "contest/ContestInformation.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "support/FuzzEnvironment.h"
#include "support/FuzzLogs.h"

namespace {
struct Current {
    QString contest;
    std::unique_ptr<Log> log;
};

Log& logFor(const QString& contest)
{
    static Current& current = *new Current; // never destroyed: Qt's SQL registry goes first at exit
    static const QString path = FuzzEnvironment::scratchPath(QStringLiteral("import.ql-binary"));
    if (!current.log || current.contest != contest) {
        current.log.reset();
        current.log = FuzzLogs::create(path, contest);
        current.contest = contest;
    }
    return *current.log;
}

QString contestLine(const QString& text)
{
    static const QRegularExpression line(QStringLiteral("^CONTEST:(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool import(Log& log, const QByteArray& bytes)
{
    static const QString file = FuzzEnvironment::scratchPath(QStringLiteral("import.cbr"));
    FUZZ_CHECK(FuzzEnvironment::writeFile(file, bytes), QString());
    const bool ok = CabrilloImport::importCabrilloFileAtPath(log, file);
    FuzzLogs::settle();
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    ContestInformation::sharedContestInformation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Log& log = logFor(FuzzLogs::contestForCabrilloName(contestLine(QString::fromUtf8(bytes))));
    if (!import(log, bytes))
        return 0;
    const QString first = CabrilloWriter::constructCabrilloContent(log);
    const qsizetype qsos = log.qsoCount();
    FUZZ_CHECK(import(log, first.toUtf8()) || qsos == 0,
               QStringLiteral("the program's own export is refused:\n") + first);
    FUZZ_CHECK(log.qsoCount() == qsos, QStringLiteral("%1 QSOs exported, %2 imported again:\n%3")
                                           .arg(qsos)
                                           .arg(log.qsoCount())
                                           .arg(first));
    const QString second = CabrilloWriter::constructCabrilloContent(log);
    FUZZ_CHECK(second == first, QStringLiteral("export, import, export differs:\n--- first\n%1--- second\n%2")
                                    .arg(first, second));
    return 0;
}
