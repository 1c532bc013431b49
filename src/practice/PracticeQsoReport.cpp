/*
 * Records one QSO of the operator and turns it into the verdict text. Construction sets the start
 * time, message numbers and sent calls then add up, and endQSOWithCallers() stores the callers and
 * the end time. The settings and the practice environment are read when the verdict is made, not
 * when the QSO began.
 */
#include "practice/PracticeQsoReport.h"

#include "contest/ContestRulesBase.h"
#include "contest/practice/PracticeExchangeGenerator.h"
#include "model/Exchange.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeMessage.h"
#include "practice/SimulatedStation.h"

PracticeQsoReport::PracticeQsoReport(qint64 role, qint64 radio)
    : m_role(role), m_radio(radio), m_start(Clock::shared().now())
{
}

void PracticeQsoReport::endQSOWithCallers(const QrzStations& callers)
{
    m_qrzStations = callers;
    m_end = Clock::shared().now();
}

quint64 PracticeQsoReport::numberOfMessagesOfTypes(const QList<qint64>& types, bool invert) const
{
    quint64 sum = 0;
    // With counts {1: 2, 7: 1} and types {7, 8} the sum is 1; inverted, it is the 2 messages of
    // the other number.
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        if (types.contains(it.key()) != invert)
            sum += it.value();
    return sum;
}

QString PracticeQsoReport::reportForClosestStation(const SimulatedStation& caller, double effectivePitch,
                                                   const Exchange& receivedExchange, const QString& sentExchange,
                                                   const QString& originalSentExchange) const
{
    const UserDefaults& d = UserDefaults::standard();
    QStringList parts;
    if (d.boolean(QStringLiteral("PracticeShowSpeedAmplitudePitch"))) {
        // Until the QSO has ended there is no end time and the duration shows as 0.
        const double seconds =
            m_end.isValid() ? double(m_start.msecsTo(m_end)) / 1000.0 : 0.0;
        const bool run = m_role == PracticeRole::Run;
        const MorseSource* source = caller.source();
        // The radio is stored from 0 and shown from 1. The counts overlap: number 22 is both a
        // call and an exchange for a runner, so they need not add up to the messages sent. A
        // caller without a source shows speed and amplitude 0.
        parts << QString::asprintf("%.2f %.3f %.2f %.2f %d %ld %ld %ld %ld %ld %ld %ld %s",
                                   source ? double(source->wpm()) : 0.0, source ? double(source->amplitude()) : 0.0,
                                   effectivePitch, seconds, int(m_radio + 1), long(m_qrzStations.size()),
                                   long(numberOfBeginQso()), long(numberOfCallAgain()), long(numberOfAgain()),
                                   long(run ? numberOfHisCall() : numberOfMyCall()), long(numberOfExchange()),
                                   long(numberOfOthers()), run ? "Run" : "Pounce");
    }
    if (d.boolean(QStringLiteral("PracticeShowSentCallsigns")))
        parts << m_sentCalls;
    // Shows the caller's real call, not the one logged.
    if (receivedExchange.call() != caller.call())
        parts << QStringLiteral("Bad call: %1").arg(caller.call());
    const auto& env = PracticeEnvironment::current();
    // Without a generator the exchange goes unjudged. Without rules the check still runs, with a
    // null multiplier info.
    if (env.generator) {
        MultiplierInfoPtr info = env.rules ? env.rules->infoForCall(caller.call()) : MultiplierInfoPtr();
        if (!env.generator->isReceivedExchangeCorrect(receivedExchange, caller.call(), info.get(), sentExchange,
                                                      originalSentExchange))
            parts << QStringLiteral("Bad exch: %1").arg(sentExchange);
    }
    // An empty entry, such as an empty sent call, would leave a stray space in the joined text.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}
