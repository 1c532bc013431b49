// The log's own message records: repair on opening, lookup by number, edits, the CQ counter and
// the values message texts take from the log (his call, report, serial, QSY frequency, fields).
#include <QRegularExpression>
#include <QSet>

#include "log/Score.h"
#include "log/Log.h"
#include "log/SentExchangeBuilder.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {

UserDefaults& settings()
{
    return UserDefaults::standard();
}

// Removes the obsolete sent-report token from a message text.
bool stripCaretTokens(QString& text)
{
    if (!text.contains(u'^'))
        return false;
    const QString stripped = SentExchangeBuilder::withoutObsoleteReportToken(text);
    const bool changed = stripped != text;
    text = stripped;
    return changed;
}

} // namespace

// Builds the full message list first and makes it the log's own only after any needed rewrite is
// stored. A failed commit returns false with m_messages and its index untouched.
bool Log::p_repairMessages(QLError* error)
{
    const QList<MorseMessage> stored = m_store.loadMessages();
    const QList<MorseMessage> defaults = defaultMessages();
    bool rewrite = false;
    QList<MorseMessage> messages = stored;
    // The first record of each number; a log with 67 records of 67 numbers is used as stored.
    QHash<qint64, MorseMessage> kept;
    for (const MorseMessage& m : stored)
        if (!kept.contains(m.number))
            kept.insert(m.number, m);
    // The count alone is not enough: 67 records with one number held twice would pass it while
    // another number is missing, so each default number is looked up as well.
    bool complete = stored.size() == LogStore::kMessageCount;
    for (const MorseMessage& d : defaults)
        complete = complete && kept.contains(d.number);
    if (!complete) {
        qWarning("Unexpected count for MorseMessage entities: %lld", qint64(stored.size()));
        // Keep what the log holds, create only the missing numbers.
        messages.clear();
        // The result follows the order of the defaults. Later duplicates and numbers without a
        // default are dropped here.
        for (const MorseMessage& d : defaults)
            messages.append(kept.value(d.number, d));
        rewrite = true;
    }
    for (MorseMessage& m : messages) {
        if (stripCaretTokens(m.content)) {
            rewrite = true;
            // The settings may hold their own text for this number, under a key such as
            // "Message5". It is cleaned only when the log's text needed it.
            const QString key = QStringLiteral("Message%1").arg(m.number);
            QString text = settings().string(key);
            if (stripCaretTokens(text))
                settings().setString(key, text);
        }
    }
    if (rewrite) {
        if (!p_commitChange([&](QLError* e) { return m_store.replaceMessages(messages, e); }, error))
            return false;
        // Read back so that memory holds the records as the store now has them.
        messages = m_store.loadMessages();
    }
    m_messages = messages;
    p_indexMessages();
    // Record 0 holds the CQ count as text. Content that is no number counts as 0.
    if (const MorseMessage* counter = messageRecord(0))
        m_score->setCqCount(counter->content.toLongLong());
    return true;
}

// Maps each number to its position in m_messages, the first record winning. It must run again
// whenever that list is replaced or reordered.
void Log::p_indexMessages()
{
    m_messageIndex.clear();
    m_messageIndex.reserve(m_messages.size());
    for (int i = 0; i < m_messages.size(); ++i)
        if (!m_messageIndex.contains(m_messages.at(i).number))
            m_messageIndex.insert(m_messages.at(i).number, i);
}

// The pointer leads into m_messages, so use it before the list changes; null means no such number.
const MorseMessage* Log::messageRecord(qint64 number) const
{
    const auto it = m_messageIndex.constFind(number);
    return it == m_messageIndex.cend() ? nullptr : &m_messages.at(*it);
}

// The name serves only the warning. A part, counted from 0, returns a copy holding just that word;
// a part out of range gives empty content, not nullopt.
std::optional<MorseMessage> Log::p_lookup(const char* name, qint64 number, std::optional<int> part) const
{
    const MorseMessage* m = messageRecord(number);
    if (!m) {
        qWarning("%s message %lld not found", name, number);
        return std::nullopt;
    }
    if (!part)
        return *m;
    // Each single whitespace character separates, so "CQ  TEST" with two spaces gives "CQ", "" and
    // "TEST", and part 1 is empty.
    static const QRegularExpression separator(QStringLiteral("\\s"));
    const QStringList words = m->content.split(separator);
    MorseMessage copy = *m;
    copy.content = *part >= 0 && *part < words.size() ? words.at(*part) : QString();
    return copy;
}

std::optional<MorseMessage> Log::morseMessage(qint64 n, std::optional<int> partIndex) const
{
    return p_lookup("morseMessage", n, partIndex);
}

// Data messages are stored 100 above their own number: 3 is record 103.
std::optional<MorseMessage> Log::dataMessage(qint64 n, std::optional<int> partIndex) const
{
    return p_lookup("dataMessage", n + 100, partIndex);
}

// Voice texts sit 200 above: 3 is record 203.
std::optional<MorseMessage> Log::voiceSynthMessage(qint64 n, std::optional<int> partIndex) const
{
    return p_lookup("voiceSynthMessage", n + 200, partIndex);
}

QString Log::messageLabel(qint64 number) const
{
    const MorseMessage* m = messageRecord(number);
    return m ? m->label : QString();
}

QString Log::messageContent(qint64 number) const
{
    const MorseMessage* m = messageRecord(number);
    return m ? m->content : QString();
}

// Edits a copy, stores it, then updates memory and signals, so a failed write leaves the old text
// in use. The edit must not alter the number, since the index is not rebuilt.
bool Log::p_updateMessage(qint64 number, const std::function<void(MorseMessage&)>& edit)
{
    const auto it = m_messageIndex.constFind(number);
    if (it == m_messageIndex.cend())
        return false;
    MorseMessage changed = m_messages.at(*it);
    edit(changed);
    QLError error;
    if (!p_commitChange([&](QLError* e) { return m_store.updateMessage(changed, e); }, &error)) {
        qWarning("%s", qPrintable(error.description));
        return false;
    }
    m_messages[*it] = changed;
    emit messageChanged(number);
    return true;
}

bool Log::setMessageLabel(qint64 number, const QString& label)
{
    return p_updateMessage(number, [&](MorseMessage& m) { m.label = label; });
}

bool Log::setMessageContent(qint64 number, const QString& content)
{
    return p_updateMessage(number, [&](MorseMessage& m) { m.content = content; });
}

void Log::updateMessagesMenuTitles()
{
    for (qint64 n = 1; n <= 16; ++n)
        emit messageChanged(n);
    emit messagesMenuTitlesChanged();
}

// The score counts up first, even if storing fails. Record 0 keeps the count for the next opening,
// when p_repairMessages reads it.
void Log::bumpCQCount()
{
    const qint64 count = m_score->cqCount() + 1;
    m_score->setCqCount(count);
    setMessageContent(0, QString::number(count));
}

void Log::resetCQCounter()
{
    m_score->setCqCount(0);
    setMessageContent(0, QStringLiteral("0"));
}

