// The log's sent exchange: built for a new log, its message template, the copies the entry
// lines send, the sent grid from the station's position and the prompt of what will be sent.
#include <QMutexLocker>

#include "log/Log.h"
#include "log/SentExchangeBuilder.h"
#include "model/QLLocation.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

void Log::p_configureSentExchange()
{
    const SentExchangeRules rules = SentExchangeRules::fromRules(m_rules.get(), true);
    const LogExchange sent = SentExchangeBuilder::build(rules, SentExchangeSettings::fromDefaults(),
                                                        Clock::shared().now().toUTC().date());
    QLError error;
    if (!setCategorySentExchange(sent, &error))
        qWarning("Unable to store the sent exchange: %s", qUtf8Printable(error.recoverySuggestion));
    updateMorseMessageExchangeTemplate();
    updateSentExchanges();
}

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

void Log::updateSentExchanges()
{
    for (QsoEntryController* line : {m_run, m_pounce}) {
        if (!line)
            continue;
        // A serial the line has reserved stays with it, so it can still be given back.
        const QString reserved = line->qso().sentExchange.serial;
        line->qso().sentExchange = m_category.sentExchange;
        line->qso().sentExchange.serial = reserved;
        line->qso().sentExchange.report = QsoEntryController::defaultReportForQsoModeName(line->qso().mode);
        emit line->displayChanged();
    }
    setSentExchangePromptString();
}

void Log::updateSentGrid(const QLLocation& location)
{
    if (!m_rules || !m_rules->activeSentExchangeFieldTags().contains(12))
        return;
    const int type = SentExchangeRules::fromRules(m_rules.get()).gridLocatorType;
    const QString grid = type == 0   ? location.square()
                         : type == 1 ? location.subSquare()
                         : type == 2 ? location.extendedSquare()
                                     : QString();
    LogExchange sent = m_category.sentExchange;
    sent.grid = grid;
    QLError error;
    if (!setCategorySentExchange(sent, &error)) {
        qWarning("Unable to store the sent grid: %s", qUtf8Printable(error.recoverySuggestion));
        return;
    }
    saveDocument();
    updateMorseMessageExchangeTemplate();
    updateSentExchanges();
    StatusLog::shared().informUser(QStringLiteral("Changed sent grid to %1").arg(grid), false);
}

void Log::setSentExchangePromptString()
{
    const SentExchangeRules rules = SentExchangeRules::fromRules(m_rules.get());
    SentExchangePromptInput in;
    in.practiceEnabled = m_env.practiceEnabled && m_env.practiceEnabled();
    const UserDefaults& d = UserDefaults::standard();
    const qint64 focus =
        d.integer(QStringLiteral("RadioConfiguration")) == 0 ? m_keyboardFocus : m_transmitFocus;
    if (QsoEntryController* line = focus == 0 ? m_run : m_pounce)
        in.lineSentSerial = line->qso().sentExchange.serial;
    in.nextSerialNumber = m_summary.nextSerialNumber;
    in.leadingZeros = d.boolean(QStringLiteral("SendSerialLeadingZeros"));
    in.serialPrecision = int(d.integer(QStringLiteral("SerialNumberPrecision")));
    const QString prompt = SentExchangeBuilder::prompt(rules, m_category.sentExchange, in);
    if (prompt == m_sentExchangePrompt)
        return;
    m_sentExchangePrompt = prompt;
    emit sentExchangePromptStringChanged(prompt);
}

QString Log::partnerPrompt() const
{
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
    if (!p_commitChange([&](QLError* e) { return m_store.writeCategory(c, e); }, error))
        return false;
    m_category = c;
    p_publish();
    return true;
}
