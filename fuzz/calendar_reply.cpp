// The contest calendar's reply from arbitrary bytes: the check that it is a calendar and the
// reading of its records into the catalogue, with every date text read as the reply's dates are.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

#include "contest/ContestCalendar.h"
#include "contest/ContestInformation.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    ContestInformation::sharedContestInformation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonObject reply;
    if (!ContestCalendar::isCalendarReply(body, &reply))
        return 0;
    const QJsonArray records = reply.value(u"Contests").toArray();
    ContestCalendar::parseCalendarRecords(records);
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        ContestCalendar::dateForCalendarDateString(record.value(u"logdue").toString());
        ContestCalendar::cabrilloCategoryModeNameForCalendarMode(record.value(u"mode").toString());
    }
    FuzzEnvironment::settle();
    return 0;
}
