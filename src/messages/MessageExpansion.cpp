// Turning the log's message texts into what is keyed, spoken or sent as data.
#include <QRegularExpression>
#include "contest/RulesServices.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"

#include "log/Log.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"
#include "messages/Morse.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {

UserDefaults& settings()
{
    return UserDefaults::standard();
}

// Bounds how deep messages may include one another; p_expandN() cuts the inclusion when this depth
// is reached.
constexpr int kMaximumNesting = 8;

void statusLine(const QString& text)
{
    StatusLog::shared().informUser(text, false);
}

// Splits at spaces and line ends and drops empty parts, so two spaces in a row do not shift the
// word numbers that "&1" to "&5" refer to.
QStringList templateWords(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[ \\r\\n]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

} // namespace

// ---- sources --------------------------------------------------------------------------------

QString MessagesController::p_recordText(qint64 number, int set) const
{
    return p_record(number, set).text;
}

// Reads a record by its base number and set: 0 is CW, 1 is voice at plus 200, 2 is data at plus
// 100. Message 2 is thus record 2, 202 or 102. Without a log or a record the text stays empty,
// though byRecord is already true.
MessageSource MessagesController::p_record(qint64 number, int set) const
{
    MessageSource s;
    s.byRecord = true;
    Log* l = log();
    if (!l)
        return s;
    const qint64 stored = set == 2 ? number + 100 : set == 1 ? number + 200 : number;
    if (const MorseMessage* m = l->messageRecord(stored)) {
        s.text = m->content;
        s.label = m->label;
    }
    return s;
}

namespace {

// Wraps a text that is put together in code. Unlike p_record() it does not set byRecord, which
// prepareText() checks before looking at the label.
MessageSource built(const QString& text)
{
    MessageSource s;
    s.text = text;
    return s;
}

} // namespace

// Maps an identifier to its CW template with the tokens still in it. Most low numbers are read
// straight from their record; the higher ones reuse those records or combine them with a call.
// Unknown identifiers give an empty source.
MessageSource MessagesController::morseMessageForMessageID(qint64 id) const
{
    if ((id >= -6 && id <= 4) || (id >= 6 && id <= 16))
        return p_record(id, 0);
    switch (id) {
    // The stored text of message 5 is not used here, although a "{5" token inside another message
    // does read it.
    case 5:
        return built(QStringLiteral("*"));
    case 17:
        return built(m_qtcText);
    case 20:
        return built(settings().string(QStringLiteral("SpecialKeyAcknowledgeAndQSYAndLogIt")));
    case 22:
    case 60:
        // Puts the call before the exchange: with "&" stored as message 2 this gives "* &".
        return built(QStringLiteral("* ") + p_recordText(2, 0));
    case 23:
    case 61:
        return p_record(3, 0);
    case 24:
        return built(QStringLiteral("* ") + p_recordText(3, 0));
    case 26:
        return p_record(9, 0);
    case 28:
        return built(QStringLiteral("#"));
    case 50:
    case 63:
        return p_record(2, 0);
    case 52:
    case 53:
        return p_record(1, 0);
    case 62:
        return p_record(4, 0);
    case 64:
        return built(QStringLiteral("&"));
    default:
        break;
    }
    // Sends a single word of message 2, with index id - 64: for "A B C", 65 gives "B" and 66 gives
    // "C". Index 0 is out of reach, and a word past the end gives an empty text.
    if (id >= 65 && id <= 69) {
        MessageSource s = p_record(2, 0);
        const QStringList words = s.text.split(QRegularExpression(QStringLiteral("\\s")));
        s.text = id - 64 < words.size() ? words.at(id - 64) : QString();
        return s;
    }
    return {};
}

