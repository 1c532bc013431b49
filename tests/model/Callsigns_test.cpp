/*
 * Checks how a logged call is split and judged: the two parts from parseCall(), the root and base
 * call, prefix and call area, the kind of station, and the validity rules with their refusal
 * texts. Tables hold a call and its expected answers, with SCOPED_TRACE naming the call that
 * failed. One test replaces Qt's process-wide message handler to read what parseCall() logs, and
 * puts the old one back before checking. The last test compares isValidRootCall() with regular
 * expressions over all short calls from a small alphabet.
 */
#include "model/Callsigns.h"

#include <gtest/gtest.h>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace {
// Global because a Qt message handler is a plain function pointer and cannot carry captured state.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;
void captureHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    g_messages << msg;
    // Passes the message on to the handler that was there before, if there was one, so captured
    // messages still reach the usual output.
    if (g_previous)
        g_previous(type, ctx, msg);
}
} // namespace

TEST(Callsigns, PortableCallTable)
{
    // The first and second fields are what parseCall() returns; the others are the answers of the
    // functions built for a single purpose.
    struct Row {
        const char* call;
        const char* first;
        const char* second;
        const char* root;
        const char* base;
        const char* prefix;
        int area;
    };
    // A lone digit replaces the digit of the call: N2QXZ/4 is split as N4QXZ, with prefix N4 and
    // area 4, while the root stays N2QXZ. A place such as KH6 becomes the first part whether it
    // stands before or after the call. A prefix without a digit gets a 0, so F gives F0 and area
    // 0. The base call keeps /P and /MM but drops /QRP and a lone digit. With /12 the first part
    // is 12, yet the prefix still comes from N2QXZ.
    const Row rows[] = {
        {"N2QXZ", "N2QXZ", "", "N2QXZ", "N2QXZ", "N2", 2},
        {"N2QXZ/4", "N4QXZ", "", "N2QXZ", "N2QXZ", "N4", 4},
        {"DJ8QZW/3", "DJ3QZW", "", "DJ8QZW", "DJ8QZW", "DJ3", 3},
        {"N2QXZ/P", "N2QXZ", "", "N2QXZ", "N2QXZ/P", "N2", 2},
        {"N2QXZ/QRP", "N2QXZ", "", "N2QXZ", "N2QXZ", "N2", 2},
        {"N2QXZ/MM", "N2QXZ", "", "N2QXZ", "N2QXZ/MM", "N2", 2},
        {"N2QXZ/M2", "M2", "N2QXZ", "N2QXZ", "N2QXZ", "N2", 2},
        {"N2QXZ/AM", "N2QXZ", "", "N2QXZ", "N2QXZ/AM", "AM0", 0},
        {"KH6/N2QXZ", "KH6", "N2QXZ", "N2QXZ", "KH6/N2QXZ", "KH6", 6},
        {"N2QXZ/KH6", "KH6", "N2QXZ", "N2QXZ", "N2QXZ/KH6", "KH6", 6},
        {"F/N2QXZ", "F", "N2QXZ", "N2QXZ", "F/N2QXZ", "F0", 0},
        {"PJ/N2QXZ", "PJ", "N2QXZ", "N2QXZ", "PJ/N2QXZ", "PJ0", 0},
        {"KH6/N2QXZ/P", "KH6", "N2QXZ", "N2QXZ", "KH6/N2QXZ/P", "KH6", 6},
        {"DL/N2QXZ/P", "DL", "N2QXZ", "N2QXZ", "DL/N2QXZ/P", "DL0", 0},
        {"N2QXZ/DJ8QZW", "N2QXZ", "DJ8QZW", "DJ8QZW", "N2QXZ/DJ8QZW", "N2QXZ", 2},
        {"N2QXZ/12", "12", "N2QXZ", "N2QXZ", "N2QXZ/12", "N2", 2},
        {"4X6QZJ", "4X6QZJ", "", "4X6QZJ", "4X6QZJ", "4X6", 6},
        {"RAEMX", "RAEMX", "", "RAEMX", "RAEMX", "RA0", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.call);
        const auto parts = Callsigns::parseCall(r.call);
        EXPECT_EQ(parts.first, r.first);
        // An empty expected text matches both a null and an empty QString, so the table does not
        // tell those two apart.
        EXPECT_EQ(parts.second, r.second);
        EXPECT_EQ(Callsigns::rootCall(r.call), r.root);
        EXPECT_EQ(Callsigns::baseCall(r.call), r.base);
        EXPECT_EQ(Callsigns::prefixForCall(r.call), r.prefix);
        EXPECT_EQ(Callsigns::callAreaForCall(r.call), r.area);
    }
}

