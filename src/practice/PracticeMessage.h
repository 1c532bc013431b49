#pragma once
// What one simulated station says to the others: the message engine's item with who sent it,
// where, in which role, how far its Morse has been keyed and whether it may be repeated. The
// band and the receivers only ever see copies, frozen at the moment they were handed over.
#include <QMutex>
#include <QString>
#include <memory>

#include "audio/dsp/MorseOpcode.h"
#include "messages/MessageQueueItem.h"
#include "practice/PracticeStation.h"

// Whether and how often an unanswered message is sent again; a zero record: never.
struct ReplayPlan {
    bool allow = false;
    bool force = false; // a repeat is never skipped by chance
    bool infiniteReplays = false;
    double replayDelay = 0;
    quint64 maxReplays = 0;
    quint64 replayAttempts = 0;
    bool isZero() const
    {
        return !allow && !force && !infiniteReplays && replayDelay == 0 && maxReplays == 0 && replayAttempts == 0;
    }
};

namespace PracticeRole {
constexpr qint64 Run = 1;
constexpr qint64 SearchAndPounce = 2;
constexpr qint64 SO2R = 3;
} // namespace PracticeRole

// The simulator's own message numbers beside the message engine's.
namespace PracticeMessageID {
constexpr qint64 Call = 100;
constexpr qint64 QsyAnswer = 101;
constexpr qint64 Nil = 104;
constexpr qint64 FreeText = 105;
constexpr qint64 Closing = 106;
} // namespace PracticeMessageID

class PracticeMessageQueueItem;
using PracticeMessagePtr = std::shared_ptr<PracticeMessageQueueItem>;

class PracticeMessageQueueItem : public MorseOpcodeDelegate,
                                 public std::enable_shared_from_this<PracticeMessageQueueItem> {
public:
    enum State : qint64 { INIT = -1, START = 0, UPDATING = 1, END = 2 };

    // Takes the station's transmit frequency now and the hub's next message number.
    static PracticeMessagePtr create(MessageQueueItemPtr message, qint64 role, PracticeStationPtr station);
    // A frozen copy: same sender, frequency, message object, role, text keyed so far, state,
    // time, cancellation and message number; the next copy number of this item; no repeats
    // and no debug flag.
    PracticeMessagePtr copy();

    // The Morse operation keying this item had its text changed: the message follows.
    void textChangedForOpcode(const MorseOpcodeRef& opcode, const QString& oldText, const QString& newText) override;

    QString description() const;
    static QString stateName(qint64 state);

    PracticeStationPtr txStation;
    MessageQueueItemPtr message;
    quint64 frequency = 0;
    qint64 role = 0;
    qint64 state = INIT;
    QString currentString;
    double timestamp = 0; // seconds since 1 January 2001 UTC
    bool cancelled = false;
    bool debug = false;
    quint64 messageUID = 0;
    quint64 copyUID = 0;
    quint64 nextCopyUID = 1;
    ReplayPlan replayPlan;

private:
    PracticeMessageQueueItem() = default;
};

// What a message means to a receiving station, from its number alone.
namespace PracticeMessageDecoder {
bool messageIsCQ(const PracticeMessageQueueItem& item);
bool messageIsAgain(const PracticeMessageQueueItem& item);
bool messageIsCallQuery(const PracticeMessageQueueItem& item);
bool messageIsPartialExchangeQuery(const PracticeMessageQueueItem& item);
// `role` is the receiving station's own: to a runner the operator's "My Call" is a call.
bool messageIsHisCall(const PracticeMessageQueueItem& item, qint64 role);
bool messageIsExchange(const PracticeMessageQueueItem& item);
bool messageIDIsExchange(qint64 messageID);
bool messageIsEndOfQSO(const PracticeMessageQueueItem& item);
bool messageIsQRG(const PracticeMessageQueueItem& item);
bool messageIsNil(const PracticeMessageQueueItem& item);
bool messageIsDefend(const PracticeMessageQueueItem& item);
bool messageIsQRT(const PracticeMessageQueueItem& item);
} // namespace PracticeMessageDecoder
