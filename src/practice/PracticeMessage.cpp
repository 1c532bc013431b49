/*
 * Builds the messages that simulated stations send, takes numbered snapshots of them, prints them
 * on one line and sorts them by message number. create() makes the live item, which goes on
 * changing while it is keyed; copy() hands out snapshots with their own state and keyed text. The
 * decoder functions judge by number, one of them also by the receiver's role. An item without a
 * message counts as number 0, which none of them accepts.
 */
#include "practice/PracticeMessage.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

#include "practice/SimScheduler.h"
#include "practice/Practice.h"

QString PracticeStation::formatFrequencyMHz(quint64 hertz)
{
    // Six decimals of a megahertz keep every single hertz: 14025000 gives "14.025000".
    return QString::number(double(hertz) / 1e6, 'f', 6);
}

namespace {
double referenceSeconds()
{
    // Built once, on the first call. The time comes from the scheduler's clock, so stamps follow
    // simulated time; dividing by 1000.0 keeps the milliseconds, 1500 ms giving 1.5.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(SimScheduler::shared().now())) / 1000.0;
}
} // namespace

PracticeMessagePtr PracticeMessageQueueItem::create(MessageQueueItemPtr message, qint64 role,
                                                    PracticeStationPtr station)
{
    // The constructor is private, so std::make_shared could not reach it.
    PracticeMessagePtr item(new PracticeMessageQueueItem);
    // Must come before the next line, which moves the pointer away and leaves `station` null.
    // Without a station the frequency is 0.
    item->frequency = station ? station->txFrequency() : 0;
    item->txStation = std::move(station);
    item->message = std::move(message);
    item->role = role;
    item->state = INIT;
    item->timestamp = referenceSeconds();
    item->messageUID = Practice::sharedPractice().nextMessageID();
    item->copyUID = 0;
    item->nextCopyUID = 1;
    return item;
}

PracticeMessagePtr PracticeMessageQueueItem::copy()
{
    PracticeMessagePtr c(new PracticeMessageQueueItem);
    c->txStation = txStation;
    c->frequency = frequency;
    // Only the pointer is copied, so item and snapshots share one message object; the keyed text
    // and the state below are values of their own.
    c->message = message;
    c->role = role;
    c->currentString = currentString;
    c->state = state;
    c->timestamp = timestamp;
    c->cancelled = cancelled;
    c->messageUID = messageUID;
    // The counter lives in the source item, so copying changes it: a new item is number 0, its
    // first copy gets 1, the second 2.
    c->copyUID = nextCopyUID++;
    c->nextCopyUID = 0;
    return c;
}

void PracticeMessageQueueItem::textChangedForOpcode(const MorseOpcodeRef&, const QString&, const QString& newText)
{
    // Writes into the shared message object, so copies made earlier show the new text too, while
    // their currentString stays as it was.
    if (message)
        message->message = newText;
}

QString PracticeMessageQueueItem::stateName(qint64 state)
{
    switch (state) {
    case INIT:
        return QStringLiteral("INIT");
    case START:
        return QStringLiteral("START");
    case UPDATING:
        return QStringLiteral("UPDATING");
    case END:
        return QStringLiteral("END");
    // A value outside the enum prints as nothing.
    default:
        return QString();
    }
}

// Message 42, first copy, might print as "[000042:1] N0CALL @ 14.025000MHz [1:CQ] UPDATING [C]{}".
// The braces list the closest station and the callers when practiceInfo holds them. A missing
// sender or message leaves its place empty, or 0 for the number.
QString PracticeMessageQueueItem::description() const
{
    QStringList entries;
    if (message) {
        const QVariantMap& info = message->practiceInfo;
        const auto closest = info.constFind(QStringLiteral("ClosestStation"));
        if (closest != info.constEnd()) {
            // value() yields a null pointer when the entry holds another type, hence the check
            // before call().
            const auto station = closest->value<PracticeStationPtr>();
            entries.append(QStringLiteral("ClosestStation=%1").arg(station ? station->call() : QString()));
        }
        const auto callers = info.constFind(QStringLiteral("QrzStations"));
        if (callers != info.constEnd()) {
            QStringList calls;
            const QVariantMap map = callers->toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                const auto station = it->value<PracticeStationPtr>();
                calls.append(station ? station->call() : it.key());
            }
            // The map runs in key order; sorting the printed calls makes their order independent
            // of the keys.
            std::sort(calls.begin(), calls.end());
            entries.append(QStringLiteral("QrzStations=%1").arg(calls.join(u',')));
        }
    }
    // Built piece by piece: message texts may hold anything, "%" included.
    QString line = QStringLiteral("[%1:%2] ").arg(messageUID, 6, 10, QLatin1Char('0')).arg(copyUID);
    line += txStation ? txStation->call() : QString();
    line += QStringLiteral(" @ ");
    line += PracticeStation::formatFrequencyMHz(frequency);
    line += QStringLiteral("MHz [");
    line += QString::number(message ? message->messageID : 0);
    line += QLatin1Char(':');
    line += message ? message->message : QString();
    line += QStringLiteral("] ");
    line += stateName(state);
    line += QStringLiteral(" [");
    line += currentString;
    line += QLatin1Char(']');
    if (cancelled)
        line += QStringLiteral(" (cancelled)");
    line += QLatin1Char('{');
    line += entries.join(QLatin1Char(','));
    line += QLatin1Char('}');
    return line;
}

namespace PracticeMessageDecoder {
namespace {
qint64 id(const PracticeMessageQueueItem& item) { return item.message ? item.message->messageID : 0; }
} // namespace

bool messageIsCQ(const PracticeMessageQueueItem& item)
{
    const qint64 n = id(item);
    return n == -6 || n == 1 || n == 52 || n == 53;
}
bool messageIsAgain(const PracticeMessageQueueItem& item) { return id(item) == 7; }
bool messageIsCallQuery(const PracticeMessageQueueItem& item) { return id(item) == 6; }
bool messageIsPartialExchangeQuery(const PracticeMessageQueueItem& item) { return id(item) == 8; }
bool messageIsHisCall(const PracticeMessageQueueItem& item, qint64 role)
{
    const qint64 n = id(item);
    // Number 100 is a call for every receiver, number 4 only for one that is running.
    return n == PracticeMessageID::Call || (n == 4 && role == PracticeRole::Run);
}
// Goes through the version taking a bare number, so both give the same answer.
bool messageIsExchange(const PracticeMessageQueueItem& item) { return messageIDIsExchange(id(item)); }
bool messageIDIsExchange(qint64 n) { return n == -2 || n == 2 || n == 50; }
bool messageIsEndOfQSO(const PracticeMessageQueueItem& item)
{
    const qint64 n = id(item);
    // Number 50 is missing here: it counts as an exchange but does not end the QSO.
    return n == -4 || n == 3 || n == 9 || n == 20 || n == 23 || n == 26;
}
bool messageIsQRG(const PracticeMessageQueueItem& item) { return id(item) == 54; }
bool messageIsNil(const PracticeMessageQueueItem& item) { return id(item) == PracticeMessageID::Nil; }
bool messageIsDefend(const PracticeMessageQueueItem& item) { return id(item) == 10; }
bool messageIsQRT(const PracticeMessageQueueItem& item) { return id(item) == PracticeMessageID::Closing; }
} // namespace PracticeMessageDecoder
