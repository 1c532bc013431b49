#include "messages/VoicePhonetics.h"

#include <QRegularExpression>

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
    static const QRegularExpression suffixPattern(QStringLiteral("(\\/P$|\\/M$|\\/MM$)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString body = text;
    QString suffix;
    const QRegularExpressionMatch m = suffixPattern.match(body);
    if (m.hasMatch()) {
        suffix = m.captured(1);
        body.chop(suffix.size());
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

QString substitutePhonetics(const QString& text)
{
    static const QRegularExpression single(QStringLiteral("^[^A-Za-z0-9\\/\\[]*\\[([0-9])\\][^A-Za-z0-9\\/\\]]*$"));
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]*)\\]"));
    const QRegularExpressionMatch one = single.match(text);
    if (one.hasMatch())
        return phoneticPreferenceForSingleNumber(one.captured(1).at(0).toLatin1());
    QString out = text;
    // A word holding brackets of its own would be found again: each pass replaces one part and
    // the search goes on after the words it put in, so user words cannot make it loop.
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = bracketed.match(out, from);
        if (!m.hasMatch())
            break;
        const QString words = phoneticizeString(m.captured(1));
        out.replace(m.capturedStart(0), m.capturedLength(0), words);
        from = m.capturedStart(0) + words.size();
    }
    return out;
}

} // namespace VoicePhonetics
