#include <gtest/gtest.h>
#include <QCborArray>

#include "platform/KeyedArchive.h"

// A few kilobytes of nested CBOR headers are refused before anything is built from them; an
// archive nesting as deep as the program's own ones still reads.
TEST(KeyedArchive, DeeplyNestedInputIsRefusedAndShallowNestingReads)
{
    QCborValue inner = QStringLiteral("text");
    for (int i = 0; i < 6; ++i) {
        QCborMap level;
        level.insert(QStringLiteral("next"), inner);
        level.insert(QStringLiteral("list"), QCborArray{1, QCborValue(QCborTag(6), QStringLiteral("t"))});
        inner = level;
    }
    QCborMap fields;
    fields.insert(QStringLiteral("deep"), inner);
    QLError error;
    const auto read = KeyedArchive::decode(KeyedArchive::encode(QStringLiteral("Probe"), fields),
                                           QStringLiteral("Probe"), &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(QStringLiteral("deep")), inner);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"arrays of one", QByteArray(3072, char(0x81))},
        {"maps of 25 pairs", QByteArray(3072, char(0xb9))},
        {"maps with an empty key", QByteArray("\xa1\x60", 2).repeated(1536)},
        {"tags", QByteArray(3072, char(0xc6))},
        {"indefinite arrays", QByteArray(3072, char(0x9f))},
    };
    for (const Case& c : cases) {
        QLError e;
        EXPECT_FALSE(KeyedArchive::decode(c.bytes, QStringLiteral("Probe"), &e)) << c.what;
        EXPECT_EQ(e.description, QStringLiteral("Invalid archive")) << c.what;
    }
}
