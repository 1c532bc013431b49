#pragma once
#include <QString>
#include <QtGlobal>

// Message identifiers: 1 to 16 the function keys, -6 to -1 the magic messages, 0 the CQ
// counter, 17 to 69 messages built by the engine. The log stores CW texts under the identifier,
// data texts under it plus 100 and voice texts under it plus 200.
namespace MessageIds {
enum : qint64 {
    MagicRunBegin = -6,
    MagicRunContinue = -5,
    MagicRunEnd = -4,
    MagicPounceBegin = -3,
    MagicPounceContinue = -2,
    MagicPounceEnd = -1,
    CQCounter = 0,
    CQ = 1,
    Exchange = 2,
    Acknowledge = 3,
    MyCall = 4,
    HisCall = 5,
    Again = 7,
    ShortAcknowledge = 9,
    Defend = 10,
    Unstack = 11,
    QtcText = 17,
    AcknowledgeQsyLog = 20,
    CallAgain = 21,
    HisCallAndExchange = 22,
    AcknowledgeAndLog = 23,
    HisCallAcknowledgeLog = 24,
    ShortAcknowledgeAndLog = 26,
    SerialNumber = 28,
    ExchangeAndLog = 50,
    LogWithoutText = 51,
    BeaconCQ = 52,
    AlternatingCQ = 53,
    QsyRequest = 54,
    RunBegin = 60,
    RunEnd = 61,
    PounceBegin = 62,
    PounceEnd = 63,
    RepeatExchange = 64,
};

// Logs the QSO of the transmit-focus entry line.
bool willLog(qint64 id);
// The sent report goes before the exchange token.
bool insertsSentReport(qint64 id);
// The entry's sent serial is fixed when the message starts.
bool definesSentSerial(qint64 id);
// Sent where the CQ belongs rather than where the keyboard is.
bool isCQMessage(qint64 id);
// The user default naming the voice-recorder memory; empty when the identifier has none
// (-1 has none either but is queued with play number -1).
QString dvrKey(qint64 id);
} // namespace MessageIds
