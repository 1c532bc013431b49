/*
 * Checks the character filters behind the entry fields without any widget. A filter gets the
 * proposed text and cursor together with the old ones, and answers with an accepted text, which
 * may be rewritten, or with a refusal that carries a description of the refused character. Most
 * tests get their formatter by field tag or build it directly, then compare text, cursor and
 * description. The keyboard mode tests also put a recording keyer into EntryServices, because a
 * filter may send a character to the keyer instead of letting it into the field.
 */
#include <gtest/gtest.h>

#include "EntryTestSupport.h"
#include "entry/QsoEntryFormatter.h"
#include "platform/UserDefaults.h"

namespace {
// Types the text one character at a time, as a field would offer each keystroke.
EntryFilterResult typeInto(const QsoEntryFormatter& f, const QString& typed, QString start = {})
{
    // With nothing typed this is the result: the start text, the cursor behind it, accepted.
    EntryFilterResult last{start, int(start.size()), true, {}};
    QString text = start;
    for (QChar c : typed) {
        const QString proposed = text + c;
        // The new character is put at the end with the cursor behind it, so this helper covers
        // typing at the end of a text, not in the middle.
        last = f.filter(proposed, int(proposed.size()), text, int(text.size()));
        if (!last.accepted)
            return last;
        // The next character is added to what the filter made of the text, as in a real field.
        // "5nn" goes 5, then "5n" to "59", then "59n" to "599".
        text = last.text;
    }
    return last;
}
} // namespace

TEST(QsoEntryFormatter, FieldsTakeTheirOwnCharacters)
{
    EntryProfile p;
    // Needed for the row that types "W1AW." and expects "W1AW?".
    UserDefaults::standard().setBool(QStringLiteral("RemapPeriodToQuestionMark"), true);
    struct Case {
        int tag;
        QString typed;
        bool accepted;
        QString result;       // the text when accepted
        QString refusedChar;  // the description when refused
    };
    // What a letter means depends on the field: "a" becomes 1 under tag 3, where "1at" gives
    // "110", but stays a letter under tag 4. Position counts as well: under tag 12 "FN" may be
    // followed by 4 but not by A, and a ninth character is refused. A refused character is
    // described as the field would have shown it, so "t" is reported as "T" where letters are
    // raised.
    const Case cases[] = {
        {10, "5nn", true, "599", ""},
        {11, "5nn", true, "599", ""},
        {10, "t", false, "", "T"},
        {10, "6", false, "", "6"},  // a report never starts above 5
        {1, "15", true, "15", ""},
        {1, "1t", true, "10", ""},
        {1, "1x", false, "", "X"},
        {7, "qro", true, "QRO", ""},
        {7, "1kw", true, "1KW", ""},
        {12, "FN42AB12", true, "FN42AB12", ""},
        {12, "FN42AB123", false, "", "3"},
        {12, "FS", false, "", "S"},
        {12, "FNA", false, "", "A"},
        {12, "fn42ab", true, "FN42AB", ""},
        {8, "HQ", true, "HQ", ""},
        {8, "HQC", false, "", "C"},
        {8, "QH", false, "", "Q"},
        {6, "john", true, "John", ""},
        {6, "JOHN", true, "John", ""},
        {6, "jo3", false, "", "3"},
        {0, "W1AW.", true, "W1AW?", ""},
        {0, "w1aw/p", true, "W1AW/P", ""},
        {0, "14025*", true, "14025*", ""},
        {0, "W1AW-", false, "", "-"},
        {3, "1at", true, "110", ""},
        {3, "1x", false, "", "X"},
        {4, "a", true, "A", ""},
        {4, "c", false, "", "C"},
        {9, "rsgb-x", true, "RSGB-X", ""},
        {9, "rsgb1", false, "", "1"},
        {2, "ny/m", true, "NY/M", ""},
        {2, "ny.", false, "", "."},
        {13, "Hello, World 5!", true, "Hello, World 5!", ""},
        // A letter the field does not take is refused as itself, never spelt out ("SS").
        {0, "w1ß", false, "", "ß"},
        {0, "dl1ä", false, "", "Ä"},
        {0, "DL1Ö", false, "", "Ö"},
        {0, "dl1ü", false, "", "Ü"},
        {2, "ß", false, "", "ß"},
        {6, "jürgen", false, "", "ü"},
        {13, "Straße", true, "Straße", ""},
    };
    for (const Case& c : cases) {
        auto f = makeEntryFormatterForTag(c.tag);
        ASSERT_TRUE(f);
        const EntryFilterResult r = typeInto(*f, c.typed);
        EXPECT_EQ(r.accepted, c.accepted) << c.tag << " " << c.typed.toStdString();
        // A refusal is judged by its description, an accepted text by its result; the unused
        // column of the row stays empty.
        if (c.accepted)
            EXPECT_EQ(r.text, c.result) << c.tag << " " << c.typed.toStdString();
        else
            EXPECT_EQ(r.description, c.refusedChar) << c.tag << " " << c.typed.toStdString();
    }
}