TEST(Callsigns, UnparsableThreePartCallIsLoggedAndSplitOnItsFirstTwoParts)
{
    // The list is shared by the whole process, so anything from an earlier capture is dropped
    // first.
    g_messages.clear();
    g_previous = qInstallMessageHandler(captureHandler);
    const auto parts = Callsigns::parseCall("N2QXZ/KH6/DJ8QZW");
    const auto four = Callsigns::parseCall("A1B/C2D/E3F/G4H");
    // The handler goes back before the first check, so a failing check cannot leave the capture
    // installed for later tests.
    qInstallMessageHandler(g_previous);
    // This is the split N2QXZ/KH6 would get: the place first, the call second. The third part is
    // left out.
    EXPECT_EQ(parts, (Callsigns::Parts{"KH6", "N2QXZ"}));
    EXPECT_TRUE(g_messages.contains("Unable to parse 3-part call: N2QXZ/KH6/DJ8QZW"))
        << g_messages.join("|").toStdString();
    EXPECT_TRUE(g_messages.contains("Unexpected parts count for call: A1B/C2D/E3F/G4H"));
    EXPECT_EQ(four.first, "A1B");
}

TEST(Callsigns, RootBaseAndPrefixEdges)
{
    // A call with a stroke keeps the case it was typed in, while a plain call comes back in upper
    // case.
    EXPECT_EQ(Callsigns::rootCall("n2qxz/4"), "n2qxz");
    EXPECT_EQ(Callsigns::rootCall("n2qxz"), "N2QXZ");
    // An empty call gives this placeholder instead of an empty text; isValid() refuses it as a
    // call without a root.
    EXPECT_EQ(Callsigns::rootCall(""), "B0GUS");
    EXPECT_TRUE(Callsigns::baseCall(QString()).isNull());
    // Empty pieces between, before or after strokes are dropped before the call is read, so a
    // doubled stroke does not hide the call area that follows.
    EXPECT_EQ(Callsigns::baseCall("n2qxz//4"), "N2QXZ");
    EXPECT_EQ(Callsigns::baseCall("/N2QXZ/"), "N2QXZ");
    // A call of two characters is too short to yield a prefix, and its area falls back to 0.
    EXPECT_TRUE(Callsigns::prefixForCall("N2").isNull());
    EXPECT_EQ(Callsigns::callAreaForCall("N2"), 0);
    // Single letters are not all alike: F can name a place and is kept, X is ignored. PJ is
    // ignored here although the table above keeps it when it leads, as in PJ/N2QXZ.
    EXPECT_FALSE(Callsigns::ignorePart("F"));
    EXPECT_TRUE(Callsigns::ignorePart("X"));
    EXPECT_TRUE(Callsigns::ignorePart("PJ"));
    EXPECT_TRUE(Callsigns::ignorePart(""));
    EXPECT_FALSE(Callsigns::ignorePart("KH6"));
}

TEST(Callsigns, StationKinds)
{
    struct Row {
        const char* call;
        bool mobile, fixed, maritime, iaru;
    };
    // The kinds are neither exclusive nor complete: /MM is both mobile and maritime, while /P is
    // neither mobile nor fixed. DA0HQ counts as IARU because HQ follows the digit directly; GB0AHQ
    // has a letter between them and does not.
    const Row rows[] = {
        {"N2QXZ/P", false, false, false, false}, {"N2QXZ/MM", true, false, true, false},
        {"N2QXZ/M2", true, false, false, false}, {"N2QXZ/PJ", false, false, false, false},
        {"N2QXZ", false, true, false, false},    {"DA0HQ", false, true, false, true},
        {"GB0AHQ", false, true, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.call);
        EXPECT_EQ(Callsigns::isMobileStation(r.call), r.mobile);
        EXPECT_EQ(Callsigns::isFixedStation(r.call), r.fixed);
        EXPECT_EQ(Callsigns::isMaritimeMobile(r.call), r.maritime);
        EXPECT_EQ(Callsigns::isIARU(r.call), r.iaru);
    }
}

