#include "model/Callsigns.h"
#include "model/StringUtilities.h"

#include <algorithm>
#include <array>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

Q_LOGGING_CATEGORY(lcCallsigns, "ql.model.callsigns")

namespace {
struct Patterns {
    QRegularExpression prefixStrip{
        QStringLiteral("^/+|/+$|/B$|/D$|/P$|/A$|/H$|/J$|/E$|/AG$|/AD$|/AE$|/KT$|/AA$|/M\\d?$|/MM$|/Q.*$")};
    QRegularExpression baseStrip{
        QStringLiteral("^/+|/+$|/B$|/D$|/H$|/J$|/E$|/AG$|/AD$|/AE$|/KT$|/AA$|/M\\d?$|/\\d?$|/Q.*$")};
    QRegularExpression slashRun{QStringLiteral("/{2,}")};
    QRegularExpression refusal{QStringLiteral("[^A-Z0-9]"), QRegularExpression::CaseInsensitiveOption};
    std::array<QRegularExpression, 3> structures{
        QRegularExpression(QStringLiteral("^[A-Z]+[0-9]+[A-Z]+$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^[0-9][A-Z]+[0-9]+[A-Z]+$"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^[A-Z]+[0-9]{3,4}+$"), QRegularExpression::CaseInsensitiveOption)};
    QRegularExpression iaru{QStringLiteral("[0-9]HQ$")};
    QStringList singleLetterPrefixes{QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("I")};
    QStringList ignored{
        QStringLiteral("A"),   QStringLiteral("M"),   QStringLiteral("P"),   QStringLiteral("R"),
        QStringLiteral("X"),   QStringLiteral("AA"),  QStringLiteral("AE"),  QStringLiteral("AG"),
        QStringLiteral("AIR"), QStringLiteral("AM"),  QStringLiteral("ANT"), QStringLiteral("BCN"),
        QStringLiteral("FJL"), QStringLiteral("IMD"), QStringLiteral("LGT"), QStringLiteral("LH"),
        QStringLiteral("LHT"), QStringLiteral("MM"),  QStringLiteral("MVI"), QStringLiteral("QRP"),
        QStringLiteral("SWL"), QStringLiteral("150")};

    Patterns()
    {
        for (auto* re : {&prefixStrip, &baseStrip, &slashRun, &refusal, &iaru})
            re->optimize();
        for (auto& re : structures)
            re.optimize();
    }
};

const Patterns& patterns()
{
    static const Patterns p;
    return p;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text in upper case. Calls are nearly always plain ASCII in upper case already: those are
// told apart in one pass and returned as they are (sharing the text), other ASCII text is
// raised here, and only the rest goes through the full Unicode mapping.
QString upperCall(const QString& s)
{
    char16_t bits = 0;
    bool lower = false;
    for (QChar c : s) {
        bits |= c.unicode();
        lower |= c.unicode() >= u'a' && c.unicode() <= u'z';
    }
    if (bits >= 0x80)
        return s.toUpper();
    if (!lower)
        return s;
    QString upper(s.size(), Qt::Uninitialized);
    QChar* out = upper.data();
    for (QChar c : s)
        *out++ = c.unicode() >= u'a' && c.unicode() <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
    return upper;
}

// What one pass over a call tells: whether it is plain ASCII, holds a lower-case letter or a stroke.
struct CallShape {
    bool ascii = true;
    bool lower = false;
    bool stroke = false;
};

CallShape shapeOf(const QString& s)
{
    char16_t bits = 0;
    CallShape shape;
    for (QChar c : s) {
        bits |= c.unicode();
        shape.lower |= c.unicode() >= u'a' && c.unicode() <= u'z';
        shape.stroke |= c.unicode() == u'/';
    }
    shape.ascii = bits < 0x80;
    return shape;
}

bool hasDigit(const QString& s)
{
    for (QChar c : s)
        if (c.isDigit())
            return true;
    return false;
}

// The text up to and including its last decimal digit; -1 when it has none.
qsizetype lastDigitIndex(const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (isAsciiDigit(s[i]))
            return i;
    return -1;
}

QString upToLastDigitOrTwo(const QString& s)
{
    const qsizetype i = lastDigitIndex(s);
    return i >= 0 ? s.left(i + 1) : s.left(2);
}

bool isAsciiLetter(QChar c)
{
    const char16_t folded = c.unicode() | 0x20;
    return c.unicode() < 0x80 && folded >= u'a' && folded <= u'z';
}

// The structures of a root call read as runs of letters and digits, for a call of ASCII letters
// and digits only: [letters][digits][letters], [digit][letters][digits][letters] or
// [letters][3 or 4 digits]. Calls with other characters go to the expressions, whose caseless
// classes also take the few letters outside ASCII that fold into A-Z.
bool hasAsciiCallStructure(const QString& call)
{
    const qsizetype n = call.size();
    qsizetype i = 0;
    const auto run = [&](bool digits) {
        const qsizetype start = i;
        while (i < n && (digits ? isAsciiDigit(call[i]) : isAsciiLetter(call[i])))
            ++i;
        return i - start;
    };
    if (n == 0)
        return false;
    if (isAsciiDigit(call[0])) {
        i = 1;
        if (run(false) == 0)
            return false;
    } else if (run(false) == 0) {
        return false;
    }
    const qsizetype digits = run(true);
    if (digits == 0)
        return false;
    if (i == n) // letters and digits alone: only [letters][3 or 4 digits]
        return !isAsciiDigit(call[0]) && (digits == 3 || digits == 4);
    return run(false) > 0 && i == n;
}

bool hasUpperLetter(const QString& s)
{
    for (QChar c : s)
        if (c.isUpper())
            return true;
    return false;
}
} // namespace

bool Callsigns::ignorePart(const QString& part)
{
    const auto& p = patterns();
    if (part.isEmpty())
        return true;
    if (part.size() == 1)
        return !p.singleLetterPrefixes.contains(part);
    if (part.size() == 2 && part[0].isLetter() && part[1].isLetter())
        return true;
    return p.ignored.contains(part);
}

Callsigns::Parts Callsigns::parseCall(const QString& call)
{
    const auto& p = patterns();
    if (!call.contains(QLatin1Char('/')))
        return {call, QLatin1String("")};
    const QStringList parts = call.split(QLatin1Char('/'));
    QString a = parts[0];
    QString b = parts[1];
    if (parts.size() == 3) {
        if (ignorePart(parts[2])) {
            a = parts[0];
            b = parts[1];
        } else if (ignorePart(parts[0])) {
            a = parts[1];
            b = parts[2];
        } else if (ignorePart(parts[1])) {
            a = parts[0];
            b = parts[2];
        } else {
            qCInfo(lcCallsigns, "Unable to parse 3-part call: %s", qUtf8Printable(call));
        }
    } else if (parts.size() > 3) {
        qCInfo(lcCallsigns, "Unexpected parts count for call: %s", qUtf8Printable(call));
    }

    if (!hasDigit(b) && b.size() >= 3)
        return {a, QLatin1String("")};
    if (p.singleLetterPrefixes.contains(b))
        return {b, a};
    if (b.size() == 1) {
        if (isAsciiDigit(b[0]) && a.size() >= 2) {
            for (qsizetype i = 1; i < a.size(); ++i) {
                if (isAsciiDigit(a[i])) {
                    a[i] = b[0];
                    break;
                }
            }
        }
        return {a, QLatin1String("")};
    }
    if (p.ignored.contains(b))
        return {a, QLatin1String("")};
    if (a.size() == b.size()) {
        if (isValidRootCall(b))
            return {a, b};
        if (isValidRootCall(a))
            return {b, a};
        return {a, b};
    }
    if (a.size() < b.size())
        return {a, b};
    if (b.isEmpty())
        return {a, QLatin1String("")};
    return {b, a};
}

QString Callsigns::rootCall(const QString& call)
{
    if (call.isEmpty())
        return bogusRootCall();
    const qsizetype slash = call.indexOf(QLatin1Char('/'));
    if (slash >= 0 && call.indexOf(QLatin1Char('/'), slash + 1) < 0 && call.size() - slash - 1 == 1 &&
        isAsciiDigit(call.back()))
        return call.left(slash);
    if (const CallShape shape = shapeOf(call); shape.ascii && !shape.stroke)
        return shape.lower ? upperCall(call) : call; // its own root
    const Parts parts = parseCall(upperCall(call));
    return parts.second.isEmpty() ? parts.first : parts.second;
}

QString Callsigns::baseCall(const QString& call)
{
    if (call.isNull())
        return {};
    const CallShape shape = shapeOf(call);
    // A call without a stroke is its own base call, in upper case.
    if (shape.ascii && !shape.stroke)
        return shape.lower ? upperCall(call) : call;
    const auto& p = patterns();
    QString s = upperCall(call);
    if (s.contains(QLatin1String("//")))
        s.replace(p.slashRun, QStringLiteral("/"));
    if (s.contains(QLatin1Char('/'))) {
        s.remove(p.baseStrip);
        s.remove(p.baseStrip);
    }
    return s;
}

QString Callsigns::prefixForCall(const QString& call)
{
    if (call.size() < 3)
        return {};
    const auto& p = patterns();
    QString s = call.toUpper();
    if (s.contains(QLatin1Char('/')))
        s.remove(p.prefixStrip);
    const QStringList parts = s.contains(QLatin1Char('/')) ? s.split(QLatin1Char('/')) : QStringList{s};
    QString prefix;
    if (parts.size() != 2) {
        prefix = upToLastDigitOrTwo(parts[0]);
    } else {
        QString a = parts[0];
        const QString& b = parts[1];
        if (a.size() >= 2 && b.size() == 1 && isAsciiDigit(b[0])) {
            const qsizetype i = lastDigitIndex(a);
            if (i >= 0)
                a[i] = b[0];
            else
                a += b;
            prefix = a.left(lastDigitIndex(a) + 1);
        } else if (b.size() >= 2 && !hasUpperLetter(b)) {
            prefix = upToLastDigitOrTwo(a);
        } else {
            prefix = b.size() < a.size() ? b : a;
        }
    }
    if (!hasDigit(prefix))
        prefix += QLatin1Char('0');
    return prefix;
}

int Callsigns::callAreaForCall(const QString& call)
{
    const QString prefix = prefixForCall(call);
    if (prefix.size() < 2)
        return 0;
    for (qsizetype i = 1; i < prefix.size(); ++i)
        if (isAsciiDigit(prefix[i]))
            return prefix[i].unicode() - '0';
    return 0;
}

bool Callsigns::isMobileStation(const QString& call)
{
    return call.contains(QLatin1String("/M"));
}

bool Callsigns::isFixedStation(const QString& call)
{
    return !isMobileStation(call) && !call.contains(QLatin1String("/P"));
}

bool Callsigns::isMaritimeMobile(const QString& call)
{
    return call.endsWith(QLatin1String("/MM"));
}

bool Callsigns::isIARU(const QString& call)
{
    return patterns().iaru.match(call).hasMatch();
}

namespace {
// A refusal of a call; its text is made only for a caller that asks why (a rescore asks about
// every QSO and only wants the answer).
template <typename Text> bool refuseCall(QLError* error, Text text)
{
    if (error)
        *error = QLError::make(QStringLiteral("Invalid callsign:"), text(), 0);
    return false;
}
} // namespace

bool Callsigns::isValid(const QString& call, QLError* error)
{
    if (call.isEmpty())
        return refuseCall(error, [] { return QStringLiteral("Empty or nil call."); });
    // An ASCII call without a stroke is its own root call in upper case, and the root checks
    // read ASCII letters of either case alike: it is judged as it is, with no parse and no
    // upper-case copy (unless a refusal is to name the call, which names it in upper case).
    const CallShape shape = shapeOf(call);
    if (shape.ascii && !shape.stroke && (!shape.lower || !error)) {
        if (call.size() == 5 && call.compare(bogusRootCall(), Qt::CaseInsensitive) == 0)
            return refuseCall(error, [&] {
                return QStringLiteral("Unable to determine root call for %1.").arg(call);
            });
        return isValidRootCall(call, error);
    }
    const QString root = rootCall(call);
    if (root == bogusRootCall())
        return refuseCall(error,
                          [&] { return QStringLiteral("Unable to determine root call for %1.").arg(call); });
    return isValidRootCall(root, error);
}

bool Callsigns::isValidRootCall(const QString& call, QLError* error)
{
    const auto& p = patterns();
    if (call.size() < 3)
        return refuseCall(error,
                          [&] { return QStringLiteral("The call %1 has less than three characters.").arg(call); });
    // Special-event calls run longer than regular ones, but none comes near this.
    if (call.size() > kLongestRootCall)
        return refuseCall(error, [&] {
            return QStringLiteral("The call %1 has more than %2 characters.").arg(call).arg(kLongestRootCall);
        });
    // An ASCII call is read once for its letters, digits and any other character.
    bool ascii = true;
    bool other = false;
    bool letter = false;
    bool digit = false;
    for (QChar c : call) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        if (isAsciiLetter(c))
            letter = true;
        else if (isAsciiDigit(c))
            digit = true;
        else
            other = true;
    }
    const bool refused = ascii ? other : p.refusal.match(call).hasMatch();
    if (refused)
        return refuseCall(error, [&] {
            return QStringLiteral("The call %1 contains a non-alphanumeric character").arg(call);
        });
    if (!(ascii ? letter : StringUtilities::containsLetter(call)))
        return refuseCall(error, [&] {
            return QStringLiteral("The call %1 doesn't contain at least one letter.").arg(call);
        });
    if (!(ascii ? digit : StringUtilities::containsDigit(call)))
        return refuseCall(error, [&] {
            return QStringLiteral("The call %1 doesn't contain at least one decimal digit.").arg(call);
        });
    if (ascii ? (call[0] == QLatin1Char('Q') || call[0] == QLatin1Char('q')) : call[0].toUpper() == QLatin1Char('Q'))
        return refuseCall(error, [&] { return QStringLiteral("The call %1 cannot start with Q.").arg(call); });
    if (call[0] == QLatin1Char('0'))
        return refuseCall(error, [&] { return QStringLiteral("The call %1 cannot start with 0.").arg(call); });
    if (ascii ? hasAsciiCallStructure(call)
              : std::any_of(p.structures.cbegin(), p.structures.cend(),
                            [&call](const QRegularExpression& re) { return re.match(call).hasMatch(); }))
        return true;
    return refuseCall(error, [&] {
        return QStringLiteral("The call %1 doesn't have expected structure, [letters][digits][letters] or "
                              "[digit][letters][digits][letters] or [letters][3 or 4 digits].")
            .arg(call);
    });
}
