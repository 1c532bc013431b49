/*
 * Checks the transformers that turn stored values into what is shown, and some of them in the
 * other direction. The table looks each transformer up by its registered name, while the tests
 * after it construct the transformers directly. An invalid QVariant means nothing to show and is
 * kept apart from an empty string.
 */
#include "ui/ValueTransformers.h"

#include <gtest/gtest.h>

namespace {

struct ForwardCase {
    const char* name;
    const char* transformer;
    QVariant value;
    QVariant shown; // invalid: nothing
};

class TransformerForward : public ::testing::TestWithParam<ForwardCase> {
protected:
    // The lookup by name needs the registration first; being static, this runs once before the
    // first row.
    static void SetUpTestSuite() { ValueTransformer::registerStandardTransformers(); }
};

TEST_P(TransformerForward, ShowsTheValue)
{
    const ForwardCase& c = GetParam();
    const auto t = ValueTransformer::valueTransformerForName(c.transformer);
    ASSERT_TRUE(t);
    const QVariant out = t->transformedValue(c.value);
    // Compared before the texts, because an invalid variant also converts to an empty string.
    // Comparing as text then lets 7 match whatever number type comes out.
    EXPECT_EQ(out.isValid(), c.shown.isValid());
    if (c.shown.isValid()) {
        EXPECT_EQ(out.toString(), c.shown.toString());
    }
}

// 3725.9 drops its fraction: 3725 is 3600 + 120 + 5, so 01:02:05. 360000 / 3600 is 100, so hours
// may take three digits and do not wrap at 24.
INSTANTIATE_TEST_SUITE_P(
    Table, TransformerForward,
    ::testing::Values(ForwardCase{"SecondsWithFraction", "HoursToHoursMinutes", 3725.9, QString("01:02:05")},
                      ForwardCase{"HundredHours", "HoursToHoursMinutes", 360000, QString("100:00:00")},
                      ForwardCase{"NegativeIsZero", "HoursToHoursMinutes", -30, QString("00:00:00")},
                      ForwardCase{"NothingIsNothing", "HoursToHoursMinutes", QVariant(), QVariant()},
                      ForwardCase{"ZeroIsEmpty", "ZeroToEmpty", 0, QString("")},
                      ForwardCase{"SevenStays", "ZeroToEmpty", 7, 7},
                      ForwardCase{"ZeroTextIsEmpty", "ZeroToEmpty", QString("0"), QString("")},
                      ForwardCase{"WordIsNothing", "ZeroToEmpty", QString("abc"), QVariant()},
                      ForwardCase{"YesIsCheckMark", "BoolToCheckMark", true, QString::fromUtf8("\u2714")},
                      ForwardCase{"NoIsNothing", "BoolToCheckMark", false, QVariant()},
                      ForwardCase{"OneIsCheckMark", "BoolToCheckMark", 1, QString::fromUtf8("\u2714")},
                      ForwardCase{"NoBooleanReading", "BoolToCheckMark", QString("maybe"), QVariant()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecondsToHourMinuteSecondTransformer, ReadsBackOnlyThreeParts)
{
    SecondsToHourMinuteSecondTransformer t;
    EXPECT_DOUBLE_EQ(t.reverseTransformedValue(QString("1:30:00")).toDouble(), 5400.0);
    // Two parts are not read as minutes and seconds but give 0, as nothing does; "1:30:00" gives
    // 3600 + 1800 = 5400.
    EXPECT_DOUBLE_EQ(t.reverseTransformedValue(QString("90:00")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(t.reverseTransformedValue(QVariant()).toDouble(), 0.0);
}

TEST(BoolToCheckMarkValueTransformer, ReadsBackOnlyTheMark)
{
    BoolToCheckMarkValueTransformer t;
    EXPECT_TRUE(t.reverseTransformedValue(QString::fromUtf8("\u2714")).toBool());
    EXPECT_FALSE(t.reverseTransformedValue(QString("x")).toBool());
    EXPECT_FALSE(t.reverseTransformedValue(QVariant()).toBool());
    // Both 0 and "0" become the empty text, so the original value cannot be told from it.
    EXPECT_FALSE(ZeroToEmptyValueTransformer().allowsReverseTransformation());
}

TEST(StringToAttributedStringTransformer, MonoTextAndBack)
{
    StringToAttributedStringTransformer t;
    const QVariant a = t.transformedValue(QString("CQ TEST"));
    ASSERT_TRUE(a.canConvert<AttributedText>());
    EXPECT_EQ(a.value<AttributedText>().text, "CQ TEST");
    EXPECT_EQ(t.reverseTransformedValue(a).toString(), "CQ TEST");
    // 12 is refused although a QVariant could convert it to text, and the way back takes only an
    // AttributedText, not a plain string.
    EXPECT_FALSE(t.transformedValue(12).isValid());
    EXPECT_FALSE(t.reverseTransformedValue(QString("plain")).isValid());
}

} // namespace