// The speech counterpart of morseMessageForMessageID(). Here message 5 comes from its record, and
// the combined messages begin with that record instead of a bare "*", so a reworded voice text is
// respected.
MessageSource MessagesController::voiceSynthMessageForMessageID(qint64 id) const
{
    if (id >= -6 && id <= 16 && id != 0)
        return p_record(id, 1);
    switch (id) {
    case 17:
        return built(m_qtcText);
    case 20:
        return built(settings().string(QStringLiteral("SpecialKeyVoiceAcknowledgeAndQSYAndLogIt")));
    case 22:
    case 60:
        return built(p_recordText(5, 1) + u' ' + p_recordText(2, 1));
    case 23:
    case 61:
        return p_record(3, 1);
    case 24:
        return built(p_recordText(5, 1) + u' ' + p_recordText(3, 1));
    case 26:
        return p_record(9, 1);
    case 28:
        return built(QStringLiteral("#"));
    case 50:
    case 63:
    case 64:
        return p_record(2, 1);
    case 52:
    case 53:
        return p_record(1, 1);
    case 62:
        return p_record(4, 1);
    default:
        break;
    }
    if (id >= 65 && id <= 69) {
        MessageSource s = p_record(2, 1);
        const QStringList words = s.text.split(QRegularExpression(QStringLiteral("\\s")));
        s.text = id - 64 < words.size() ? words.at(id - 64) : QString();
        return s;
    }
    return {};
}

// The data counterpart of the two lookups above, reading mostly from the set at plus 100.
MessageSource MessagesController::dataMessageForMessageID(qint64 id) const
{
    if ((id >= -6 && id <= 4) || (id >= 6 && id <= 16))
        return p_record(id, 2);
    switch (id) {
    case 5:
        // The carriage return moves to the start of the line before the call, and the space keeps
        // it apart from what follows.
        return built(QStringLiteral("\r* "));
    case 22:
    case 60:
        return built(QStringLiteral("\r* ") + p_recordText(2, 2));
    case 23:
    case 61:
        return p_record(3, 2);
    case 24:
        return built(QStringLiteral("\r* ") + p_recordText(3, 2));
    case 26:
        return p_record(9, 2);
    case 28:
        return built(QStringLiteral("# "));
    case 50:
        return p_record(2, 2);
    case 52:
    case 53:
        return p_record(1, 2);
    case 62:
        return p_record(4, 0);
    case 63:
        return p_record(2, 0);
    default:
        break;
    }
    if (id >= 65 && id <= 69) {
        MessageSource s = p_record(2, 2);
        const QStringList words = s.text.split(QRegularExpression(QStringLiteral("\\s")));
        s.text = id - 64 < words.size() ? words.at(id - 64) : QString();
        return s;
    }
    return {}; // 17, 20, 51, 64 and unknown identifiers: nothing to send
}

// Returns the stored text with its tokens unexpanded. Modes 2 and 3 share the data set, mode 1 is
// voice and other modes are CW.
QString MessagesController::messageForID(qint64 id) const
{
    const int mode = currentMode(id);
    const int set = (mode == 2 || mode == 3) ? 2 : mode == 1 ? 1 : 0;
    return p_recordText(id, set);
}

// ---- preparation ----------------------------------------------------------------------------

QString MessagesController::getCwMessage(qint64& id)
{
    return prepareText(id, 0);
}