TEST(QsoEntryFormatter, BlankIsRefusedEverywhereButNotesAndNamesTheRefusal)
{
    EntryProfile p;
    // A text each field takes, then a blank typed after it.
    const QString taken[13] = {"W1AW", "5", "NY", "12", "A", "2B", "Joe", "KW", "HQ", "RSGB", "59", "59", "FN31"};
    // The tag is also the index into the texts above, which is why that array has 13 entries. Tag
    // 13, the notes, is checked on its own after the loop.
    for (int tag = 0; tag <= 12; ++tag) {
        auto f = makeEntryFormatterForTag(tag);
        const QString before = taken[tag];
        // Shows first that the text alone is taken, so the refusal that follows can come from
        // nothing but the blank.
        ASSERT_TRUE(f->filter(before, int(before.size()), {}, 0).accepted) << tag;
        const EntryFilterResult r = f->filter(before + u' ', int(before.size()) + 1, before, int(before.size()));
        EXPECT_FALSE(r.accepted) << tag;
        // The description has to be the blank itself, because the refused character is passed on
        // as a key command, and space moves between the fields.
        EXPECT_EQ(r.description, QStringLiteral(" ")) << tag;
        EXPECT_EQ(r.text, before) << "the field keeps its text, tag " << tag;
        EXPECT_EQ(r.cursor, int(before.size()));
    }
    auto notes = makeEntryFormatterForTag(13);
    EXPECT_TRUE(notes->filter(QStringLiteral("a b"), 3, QStringLiteral("a"), 1).accepted);
}

TEST(QsoEntryFormatter, CutNumbersFollowTheRules)
{
    EntryProfile p;
    InfoEntryFormatter info;
    bool serialLike = false;
    // The rule is a callback asked during filtering, so changing the variable takes effect at the
    // next keystroke without a new formatter.
    info.useCutNumbers = [&] { return serialLike; };
    EXPECT_EQ(info.filter("NA", 2, "N", 1).text, QStringLiteral("NA"));
    serialLike = true;
    // The whole text is converted, not just the new letter: the N already there becomes 9 and the
    // A becomes 1.
    EXPECT_EQ(info.filter("NA", 2, "N", 1).text, QStringLiteral("91"));

    CheckEntryFormatter check;
    bool numeric = false;
    // The same idea for the check field. As a number it reads T as 0, so "7t" gives "70", and
    // refuses B; otherwise "2b" is a class and T is refused.
    check.checkIsNumeric = [&] { return numeric; };
    EXPECT_EQ(typeInto(check, "2b").text, QStringLiteral("2B"));
    EXPECT_FALSE(typeInto(check, "7t").accepted) << "T is no field-day class letter";
    numeric = true;
    EXPECT_EQ(typeInto(check, "7t").text, QStringLiteral("70"));
    EXPECT_FALSE(typeInto(check, "7b").accepted);
}

TEST(QsoEntryFormatter, PlainFormatterUsesItsSettings)
{
    EntryProfile p;
    QsoEntryFormatter none;
    EXPECT_FALSE(none.filter("A", 1, "", 0).accepted) << "no character set refuses everything";

    QsoEntryFormatter f;
    f.acceptableCharacterSet = EntryCharacterSet(QStringLiteral("ABCabc"));
    f.maximumStringLength = 3;
    // The fourth character goes beyond the maximum of 3 and does not appear. The cursor comes back
    // as 3, not the 4 that was passed in, so it stays inside the text.
    EXPECT_EQ(f.filter("abca", 4, "abc", 3).text, QStringLiteral("ABC"));
    EXPECT_EQ(f.filter("abca", 4, "abc", 3).cursor, 3);
    f.acceptLowercase = true;
    EXPECT_EQ(f.filter("ab", 2, "a", 1).text, QStringLiteral("ab"));
    // Switched off again so that the next result, "Ab", comes from capitalize alone.
    f.acceptLowercase = false;
    f.capitalize = true;
    EXPECT_EQ(f.filter("ab", 2, "a", 1).text, QStringLiteral("Ab"));
}

