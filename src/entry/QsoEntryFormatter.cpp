/*
 * Decides what a keystroke or paste makes of a field's text, and which formatter serves which
 * field tag. filter() runs a fixed path: period remapping, an optional hand-over to the Morse
 * keyer, case folding, cut-number conversion, then a check of the characters through takes(). It
 * answers with the new text, or with the original one when the change is refused or was keyed. The
 * subclasses change single steps of that path. Where a set has no blank, space is refused and can
 * reach the delegate as a move to the next field.
 */
#include "entry/QsoEntryFormatter.h"

#include "entry/EntryServices.h"
#include "platform/UserDefaults.h"

#include <QSet>

// ASCII characters are bits in two 64-bit words: "A" is 65, so bit 1 of word 1. Others, such as
// "°" (176), go to a list that contains() searches one by one.
EntryCharacterSet::EntryCharacterSet(const QString& characters)
{
    for (QChar c : characters) {
        const char16_t u = c.unicode();
        if (u < 128)
            m_ascii[u / 64] |= quint64(1) << (u % 64);
        else
            m_other.push_back(u);
        m_empty = false;
    }
}

bool EntryCharacterSet::contains(QChar c) const
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (m_ascii[u / 64] >> (u % 64)) & 1;
    for (char16_t o : m_other)
        if (o == u)
            return true;
    return false;
}

namespace {
const QString kDigits = QStringLiteral("0123456789");
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

const EntryCharacterSet& callSet()
{
    static const EntryCharacterSet s(kDigits + kLetters + QStringLiteral("&*,./?°"));
    return s;
}
const EntryCharacterSet& digitSet()
{
    static const EntryCharacterSet s(kDigits);
    return s;
}
const EntryCharacterSet& infoSet()
{
    static const EntryCharacterSet s(kDigits + kLetters + QStringLiteral("/-"));
    return s;
}

const QStringList& specialKeyNames()
{
    static const QStringList names = {
        QStringLiteral("SpecialKeyStopSending"),        QStringLiteral("SpecialKeyHisCallAndExchange"),
        QStringLiteral("SpecialKeyCq"),                 QStringLiteral("SpecialKeyExchange"),
        QStringLiteral("SpecialKeyExchangeAndLogIt"),   QStringLiteral("SpecialKeySpotTone"),
        QStringLiteral("SpecialKeyHisCallAndAcknowledgeAndLogit"), QStringLiteral("SpecialKeyActivities"),
        QStringLiteral("SpecialKeyMagicMessage"),       QStringLiteral("SpecialKeyBeginQSO"),
        QStringLiteral("SpecialKeyEndQSO"),             QStringLiteral("SpecialKeyMyCall"),
        QStringLiteral("SpecialKeyAcknowledgeAndLogIt"), QStringLiteral("SpecialKeyShortAcknowledgeAndLogIt"),
        QStringLiteral("SpecialKeyCorrectLastQSO")};
    return names;
}
} // namespace

QString QsoEntryFormatter::specialCharacters()
{
    UserDefaults& d = UserDefaults::standard();
    if (d.boolean(QStringLiteral("IgnoreSpecialKeysInKeyboardMode")))
        return {};
    QString out;
    for (const QString& key : specialKeyNames())
        out += d.string(key);
    return out;
}

bool QsoEntryFormatter::isSpecialCharacter(QChar c)
{
    // Punctuation and symbols qualify apart from these, which fields such as call, info and name
    // take as text. A character added to such a set belongs here too, since a field that accepts
    // it does not report it as a key.
    static const QString excluded = QStringLiteral("&*,./?°-_");
    return (c.isPunct() || c.isSymbol()) && !excluded.contains(c);
}

// Matches capitals only, so it must run after case folding: "ENN" becomes "599" and "T5" becomes
// "05", while "enn" stays as it is. The length does not change, which keeps the cursor position
// valid.
QString QsoEntryFormatter::decutify(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 'A': c = u'1'; break;
        case 'E': c = u'5'; break;
        case 'N': c = u'9'; break;
        case 'T':
        case 'O': c = u'0'; break;
        default: break;
        }
    }
    return out;
}

