/*
 * Classifies message identifiers by number alone, without any state. One identifier can belong to
 * several sets: 50 logs the QSO, inserts the sent report, fixes the serial and plays the exchange
 * recording. An identifier outside a set gives false or, for the recorder key, an empty string, on
 * which the recorder path sends nothing.
 */
#include "messages/MessageIds.h"

namespace MessageIds {

bool willLog(qint64 id)
{
    switch (id) {
    case -4:
    case -1:
    case 11:
    case 20:
    case 23:
    case 24:
    case 26:
    case 50:
    case 51:
    case 61:
    case 63:
        return true;
    default:
        return false;
    }
}

bool insertsSentReport(qint64 id)
{
    switch (id) {
    case -5:
    case -2:
    case 2:
    case 11:
    case 22:
    case 50:
    case 60:
    case 63:
        return true;
    default:
        return false;
    }
}

bool definesSentSerial(qint64 id)
{
    // Not the same set as the sent report: 62 fixes a serial without inserting a report, 63 the
    // reverse.
    return id == 2 || id == 22 || id == 50 || id == 60 || id == 62;
}

bool isCQMessage(qint64 id)
{
    return id == -6 || id == 1 || id == 52 || id == 53;
}

QString dvrKey(qint64 id)
{
    switch (id) {
    case -6:
    case 1:
    case 52:
    case 53:
        return QStringLiteral("CQDVRID");
    case -5:
    case -2:
    case 2:
    case 22:
    case 50:
    case 60:
    case 63:
        return QStringLiteral("ExchangeDVRID");
    case -4:
    case 3:
    case 23:
    case 61:
        return QStringLiteral("AcknowledgeDVRID");
    case -3:
    case 4:
    case 62:
        return QStringLiteral("MyCallDVRID");
    case 7:
        return QStringLiteral("AgainDVRID");
    case 9:
    case 26:
        return QStringLiteral("ShortAcknowledgeDVRID");
    case 10:
        return QStringLiteral("DefendDVRID");
    case 12:
        return QStringLiteral("User1DVRID");
    default:
        return {};
    }
}

} // namespace MessageIds