TEST(QsoEntryFormatter, KeyboardModeSendsToTheKeyerUnlessSpecialKey)
{
    EntryProfile p;
    auto keyer = std::make_shared<RecordingKeyer>();
    // The keyer is found through the shared services when a filter runs. The test keeps its own
    // pointer to read what was sent and to change the mode.
    EntryServices::shared().keyer = keyer;
    UserDefaults::standard().setString(QStringLiteral("SpecialKeyCq"), QStringLiteral(";"));
    CallEntryFormatter call;

    EntryFilterResult r = call.filter("W1k", 3, "W1", 2);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.text, QStringLiteral("W1"));
    EXPECT_TRUE(r.description.isEmpty()) << "a sent character is no key command";
    // Just the new character goes out, in capitals, and not the "W1" that was already in the
    // field.
    EXPECT_EQ(keyer->sent, QStringLiteral("K"));

    r = call.filter("k", 1, "", 0);
    // An empty field stays empty as well. The recorder adds up what it gets, hence "KK" in the
    // next check.
    EXPECT_EQ(r.text, QString());
    EXPECT_EQ(r.cursor, 0);

    // A special key keeps its meaning: it goes on to the filter, which refuses it as a key command.
    r = call.filter("W1;", 3, "W1", 2);
    EXPECT_EQ(r.description, QStringLiteral(";"));
    EXPECT_EQ(keyer->sent, QStringLiteral("KK"));

    UserDefaults::standard().setBool(QStringLiteral("IgnoreSpecialKeysInKeyboardMode"), true);
    // With the setting on, the semicolon loses its special meaning in keyboard mode and is sent
    // like other characters.
    call.filter("W1;", 3, "W1", 2);
    EXPECT_EQ(keyer->sent, QStringLiteral("KK;"));

    // Outside keyboard mode the same keystroke is ordinary typing and ends up in the field.
    keyer->keyboardMode = false;
    EXPECT_EQ(call.filter("W1k", 3, "W1", 2).text, QStringLiteral("W1K"));
}

TEST(QsoEntryFormatter, SpecialCharactersAreThePunctuationAndSymbolsLessTheFieldOnes)
{
    for (QChar c : QStringLiteral(";'[]=+`\\!@#$%^()\"<>{}|~"))
        EXPECT_TRUE(QsoEntryFormatter::isSpecialCharacter(c)) << QString(c).toStdString();
    // Characters that fields use themselves, such as the slash and question mark of a call, must
    // not count as special; a special key set to one of them could not be typed any more.
    for (QChar c : QStringLiteral("&*,./?°-_A1 "))
        EXPECT_FALSE(QsoEntryFormatter::isSpecialCharacter(c)) << QString(c).toStdString();
}

TEST(QsoEntryFormatter, FormattersOfOtherWindowsNeverSendToTheKeyer)
{
    EntryProfile p;
    auto keyer = std::make_shared<RecordingKeyer>();
    // The same keyer as in the keyboard mode test, where the call field sent its characters. Here
    // it must receive nothing.
    EntryServices::shared().keyer = keyer;
    // Holds its formatter by unique_ptr and so cannot be copied; the loop below goes over the rows
    // by reference.
    struct Case {
        std::unique_ptr<QsoEntryFormatter> formatter;
        QString typed;
        bool accepted;
        QString result;
    };
    Case cases[] = {
        {std::make_unique<CallFormatter>(), "w1aw/p", true, "W1AW/P"},
        {std::make_unique<CallFormatter>(), "w1aw?", false, ""},
        {std::make_unique<LogTableInfoEntryFormatter>(), "ny-1", true, "NY-1"},
        {std::make_unique<SpecialCharacterFormatter>(), ";[", true, ";["},
        {std::make_unique<SpecialCharacterFormatter>(), ";.", false, ""},
    };
    for (Case& c : cases) {
        // The text is offered in one piece, as a paste would be. One bad character refuses it:
        // ";[" is taken, ";." is not.
        const EntryFilterResult r = c.formatter->filter(c.typed, int(c.typed.size()), {}, 0);
        EXPECT_EQ(r.accepted, c.accepted) << c.typed.toStdString();
        if (c.accepted) {
            EXPECT_EQ(r.text, c.result) << c.typed.toStdString();
        }
    }
    EXPECT_TRUE(keyer->sent.isEmpty());
}
