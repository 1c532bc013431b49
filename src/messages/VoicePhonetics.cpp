#include "messages/VoicePhonetics.h"


#include "platform/UserDefaults.h"

namespace VoicePhonetics {

namespace {

const char* const kLetters[26] = {"Alfa",   "Bravo",   "Charlie", "Delta",  "Echo",   "Foxtrot", "Golf",
                                  "Hotel",  "India",   "Juliett", "Kilo",   "Lima",   "Mike",    "November",
                                  "Oscar",  "Papa",    "Quebec",  "Romeo",  "Sierra", "Tango",   "Uniform",
                                  "Victor", "Whiskey", "X-ray",   "Yankee", "Zulu"};
const char* const kDigits[10] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};

struct Suffix {
    const char* text;
    const char* word;
};
// The portable endings, exactly as written.
constexpr Suffix kSuffixes[] = {{"/P", "Portable"}, {"/M", "Mobile"}, {"/MM", "Maritime Mobile"}};

QString userWord(const QString& name)
{
    return UserDefaults::standard().string(QStringLiteral("VoiceKeyerPhoneticFor") + name);
}

bool appliesOnlyAlone(char digit)
{
    return UserDefaults::standard().boolean(QStringLiteral("VoiceKeyerPhoneticAppliedForOnly") + QChar(digit));
}

} // namespace

const QHash<QString, QString>& natoPhonetics()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (int i = 0; i < 26; ++i)
            t.insert(QString(QChar('A' + i)), QString::fromLatin1(kLetters[i]));
        for (int i = 0; i < 10; ++i)
            t.insert(QString(QChar('0' + i)), QString::fromLatin1(kDigits[i]));
        t.insert(QStringLiteral("/"), QStringLiteral("Stroke"));
        return t;
    }();
    return table;
}

QString phoneticPreferenceForCharacter(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return userWord(QString(QChar(c).toUpper()));
    if (c >= '0' && c <= '9')
        return appliesOnlyAlone(c) ? natoPhonetics().value(QString(QChar(c))) : userWord(QString(QChar(c)));
    if (c == '/')
        return userWord(QStringLiteral("Stroke")); // the symbol table's name for "/"
    return {};
}

QString phoneticPreferenceForSingleNumber(char digit)
{
    if (appliesOnlyAlone(digit))
        return userWord(QString(QChar(digit)));
    return natoPhonetics().value(QString(QChar(digit)));
}

QString phoneticizeString(const QString& text)
{
    // A "/P", "/M" or "/MM" ending (any case) is cut off; only the upper-case forms have words.
    QString body = text;
    QString suffix;
    for (const char* ending : {"/MM", "/M", "/P"}) {
        if (body.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            suffix = body.right(qsizetype(qstrlen(ending)));
            body.chop(suffix.size());
            break;
        }
    }
    QString out;
    bool lastHadWord = false;
    const QByteArray bytes = body.toUtf8();
    QByteArray pending; // bytes copied as they are (characters outside ASCII stay whole)
    auto flush = [&] {
        if (!pending.isEmpty()) {
            out += QString::fromUtf8(pending);
            pending.clear();
        }
    };
    for (char c : bytes) {
        const QString word = phoneticPreferenceForCharacter(c);
        if (!word.isEmpty()) {
            flush();
            if (lastHadWord)
                out += u' ';
            out += word;
            lastHadWord = true;
            continue;
        }
        lastHadWord = false;
        if (c != '[' && c != ']')
            pending.append(c);
    }
    flush();
    for (const Suffix& s : kSuffixes) {
        if (suffix == QLatin1String(s.text)) {
            out += u' ';
            out += QLatin1String(s.word);
            break;
        }
    }
    return out;
}

namespace {

bool isSpeakable(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '/';
}

// The digit of a text that is one bracketed digit with nothing speakable and no other bracket
// around it, or 0.
char singleBracketedDigit(const QString& text)
{
    const qsizetype open = text.indexOf(u'[');
    if (open < 0 || open + 2 >= text.size() || text.at(open + 2) != u']')
        return 0;
    const QChar digit = text.at(open + 1);
    if (digit < u'0' || digit > u'9')
        return 0;
    for (qsizetype i = 0; i < open; ++i)
        if (isSpeakable(text.at(i)))
            return 0;
    for (qsizetype i = open + 3; i < text.size(); ++i)
        if (isSpeakable(text.at(i)) || text.at(i) == u']')
            return 0;
    return char(digit.unicode());
}

} // namespace

QString substitutePhonetics(const QString& text)
{
    if (const char digit = singleBracketedDigit(text))
        return phoneticPreferenceForSingleNumber(digit);
    QString out = text;
    // Each bracketed part ("[", anything but "]", "]") in turn, brackets included, becomes its
    // words. The search goes on after the words put in, so a user's word holding brackets is
    // left as written rather than expanded again without end.
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = out.indexOf(u'[', from);
        if (open < 0)
            break;
        const qsizetype close = out.indexOf(u']', open + 1);
        if (close < 0)
            break;
        const QString words = phoneticizeString(out.mid(open + 1, close - open - 1));
        out.replace(open, close - open + 1, words);
        from = open + words.size();
    }
    return out;
}

} // namespace VoicePhonetics