// Fetches the template for the mode and expands its tokens step by step. For CW and speech "#"
// stays in the text, to be filled by expandSentSerialToken() from the queue item; data messages
// get their number here. "*" is left in place in all modes. The identifier is passed by reference
// and may come back changed, so the caller must use the new value afterwards.
QString MessagesController::prepareText(qint64& id, int mode)
{
    const bool data = mode == 2 || mode == 3;
    const MessageSource source = data        ? dataMessageForMessageID(id)
                                 : mode == 1 ? voiceSynthMessageForMessageID(id)
                                             : morseMessageForMessageID(id);
    // Kept because id may change in the next step, while later checks need the identifier that was
    // asked for.
    const qint64 original = id;
    // A record with "QRG" in its label, in upper or lower case, counts as a request to change
    // frequency. Data messages and built texts are exempt.
    if (!data && source.byRecord && source.label.toUpper().contains(QStringLiteral("QRG")))
        id = MessageIds::QsyRequest;
    QString t = source.text;
    if (t.isEmpty())
        return t;
    // QTC text bypasses the other expansions, so characters such as "&" or "#" in it go out as
    // they are. Speech still has its "~" replaced.
    if (original == MessageIds::QtcText)
        return mode == 1 ? expandSentCallToken(t) : t;
    // Included messages come first, because the text they bring in holds tokens of its own for the
    // steps below.
    t = expandMessageNToken(t, mode);
    if (data) {
        t = expandSentExchangeToken(t);
        t = expandSentCallToken(t);
        if (t.contains(u'#')) {
            OperatingPosition* p = position();
            Log* l = p ? &p->log() : nullptr;
            // Without a position the number is 1. It is padded to three digits, so 7 is sent as
            // 007 while 1234 stays as it is.
            qint64 serial = l ? p->serialNumberToSend().toLongLong() : 1;
            if (original == MessageIds::Unstack)
                serial += 1;
            t.replace(u'#', QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0')));
        }
        t = expandReceivedNameToken(t);
        // In data messages "}" is a line break; the CW and speech path removes it instead.
        t.replace(u'}', QStringLiteral("\r\n"));
        return expandQSYFrequencyToken(t);
    }
    // CW takes the report by the identifier asked for, speech by the one that is sent.
    if (MessageIds::insertsSentReport(mode == 1 ? id : original))
        t = possiblyInsertSentReport(t, mode == 1);
    // Runs after the report, which is placed by looking for "&", and before the call and name
    // steps, so that "~" or "+" within the exchange template is replaced too.
    t = expandSentExchangeToken(t);
    t.remove(u'}');
    t = expandSentCallToken(t);
    t = expandReceivedNameToken(t);
    return expandQSYFrequencyToken(t);
}

QString MessagesController::expandMessageNToken(const QString& text, int mode)
{
    // Starts empty for each message, as the set only tracks inclusions within one expansion.
    QSet<qint64> active;
    return p_expandN(text, mode, active, 0);
}

// Copies the text and replaces each "{N" by the expanded record N of the same set. Up to two
// digits are read: "{12" is message 12, while "{1 2" is message 1 followed by " 2". A token that
// cannot be resolved leaves "|" in the text. The set holds the messages being expanded on the
// current path, and depth is their nesting level.
QString MessagesController::p_expandN(const QString& text, int mode, QSet<qint64>& active, int depth)
{
    if (!text.contains(u'{'))
        return text;
    const int set = (mode == 2 || mode == 3) ? 2 : mode == 1 ? 1 : 0;
    QString out;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'{') {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            statusLine(QStringLiteral("Expecting 1 or 2 digits after message N token"));
            out.append(u'|');
            ++i;
            continue;
        }
        QString numberText;
        const QChar next = text.at(i + 1);
        if (!next.isDigit()) {
            statusLine(QStringLiteral("First character after message N token isn't a digit"));
            if (i + 2 >= text.size() || !text.at(i + 2).isDigit()) {
                statusLine(QStringLiteral("Expecting 1 or 2 digits after message N token"));
                out.append(u'|');
                ++i;
                continue;
            }
            numberText = QString(next); // read as 0
        } else if (i + 2 < text.size() && text.at(i + 2).isDigit()) {
            numberText = text.mid(i + 1, 2);
        } else {
            numberText = QString(next);
        }
        i += 1 + int(numberText.size());
        const qint64 n = numberText.toLongLong(); // a non-digit reads as 0
        // Number 0 names no record: it inserts the info of the sent exchange, provided the contest
        // has field 2 among its sent fields.
        if (n == 0) {
            Log* l = log();
            const bool hasInfo =
                l && l->contestRules() && l->contestRules()->activeSentExchangeFieldTags().contains(2);
            out.append(hasInfo ? l->category().sentExchange.info() : QStringLiteral("|"));
            continue;
        }
        Log* l = log();
        const qint64 stored = set == 2 ? n + 100 : set == 1 ? n + 200 : n;
        const MorseMessage* record = l ? l->messageRecord(stored) : nullptr;
        if (!record) {
            out.append(u'|');
            continue;
        }
        // Stops loops. If message 1 is "{2" and message 2 is "{1", sending message 1 expands 2,
        // then 1, and then finds 2 still active and writes "|".
        if (active.contains(n) || depth >= kMaximumNesting) {
            statusLine(QStringLiteral("Message %1 includes itself; the inclusion was cut").arg(n));
            out.append(u'|');
            continue;
        }
        active.insert(n);
        out.append(p_expandN(record->content, mode, active, depth + 1));
        // Taken out again after the inclusion, so the same message may appear twice side by side,
        // as in "{3 {3"; only nesting within itself is cut.
        active.remove(n);
    }
    return out;
}

