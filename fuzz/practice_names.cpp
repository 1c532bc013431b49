// The simulator's call-history file ("NAQPCW.txt") from arbitrary bytes. Properties: every
// record has a valid upper-case call, a capitalised name and a location, none with a blank or
// a comma; a record read back from its own line is the same record; text of 7-bit bytes only
// counts as text.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "contest/practice/PracticeCallHistory.h"
#include "model/Callsigns.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool text = PracticeCallHistory::isText(bytes);
    for (char c : bytes)
        if (c == 0 || (c & 0x80))
            FUZZ_CHECK(!text, QStringLiteral("a NUL or 8-bit byte taken for text"));
    for (const PracticeCallHistory::Record& r : PracticeCallHistory::parse(bytes)) {
        FUZZ_CHECK(r.call == r.call.toUpper() && Callsigns::isValid(r.call), QStringLiteral("an invalid call kept"));
        FUZZ_CHECK(!r.name.isEmpty() && !r.location.isEmpty(), QStringLiteral("an empty name or location kept"));
        for (const QString& field : {r.call, r.name, r.location}) {
            FUZZ_CHECK(!field.contains(u','), QStringLiteral("a field with a comma"));
            for (QChar c : field)
                FUZZ_CHECK(!(c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'),
                           QStringLiteral("a field with a blank"));
        }
        FUZZ_CHECK(!r.name.at(0).isLower(), QStringLiteral("a name not capitalised"));
        const QByteArray line = (r.call + u',' + r.name + u',' + r.location).toLatin1();
        const auto again = PracticeCallHistory::parse(line);
        FUZZ_CHECK(again.size() == 1 && again.first().call == r.call && again.first().name == r.name &&
                       again.first().location == r.location,
                   QStringLiteral("a record read back differs"));
    }
    return 0;
}