TEST(Callsigns, Validity)
{
    struct Row {
        const char* call;
        const char* detail; // nullptr: valid
    };
    // Where several rules are broken, the table also fixes which reason is given: N2 is reported
    // as too short, not as badly structured. AB12 fails because letters followed by digits alone
    // need three or four digits, which AB1234 has. The no-break space at the end of one call is
    // invisible in print but still refused.
    const Row rows[] = {
        {"", "Empty or nil call."},
        {"RAEMX", "The call RAEMX doesn't contain at least one decimal digit."},
        {"AB12", "The call AB12 doesn't have expected structure, [letters][digits][letters] or "
                 "[digit][letters][digits][letters] or [letters][3 or 4 digits]."},
        {"N2QXZ9", "The call N2QXZ9 doesn't have expected structure, [letters][digits][letters] or "
                   "[digit][letters][digits][letters] or [letters][3 or 4 digits]."},
        {"N2", "The call N2 has less than three characters."},
        {"Q2ABC", "The call Q2ABC cannot start with Q."},
        {"0AB1C", "The call 0AB1C cannot start with 0."},
        {"N2-QX", "The call N2-QX contains a non-alphanumeric character"},
        {"N2_QX", "The call N2_QX contains a non-alphanumeric character"},
        {"N2ÄQX", "The call N2ÄQX contains a non-alphanumeric character"},
        {"N2QX\u00a0", "The call N2QX\u00a0 contains a non-alphanumeric character"},
        {"123", "The call 123 doesn't contain at least one letter."},
        {"AB1234", nullptr},
        {"n2qxz", nullptr},
        {"KH6/N2QXZ", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.call);
        // A fresh error for each row, so a reason left by an earlier row cannot satisfy the checks
        // below.
        QLError err;
        const bool ok = Callsigns::isValid(r.call, &err);
        if (r.detail) {
            EXPECT_FALSE(ok);
            // The description is a fixed heading; the reason itself is in recoverySuggestion.
            EXPECT_EQ(err.description, "Invalid callsign:");
            EXPECT_EQ(err.recoverySuggestion, r.detail);
            EXPECT_EQ(err.code, 0);
        } else {
            EXPECT_TRUE(ok) << err.recoverySuggestion.toStdString();
        }
    }
    EXPECT_FALSE(Callsigns::isValid("N2")); // no error asked for
}

// Whether a call is valid does not hang on whether the reason is asked for, nor on its case;
// a refusal names the root call, in upper case; a plain call is its own root and base call.
TEST(Callsigns, ValidityAlikeWithAndWithoutReasons)
{
    struct Row {
        const char* call;
        const char* detail; // nullptr: valid
    };
    // B0GUS is the placeholder rootCall() gives for an empty call, so it is refused in any case,
    // and that refusal quotes the call as typed. The long call has 16 characters, one above the
    // limit.
    const Row rows[] = {
        {"B0GUS", "Unable to determine root call for B0GUS."},
        {"b0gus", "Unable to determine root call for b0gus."},
        {"B0gUs", "Unable to determine root call for B0gUs."},
        {"n2", "The call N2 has less than three characters."},
        {"q2abc", "The call Q2ABC cannot start with Q."},
        {"n2qxz9", "The call N2QXZ9 doesn't have expected structure, [letters][digits][letters] or "
                   "[digit][letters][digits][letters] or [letters][3 or 4 digits]."},
        {"ab1234567890cdef", "The call AB1234567890CDEF has more than 15 characters."},
        {"2e0abc", nullptr},
        {"N2QXZ", nullptr},
        {"w1aw/4", nullptr},
        {"B0GUS/P", "Unable to determine root call for B0GUS/P."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.call);
        const QString call = QString::fromLatin1(r.call);
        QLError err;
        EXPECT_EQ(Callsigns::isValid(call, &err), r.detail == nullptr);
        EXPECT_EQ(Callsigns::isValid(call), r.detail == nullptr);
        EXPECT_EQ(Callsigns::isValid(call.toUpper()), r.detail == nullptr);
        if (r.detail) {
            EXPECT_EQ(err.recoverySuggestion, r.detail);
        }
        // Calls with a stroke are left out, as their root and base differ from the call as typed.
        if (!call.contains(u'/')) {
            EXPECT_EQ(Callsigns::rootCall(call), call.toUpper());
            EXPECT_EQ(Callsigns::baseCall(call), call.toUpper());
        }
    }
}

