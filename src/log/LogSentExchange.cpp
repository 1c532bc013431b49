// The log's sent exchange: built for a new log, its message template and the sent grid from the
// station's position (the copies the entry lines send and the prompt are the operating position's).
#include <QMutexLocker>

#include "log/Log.h"
#include "log/SentExchangeBuilder.h"
#include "model/QLLocation.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

// Storing the exchange can fail, which only logs a warning; the template is then still rebuilt,
// from whatever exchange m_category holds at that point.
void Log::p_configureSentExchange()
{
    const SentExchangeRules rules = SentExchangeRules::fromRules(m_rules.get(), true);
    const Exchange sent = SentExchangeBuilder::build(rules, SentExchangeSettings::fromDefaults(),
                                                        Clock::shared().now().toUTC().date());
    QLError error;
    if (!setCategorySentExchange(sent, &error))
        qWarning("Unable to store the sent exchange: %s", qUtf8Printable(error.recoverySuggestion));
    updateMorseMessageExchangeTemplate();
}

// An unchanged text returns early, so no summary is written. Otherwise the edit goes through a
// full copy of the summary, because setSummary takes the whole record.
void Log::updateMorseMessageExchangeTemplate()
{
    const QString text = SentExchangeBuilder::messageTemplate(SentExchangeRules::fromRules(m_rules.get()),
                                                              m_category.sentExchange);
    if (text == m_summary.sentInfoTemplate)
        return;
    Summary s = m_summary;
    s.sentInfoTemplate = text;
    QLError error;
    if (!setSummary(s, &error))
        qWarning("Unable to store the message template: %s", qUtf8Printable(error.recoverySuggestion));
}

void Log::updateSentGrid(const QLLocation& location)
{
    // Without rules, or when tag 12 is not among the active sent fields, the position has no
    // effect on the exchange.
    if (!m_rules || !m_rules->activeSentExchangeFieldTags().contains(12))
        return;
    const int type = SentExchangeRules::fromRules(m_rules.get()).gridLocatorType;
    // Type 1, for example, takes location.subSquare(); a type outside 0 to 2 gives a null string,
    // which setGrid then receives.
    const QString grid = type == 0   ? location.square()
                         : type == 1 ? location.subSquare()
                         : type == 2 ? location.extendedSquare()
                                     : QString();
    Exchange sent = m_category.sentExchange;
    sent.setGrid(grid);
    QLError error;
    if (!setCategorySentExchange(sent, &error)) {
        qWarning("Unable to store the sent grid: %s", qUtf8Printable(error.recoverySuggestion));
        // Leaving here keeps a failed write from being saved, signalled or announced as a changed
        // grid.
        return;
    }
    saveDocument();
    // Must come before the signal, which carries the template from m_summary.
    updateMorseMessageExchangeTemplate();
    emit sentInfoTemplateChanged(m_summary.sentInfoTemplate);
    StatusLog::shared().informUser(QStringLiteral("Changed sent grid to %1").arg(grid), false);
}

QString Log::partnerPrompt() const
{
    // The returned copy is made while the lock is still held, so a concurrent setPartnerPrompt
    // cannot change the text halfway through.
    QMutexLocker lock(&m_partnerPromptMutex);
    return m_partnerPrompt;
}

void Log::setPartnerPrompt(const QString& call)
{
    QMutexLocker lock(&m_partnerPromptMutex);
    m_partnerPrompt = call;
}

bool Log::setCategoryMode(const QString& mode, QLError* error)
{
    ContestCategory c = m_category;
    c.mode = mode;
    // The store is written from the copy first; m_category changes only after that succeeds, so a
    // failure leaves memory as it was.
    if (!p_commitChange([&](QLError* e) { return m_store.writeCategory(c, e); }, error))
        return false;
    m_category = c;
    p_publish();
    return true;
}