// A digit counts as part of a word, so "JOHN 2ND" becomes "John 2nd". Other signs start a new one:
// "o'neil" becomes "O'Neil".
QString QsoEntryFormatter::capitalizeWords(const QString& text)
{
    QString out = text;
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            c = wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

QsoEntryFormatter::Case QsoEntryFormatter::caseFolding() const
{
    if (!isBaseClass())
        return Case::Upper;
    if (acceptLowercase)
        return Case::Keep;
    return capitalize ? Case::Capitalize : Case::Upper;
}

bool QsoEntryFormatter::takes(QChar c, int i) const
{
    (void)i;
    return acceptableCharacterSet.contains(c);
}

bool QsoEntryFormatter::p_sendMorseCharacterImmediately(const QString& proposed, int proposedCursor) const
{
    EntryServices& services = EntryServices::shared();
    if (!services.keyboardModeKeyer())
        return false;
    if (proposedCursor <= 0 || proposedCursor > proposed.size())
        return false;
    const QChar c = proposed.at(proposedCursor - 1).toUpper();
    // A special key is not keyed: returning false lets filter() go on, so that a field refusing
    // the character can pass it to the delegate as a command.
    if (specialCharacters().contains(c))
        return false;
    services.keyer->sendCharacter(c);
    return true;
}

EntryFilterResult QsoEntryFormatter::filter(const QString& proposed, int proposedCursor, const QString& original,
                                            int originalCursor) const
{
    EntryFilterResult r;
    QString text = proposed;
    // Done before the Morse step, so the keyer also gets "?" for a remapped period.
    if (remapsPeriod())
        text.replace(u'.', u'?');
    if (sendsMorse() && p_sendMorseCharacterImmediately(text, proposedCursor)) {
        // The character went to the keyer and must not appear in the field, so the old text is put
        // back. No description is set, as nothing is left to handle.
        r.text = original;
        r.cursor = original.isEmpty() ? 0 : originalCursor;
        r.accepted = false;
        return r;
    }
    switch (caseFolding()) {
    case Case::Upper:
        // One character for one: a letter whose capital is two letters (ß) stays itself and is
        // refused below, never turned into text the operator did not type.
        for (QChar& c : text)
            c = c.toUpper();
        break;
    case Case::Capitalize: text = capitalizeWords(text); break;
    case Case::Keep: break;
    }
    text = convertCutNumbers(text);
    // The whole text is checked, not just the typed character, because an insertion moves later
    // characters to positions with other rules. One bad character refuses the whole change, and
    // the first is reported.
    for (int i = 0; i < text.size(); ++i) {
        if (!takes(text.at(i), i)) {
            r.text = original;
            r.cursor = originalCursor;
            r.accepted = false;
            r.description = QString(text.at(i));
            return r;
        }
    }
    r.text = text;
    r.cursor = qBound(0, proposedCursor, int(text.size()));
    // An overlong text is cut, not refused: with a limit of 4, "ABCDE" becomes "ABCD" with the
    // cursor at 4. A limit of 0 means none.
    if (isBaseClass() && maximumStringLength > 0 && r.text.size() > maximumStringLength) {
        r.text.truncate(maximumStringLength);
        r.cursor = maximumStringLength;
    }
    return r;
}

bool CallEntryFormatter::remapsPeriod() const
{
    return UserDefaults::standard().boolean(QStringLiteral("RemapPeriodToQuestionMark"));
}

bool CallEntryFormatter::takes(QChar c, int) const { return callSet().contains(c); }

bool CallFormatter::takes(QChar c, int) const
{
    static const EntryCharacterSet s(kDigits + kLetters + QStringLiteral("/"));
    return s.contains(c);
}

bool ZoneEntryFormatter::takes(QChar c, int) const { return digitSet().contains(c); }

QString InfoEntryFormatter::convertCutNumbers(const QString& t) const
{
    // An unset callback means no conversion. The step has to be optional because info codes can
    // contain these letters: "ONT" would turn into "090".
    return (useCutNumbers && useCutNumbers()) ? decutify(t) : t;
}

bool InfoEntryFormatter::takes(QChar c, int) const { return infoSet().contains(c); }

bool SerialNumberEntryFormatter::takes(QChar c, int) const { return digitSet().contains(c); }

bool PrecedenceEntryFormatter::takes(QChar c, int) const
{
    static const EntryCharacterSet s(QStringLiteral("ABMSQU"));
    return s.contains(c);
}

QString CheckEntryFormatter::convertCutNumbers(const QString& t) const
{
    return (checkIsNumeric && checkIsNumeric()) ? decutify(t) : t;
}

bool CheckEntryFormatter::takes(QChar c, int) const
{
    static const EntryCharacterSet numeric(kDigits + QStringLiteral("AENOT"));
    static const EntryCharacterSet other(kDigits + QStringLiteral("ABCDEFHIMO"));
    // The same callback governs convertCutNumbers, so with a numeric check "7T" has become "70"
    // before it is tested here; otherwise the letters arrive unconverted.
    return ((checkIsNumeric && checkIsNumeric()) ? numeric : other).contains(c);
}

bool NameEntryFormatter::takes(QChar c, int) const
{
    static const EntryCharacterSet s(kLetters + kLetters.toLower() + QStringLiteral("_"));
    return s.contains(c);
}

QString PowerEntryFormatter::convertCutNumbers(const QString& t) const
{
    // The conversion turns "QRO" into "QR0", which is then put back, while "1TT" becomes "100".
    // Only the first "QR0" is restored.
    QString out = decutify(t);
    const qsizetype at = out.indexOf(QStringLiteral("QR0"));
    if (at >= 0)
        out.replace(at, 3, QStringLiteral("QRO"));
    return out;
}

bool PowerEntryFormatter::takes(QChar c, int) const
{
    static const EntryCharacterSet s(kDigits + QStringLiteral("AKNTWQROP-"));
    return s.contains(c);
}

bool ClubStatusEntryFormatter::takes(QChar c, int i) const
{
    static const EntryCharacterSet first(QStringLiteral("CHN"));
    static const EntryCharacterSet second(QStringLiteral("MQC"));
    if (i == 0)
        return first.contains(c);
    if (i == 1)
        return second.contains(c);
    // Refusing a third character is what limits this field to two: "HQ" passes, "HQC" does not.
    return false;
}

bool ClubNameEntryFormatter::takes(QChar c, int) const
{
    static const EntryCharacterSet s(kLetters + QStringLiteral("-"));
    return s.contains(c);
}

// T is not converted here, and takes() allows no 0 in a report: "ENN" gives "599", while "ETT" is
// refused at the first T.
QString ReportEntryFormatter::convertCutNumbers(const QString& t) const
{
    QString out = t;
    for (QChar& c : out) {
        if (c == u'E')
            c = u'5';
        else if (c == u'N')
            c = u'9';
    }
    return out;
}

bool ReportEntryFormatter::takes(QChar c, int i) const
{
    static const EntryCharacterSet first(QStringLiteral("12345"));
    static const EntryCharacterSet later(QStringLiteral("123456789"));
    return (i == 0 ? first : later).contains(c);
}

bool GridEntryFormatter::takes(QChar c, int i) const
{
    static const EntryCharacterSet field(QStringLiteral("ABCDEFGHIJKLMNOPQR"));
    static const EntryCharacterSet subsquare(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
    // Pairs of letters and digits take turns, up to eight characters: "JO62QM" fits, and "JZ"
    // fails because the first pair ends at R. A ninth character is refused.
    switch (i) {
    case 0:
    case 1: return field.contains(c);
    case 2:
    case 3:
    case 6:
    case 7: return digitSet().contains(c);
    case 4:
    case 5: return subsquare.contains(c);
    default: return false;
    }
}

bool NotesEntryFormatter::takes(QChar c, int) const
{
    return c.isLetterOrNumber() || c.isPunct() || c.isSymbol() || c == u' ';
}

// Returns null for an unknown tag, so the caller must test the result. Callbacks such as
// useCutNumbers are not set here.
std::unique_ptr<QsoEntryFormatter> makeEntryFormatterForTag(int tag)
{
    switch (tag) {
    case 0: return std::make_unique<CallEntryFormatter>();
    case 1: return std::make_unique<ZoneEntryFormatter>();
    case 2: return std::make_unique<InfoEntryFormatter>();
    case 3: return std::make_unique<SerialNumberEntryFormatter>();
    case 4: return std::make_unique<PrecedenceEntryFormatter>();
    case 5: return std::make_unique<CheckEntryFormatter>();
    case 6: return std::make_unique<NameEntryFormatter>();
    case 7: return std::make_unique<PowerEntryFormatter>();
    case 8: return std::make_unique<ClubStatusEntryFormatter>();
    case 9: return std::make_unique<ClubNameEntryFormatter>();
    case 10:
    case 11: return std::make_unique<ReportEntryFormatter>();
    case 12: return std::make_unique<GridEntryFormatter>();
    case 13: return std::make_unique<NotesEntryFormatter>();
    default: return nullptr;
    }
}