// The root-call checks as the rules word them (letters and digits only, a letter, a digit, no
// leading Q or 0, one of the three structures), written as expressions, against the checker
// over every call of three to six characters from letters, digits and Q, and over calls with
// characters outside ASCII (two of which fold into A-Z when case is ignored).
TEST(Callsigns, RootCallStructureAgreesWithItsExpressions)
{
    // The checker takes lower case too, so the expressions have to ignore case as well.
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression refusal(QStringLiteral("[^A-Z0-9]"), ci);
    // The possessive {3,4}+ gives back no digits once matched; with the end of the text required
    // next, the accepted calls are the same as without it.
    const QRegularExpression structures[] = {
        QRegularExpression(QStringLiteral("^[A-Z]+[0-9]+[A-Z]+$"), ci),
        QRegularExpression(QStringLiteral("^[0-9][A-Z]+[0-9]+[A-Z]+$"), ci),
        QRegularExpression(QStringLiteral("^[A-Z]+[0-9]{3,4}+$"), ci)};
    // The length is tested first, so reading call[0] further down cannot go past the end of an
    // empty call.
    const auto expected = [&](const QString& call) {
        if (call.size() < 3 || refusal.match(call).hasMatch())
            return false;
        bool letter = false, digit = false;
        for (QChar c : call) {
            letter |= c.isLetter();
            digit |= c.isDigit();
        }
        if (!letter || !digit || call[0].toUpper() == QLatin1Char('Q') || call[0] == QLatin1Char('0'))
            return false;
        for (const QRegularExpression& re : structures)
            if (re.match(call).hasMatch())
                return true;
        return false;
    };
    // Five characters cover what the rules tell apart: letters in both cases, an ordinary digit,
    // the 0 refused in front, and Q. Lengths 3 to 6 give 125 + 625 + 3125 + 15625 = 19500 calls.
    const QString alphabet = QStringLiteral("Ab10Q");
    int valid = 0;
    for (int length = 3; length <= 6; ++length) {
        // Holds one index into the alphabet per position and is counted up like an odometer, with
        // the first position turning fastest.
        QList<int> at(length, 0);
        for (;;) {
            QString call;
            for (int i : at)
                call += alphabet[i];
            const bool ok = Callsigns::isValidRootCall(call);
            ASSERT_EQ(ok, expected(call)) << call.toStdString();
            valid += ok;
            int i = 0;
            // A position that reaches the end of the alphabet goes back to 0 and carries into the
            // next: 4,0,0 becomes 0,1,0. When 4,4,4 carries out of the last position, i equals the
            // length and every call of that length has been tried.
            while (i < length && ++at[i] == alphabet.size())
                at[i++] = 0;
            if (i == length)
                break;
        }
    }
    EXPECT_GT(valid, 100); // the table reached the valid shapes too
    // The Kelvin sign U+212A and the long s U+017F fold to K and S, so the expressions take them
    // as letters. Arabic-Indic digits satisfy isDigit() but not [0-9], so the first expression
    // refuses them.
    for (const QString& call : {QStringLiteral("\u212A2ABC"), QStringLiteral("W2\u017Fx"), QStringLiteral("W2\u00C4X"),
                               QStringLiteral("\u0661W2X"), QStringLiteral("DL1AB\u00DF"), QStringLiteral("AB\u0662\u0663\u0664")})
        EXPECT_EQ(Callsigns::isValidRootCall(call), expected(call)) << call.toStdString();
}