// Puts the signal report before the first "&" that stands for the whole exchange. The text comes
// back unchanged if it has no such "&" or if field 10 is not among the contest's sent fields.
QString MessagesController::possiblyInsertSentReport(const QString& text, bool forSpeech) const
{
    int at = -1;
    for (int i = 0; i < text.size(); ++i) {
        // An "&" with a digit after it is passed over, since "&1" to "&5" pick out single words of
        // the exchange.
        if (text.at(i) == u'&' && !(i + 1 < text.size() && text.at(i + 1).isDigit())) {
            at = i;
            break;
        }
    }
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    if (at < 0 || !l || !l->contestRules() || !l->contestRules()->activeSentExchangeFieldTags().contains(10))
        return text;
    QString report = p->reportToSend();
    if (report.isEmpty())
        report = QStringLiteral("599");
    QString out = text;
    if (!forSpeech) {
        // CW shortens 9 to N, so with the report 599 the text "&" becomes "5NN &".
        report.replace(u'9', u'N');
        out.insert(at, report + u' ');
    } else if (text.contains(QStringLiteral("[&]"))) {
        // An exchange already in brackets takes the report inside them, "[&]" becoming "[599 &]";
        // a bare "&" becomes "[599] &" in the branch below.
        out.insert(at, report + u' ');
    } else {
        out.insert(at, u'[' + report + QStringLiteral("] "));
    }
    return out;
}

namespace {
// Lets the contest rules expand exchange text through the message engine. The shared controller is
// looked up at each call, so it has to exist by then, not when this object is installed.
class SentExchangeForRules : public SentExchangeTextSource {
public:
    QString expandSentExchangeToken(const QString& text) const override
    {
        return MessagesController::sharedMessagesController()->expandSentExchangeToken(text);
    }
};
} // namespace

void MessagesController::installAsRulesSentExchangeText()
{
    RulesServices::setSentExchangeText(std::make_shared<SentExchangeForRules>());
}

// Replaces "&" by the whole sent exchange and "&1" to "&5" by one word of it. With "599 14" as the
// template, "&2" gives "14" and "&3" gives nothing, while "&6" gives the whole template followed
// by "6".
QString MessagesController::expandSentExchangeToken(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    Log* l = log();
    const QString tmpl = l ? l->summary().sentInfoTemplate : QString();
    const QStringList words = templateWords(tmpl);
    if (tmpl.contains(u'&'))
        statusLine(
            QStringLiteral("The sent exchange \"%1\" holds \"&\"; it is sent once, as it is").arg(tmpl));
    // One pass: what is inserted is not searched again.
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&') {
            out.append(text.at(i));
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'5') {
            const int k = text.at(i + 1).digitValue();
            out.append(k <= words.size() ? words.at(k - 1) : QString());
            ++i;
        } else {
            out.append(tmpl);
        }
    }
    return out;
}

// Without a log the "~" is removed, so the bare token is not sent.
QString MessagesController::expandSentCallToken(const QString& text) const
{
    if (!text.contains(u'~'))
        return text;
    Log* l = log();
    QString out = text;
    return out.replace(u'~', l ? l->category().sentExchange.call() : QString());
}

QString MessagesController::expandReceivedNameToken(const QString& text) const
{
    if (!text.contains(u'+'))
        return text;
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    QString name = l ? p->qsoFieldValue(6, false) : QString();
    QString out = text;
    return out.replace(u'+', name);
}

// Does more than replace text: once "!" is found it also posts a notification with the call, the
// radio and the frequency. Each expansion of such a text notifies again, so it should not be
// called just to preview a message.
QString MessagesController::expandQSYFrequencyToken(const QString& text) const
{
    if (!text.contains(u'!'))
        return text;
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    const QString khz = l ? p->qsyFrequency() : QString();
    QString out = text;
    out.replace(u'!', khz);
    QsoEntryController* line = l ? p->entryControllerWithTransmitFocus() : nullptr;
    NotificationCenter::defaultCenter().post(
        QStringLiteral("WillSendPleaseQSYMessage"), nullptr,
        QVariantMap{{QStringLiteral("Call"), line ? line->hisCall() : QString()},
                    {QStringLiteral("Radio"), line && line->wellName() == u"RunWell" ? 0 : 1},
                    {QStringLiteral("FrequencyInkHz"), khz.toLongLong()}});
    return out;
}

