// The bonus-station file from arbitrary bytes. Properties: an accepted file keeps for each
// contest at most its slot count of distinct, trimmed, upper-case entries of the contest's kind
// (a call suffix is a digit and two letters), and only contests that have slots; a refused file
// keeps nothing and says why.
#include <QByteArray>
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "contest/definitions/QsoPartyBonusStations.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = QsoPartyBonusStations::parse(bytes, QStringLiteral("bonus.json"));
    if (!parsed.accepted) {
        FUZZ_CHECK(parsed.calls.isEmpty(), QStringLiteral("a refused file kept calls"));
        FUZZ_CHECK(!parsed.problems.isEmpty(), QStringLiteral("a refused file without a reason"));
        return 0;
    }
    for (auto it = parsed.calls.cbegin(); it != parsed.calls.cend(); ++it) {
        const int partySlots = QsoPartyBonusStations::slotCount(it.key());
        FUZZ_CHECK(partySlots > 0, QStringLiteral("entries kept for %1, a contest without slots").arg(it.key()));
        FUZZ_CHECK(it.value().size() <= partySlots, QStringLiteral("%1 calls for %2 slots").arg(it.value().size()).arg(partySlots));
        const bool suffixes = QsoPartyBonusStations::entryKind(it.key()) == QsoPartyBonusStations::EntryKind::CallSuffix;
        QSet<QString> seen;
        for (const QString& call : it.value()) {
            FUZZ_CHECK(!call.isEmpty() && call == call.trimmed().toUpper(), QStringLiteral("call kept as \"%1\"").arg(call));
            FUZZ_CHECK(!suffixes || QsoPartyBonusStations::isCallSuffix(call),
                       QStringLiteral("%1 kept as a call suffix of %2").arg(call, it.key()));
            FUZZ_CHECK(!seen.contains(call), QStringLiteral("%1 kept twice").arg(call));
            seen.insert(call);
        }
    }
    for (const QString& problem : parsed.problems)
        FUZZ_CHECK(problem.contains(QStringLiteral("bonus.json")), QStringLiteral("a problem not naming the file"));
    return 0;
}
