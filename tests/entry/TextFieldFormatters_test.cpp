/*
 * Runs text-field formatters through edits, value display and parsing, first directly and then
 * behind a QLineEdit. Two parameterised suites build a fresh formatter per row through make(): one
 * feeds it the text before and after an edit, the other a stored value to show. The last tests
 * check how finished text becomes a value and how FormatterValidator applies the same rules to
 * typed input.
 */
#include "entry/TextFieldFormatters.h"

#include <gtest/gtest.h>
#include <QLineEdit>

namespace {

enum class Kind { Capitalize, Upcase, Digits, TimeDigits };

std::shared_ptr<TextFieldFormatter> make(Kind k)
{
    switch (k) {
    case Kind::Capitalize:
        return std::make_shared<CapitalizeFormatter>();
    case Kind::Upcase:
        return std::make_shared<UpcaseFormatter>();
    case Kind::Digits:
        return std::make_shared<DigitsFormatter>();
    case Kind::TimeDigits:
        return std::make_shared<TimeDigitsFormatter>();
    }
    // Reached only for a value outside the enum; the caller would then get a null pointer.
    return {};
}

// One edit: the text before it, the text it would produce and the expected outcome. On a refusal,
// shown repeats the original and error holds the offending character.
struct EditCase {
    const char* name;
    Kind kind;
    QString original;
    QString proposed;
    bool accepted;
    QString shown;
    QString error;
};

class FormatterEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(FormatterEdit, RewritesOrRefusesTheEdit)
{
    const EditCase& c = GetParam();
    const auto f = make(c.kind);
    // Both cursor arguments sit at the end of their text, as when the user types at the end of the
    // field.
    const EntryFilterResult r =
        f->isPartialStringValid(c.proposed, int(c.proposed.size()), c.original, int(c.original.size()));
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.text, c.shown);
    EXPECT_EQ(r.description, c.error);
    if (!c.accepted) {
        EXPECT_EQ(r.cursor, c.original.size()); // the selection from before the edit
    }
}

// Digits turns N in either case into 9, so "5NN" becomes "599". A character with no digit meaning
// refuses the whole edit: "12X" goes back to "12" and reports "X". These names end up in the test
// names, so they have to stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatterEdit,
    ::testing::Values(EditCase{"UpcaseCall", Kind::Upcase, "n2qx", "n2qxz", true, "N2QXZ", ""},
                      EditCase{"CapitalizeName", Kind::Capitalize, "", "JOHN SMITH", true, "John Smith", ""},
                      EditCase{"CutNumbersBecomeDigits", Kind::Digits, "5N", "5NN", true, "599", ""},
                      EditCase{"LowerCaseCutNumbers", Kind::Digits, "", "5nn", true, "599", ""},
                      EditCase{"LetterRefusedAndNamed", Kind::Digits, "12", "12X", false, "12", "X"},
                      EditCase{"TimeDigitsRefuseTheSame", Kind::TimeDigits, "09", "09:", false, "09", ":"},
                      EditCase{"EmptyStaysEmpty", Kind::Digits, "1", "", true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShowCase {
    const char* name;
    Kind kind;
    QVariant value;
    QString text;
};

class FormatterShow : public ::testing::TestWithParam<ShowCase> {};

TEST_P(FormatterShow, TextOfAValue)
{
    const ShowCase& c = GetParam();
    EXPECT_EQ(make(c.kind)->stringForObjectValue(c.value), c.text);
}

// Four digits is a minimum width: 930 is padded to "0930" while 12345 stays whole. Showing text
// through Digits only upcases it, so "5nn" gives "5NN" here although the same text typed as an
// edit gives "599".
INSTANTIATE_TEST_SUITE_P(
    Table, FormatterShow,
    ::testing::Values(ShowCase{"TimeShowsFourDigits", Kind::TimeDigits, 930, "0930"},
                      ShowCase{"TimeKeepsLongerNumbers", Kind::TimeDigits, 12345, "12345"},
                      ShowCase{"DigitsShowPlainNumber", Kind::Digits, 930, "930"},
                      ShowCase{"DigitsUpcaseText", Kind::Digits, QString("5nn"), "5NN"},
                      ShowCase{"UpcaseIgnoresNumbers", Kind::Upcase, 12, ""},
                      ShowCase{"CapitalizeIgnoresNothing", Kind::Capitalize, QVariant(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DigitsFormatter, FinishedTextIsItsLeadingNumber)
{
    DigitsFormatter f;
    // The leading zero does not make the text octal: "0930" is 930. Text without a leading number
    // gives 0, not an error.
    EXPECT_EQ(f.objectValueForString("0930").toLongLong(), 930);
    EXPECT_EQ(f.objectValueForString("abc").toLongLong(), 0);
    EXPECT_EQ(UpcaseFormatter().objectValueForString("k1abc").toString(), "K1ABC");
}

TEST(FormatterValidator, LineEditTakesTheFormattersText)
{
    QLineEdit edit;
    // The line edit is the validator's parent and deletes it; setValidator() alone does not take
    // ownership. The pointer is kept to read lastError() afterwards.
    auto* v = new FormatterValidator(std::make_shared<DigitsFormatter>(), &edit);
    edit.setValidator(v);
    edit.setFocus();
    // insert() goes through the validator, which may rewrite the text before the field takes it;
    // that is how "5NN" ends up as "599".
    edit.insert("5NN");
    EXPECT_EQ(edit.text(), "599");
    edit.insert("X");
    EXPECT_EQ(edit.text(), "599"); // refused: the text from before stays
    EXPECT_EQ(v->lastError(), "X");
}

} // namespace