// Pads a number of one or two digits to three characters: "7" becomes "TT7", or "007" when cut
// zeros are switched off or ignored. Longer numbers stay unchanged, and an empty one gives a plain
// "1".
QString MessagesController::cutifySerial(const QString& serial, bool ignoreCut) const
{
    if (serial.isEmpty())
        return QStringLiteral("1");
    if (!settings().boolean(QStringLiteral("SendSerialLeadingZeros")) || serial.size() > 2)
        return serial;
    const QChar pad =
        settings().boolean(QStringLiteral("CutifySerialLeadingZeros")) && !ignoreCut ? u'T' : u'0';
    return QString(3 - serial.size(), pad) + serial;
}

// Fills "#" with the serial number valid at the time of the call, not the one from when the text
// was prepared. A null item gives an empty string.
QString MessagesController::expandSentSerialToken(const MessageQueueItemPtr& item) const
{
    if (!item || !item->message.contains(u'#'))
        return item ? item->message : QString();
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    QString serial = l ? p->serialNumberToSend() : QString();
    if (item->messageID == MessageIds::Unstack)
        serial = QString::number(serial.toLongLong() + 1);
    QString out = item->message;
    // Voice items, with mode 1, ask for real zeros, because a "T" only stands for zero in CW.
    return out.replace(u'#', cutifySerial(serial, item->qsoMode == 1));
}

QString MessagesController::expandedExchangeMessage(bool forSpeech)
{
    QString t = p_recordText(2, 0);
    t = possiblyInsertSentReport(t, forSpeech);
    t = expandSentExchangeToken(t);
    if (t.contains(u'#')) {
        OperatingPosition* p = position();
        Log* l = p ? &p->log() : nullptr;
        // The message being sent decides between cut and real zeros; with none in progress cut
        // zeros are allowed.
        const bool voice = m_current && m_current->qsoMode == 1;
        t.replace(u'#', cutifySerial(l ? p->serialNumberToSend() : QString(), voice));
    }
    return t;
}

// Asks again with a question mark while the call is short. With a threshold of 3, "K1A" gives "*?"
// and "K1AB" gives "*"; with no call at all only "?" is left.
QString MessagesController::defineCallAgainMessage() const
{
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    const QString call = l ? p->hisCall() : QString();
    const qint64 threshold =
        settings().integer(p_config() == 0 ? QStringLiteral("CallAgain2RAddQMarkThreshold")
                                           : QStringLiteral("CallAgain1RAddQMarkThreshold"));
    if (call.isEmpty())
        return QStringLiteral("?");
    if (call.size() <= threshold)
        return QStringLiteral("*?");
    return QStringLiteral("*");
}

// A fixed delay of 1 or more takes precedence. Otherwise the delay is derived from the time the
// current exchange would take in CW.
double MessagesController::callAgainDelay()
{
    const qint64 fixed = settings().integer(QStringLiteral("CallAgainFixedDelay"));
    if (fixed >= 1)
        return double(fixed);
    const double fill = cwMessageDuration(expandedExchangeMessage(false));
    qInfo("Duration to fill %.2f", fill);
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    const qint64 threshold =
        settings().integer(p_config() == 0 ? QStringLiteral("CallAgain2RAddQMarkThreshold")
                                           : QStringLiteral("CallAgain1RAddQMarkThreshold"));
    const double q = l && p->hisCall().size() < threshold ? cwMessageDuration(QStringLiteral("?")) : 0;
    qInfo("His call duration %.2f", q);
    // Held at zero, since an empty exchange has no duration and the subtraction could go negative.
    return qMax(0.0, fill - q);
}

// The speed is read from the settings at each call, so an estimate follows a change of that
// setting.
double MessagesController::cwMessageDuration(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    return Morse::durationForText(text, int(settings().integer(QStringLiteral("WKRadio1Speed"))));
}
