// The partial-call file, its exclusion list and the contains scan, from arbitrary bytes. The
// input is the file; after a zero byte (when there is one) come the typed text (first line) and
// the exclusion lines. Properties: no excluded call and no call longer than the limit is kept;
// the contains scan over the search text finds exactly the calls the plain match finds.
#include <QByteArray>
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "entry/CallSet.h"
#include "entry/PartialCheck.h"
#include "entry/Partials.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype zero = input.indexOf('\0');
    const QByteArray file = zero < 0 ? input : input.left(zero);
    const QByteArray rest = zero < 0 ? QByteArray("W1") : input.mid(zero + 1);
    const qsizetype lineEnd = rest.indexOf('\n');
    const QString typed = QString::fromUtf8(lineEnd < 0 ? rest : rest.left(lineEnd));
    const QSet<QString> exclusions = Partials::parseExclusions(lineEnd < 0 ? QByteArray() : rest.mid(lineEnd + 1));

    PartialFileContents contents;
    QString error;
    if (!Partials::parseFile(file, exclusions, &contents, &error)) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("a refused file without a reason"));
        return 0;
    }
    const QSet<QString>& calls = contents.calls;
    for (const QString& call : calls) {
        FUZZ_CHECK(!exclusions.contains(call), QStringLiteral("excluded call %1 kept").arg(call));
        FUZZ_CHECK(call.size() <= Partials::kMaximumCallLength, QStringLiteral("call %1 too long").arg(call));
        FUZZ_CHECK(!call.isEmpty(), QStringLiteral("an empty call kept"));
    }

    const CallSet set(calls, CallSet::Layout::WithSearchText);
    const PartialCheck::ContainsPattern pattern(typed);
    QSet<QString> scanned;
    pattern.scan(set, [&](const QString& call) {
        FUZZ_CHECK(!scanned.contains(call), QStringLiteral("the scan visits %1 twice").arg(call));
        scanned.insert(call);
        return false;
    });
    QSet<QString> matched;
    for (const QString& call : calls)
        if (pattern.matches(call))
            matched.insert(call);
    FUZZ_CHECK(scanned == matched, QStringLiteral("the scan of \"%1\" finds %2 calls, the plain match %3")
                                       .arg(typed)
                                       .arg(scanned.size())
                                       .arg(matched.size()));
    return 0;
}
