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

// The nesting limit at its edge, over input that reads as CBOR: 32 levels of containers (a tag
// counting as a level until the item it wraps) read, one more is refused, whatever the kinds
// of the containers, their lengths and what comes before the deep part.
TEST(KeyedArchive, NestingIsCountedToTheLevel)
{
    const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
    const auto arrays = [&](int n) { return hex("81").repeated(n) + hex("01"); };
    struct Case {
        const char* what;
        QByteArray shallow; // 32 levels
        QByteArray deep;    // 33 levels
    };
    const Case cases[] = {
        {"arrays", arrays(32), arrays(33)},
        {"maps", hex("a1616b").repeated(32) + hex("01"), hex("a1616b").repeated(33) + hex("01")},
        {"arrays of unknown length", hex("9f").repeated(32) + hex("01") + hex("ff").repeated(32),
         hex("9f").repeated(33) + hex("01") + hex("ff").repeated(33)},
        {"tagged arrays", hex("c681").repeated(31) + hex("01"), hex("c681").repeated(32) + hex("01")},
        {"tags on one item", hex("c6").repeated(32) + hex("01"), hex("c6").repeated(33) + hex("01")},
        {"a deep sibling", hex("82") + arrays(31) + arrays(31), hex("82") + arrays(31) + arrays(32)},
        {"pairs before", hex("a36161617861628201026163") + arrays(31), hex("a36161617861628201026163") + arrays(32)},
        {"a deep second value", hex("a26161") + arrays(31) + hex("6162") + arrays(31),
         hex("a26161") + arrays(31) + hex("6162") + arrays(32)},
        {"texts in chunks before", hex("827f61616162ff") + arrays(31), hex("827f61616162ff") + arrays(32)},
        {"bytes before", hex("825820") + QByteArray(32, 'b') + arrays(31), hex("825820") + QByteArray(32, 'b') + arrays(32)},
        {"numbers before", hex("84f93c00fb3ff00000000000001b0000000100000000") + arrays(31),
         hex("84f93c00fb3ff00000000000001b0000000100000000") + arrays(32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLError error;
        EXPECT_TRUE(KeyedArchive::parseValue(c.shallow, &error)) << error.recoverySuggestion.toStdString();
        EXPECT_FALSE(KeyedArchive::parseValue(c.deep, &error));
        EXPECT_EQ(error.recoverySuggestion, QStringLiteral("The archive cannot be read."));
    }
}
