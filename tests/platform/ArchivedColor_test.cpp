/*
 * Checks that a colour survives archiving and unarchiving, and that damaged, foreign or oversized
 * archives give no colour but an error.
 */
#include "platform/ArchivedColor.h"
#include "platform/KeyedArchive.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QCborMap>

TEST(ArchivedColor, RoundTripsAndRefusesBadArchives)
{
    const ArchivedColor picked{"", 12, 34, 56, 200};
    const auto back = ArchivedColor::unarchive(picked.archive());
    // Stops the test here, since the next line reads the value.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, picked);

    struct Bad {
        const char* what;
        QByteArray data;
    };
    QCborMap outOfRange;
    outOfRange.insert(QStringLiteral("red"), 300);
    QCborMap wrongType;
    wrongType.insert(QStringLiteral("green"), QStringLiteral("lots"));
    // The garbage bytes carry an explicit length because a zero byte among them would otherwise
    // end the array early.
    const std::vector<Bad> bad{
        {"garbage", QByteArray("\xff\x00\x13", 3)},
        {"another class", KeyedArchive::encode("Font", {})},
        {"component out of range", KeyedArchive::encode("Color", outOfRange)},
        {"component of the wrong type", KeyedArchive::encode("Color", wrongType)},
        {"oversized", QByteArray(8192, 'a')},
    };
    for (const Bad& b : bad) {
        // A new error for each row, so one left by an earlier row can't satisfy the check below.
        QLError error;
        EXPECT_FALSE(ArchivedColor::unarchive(b.data, &error).has_value()) << b.what;
        EXPECT_FALSE(error.isNull()) << b.what;
    }
}
