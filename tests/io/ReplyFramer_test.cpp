#include "io/ReplyFramer.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>

namespace {
struct RuleCase {
    const char* name;
    FrameRule rule;
    QList<QByteArray> replies; // in stream order
};

const RuleCase kRules[] = {
    {"semicolon", FrameRule::semicolon(), {"FA00014025000;", "IF00014025000     +0000000000030000000;"}},
    {"carriage return", FrameRule::carriageReturn(), {"@A00014025000\r", "V\r"}},
    {"high-byte terminator", FrameRule{FrameRule::Kind::Terminator, char(0xFD), 0}, {QByteArray::fromHex("FEFEE094030025140100FD"), QByteArray::fromHex("FEFEE094FBFD")}},
    {"fixed 5", FrameRule::fixed(5), {QByteArray::fromHex("0014025001"), QByteArray::fromHex("0007025003")}},
};
} // namespace

// Each rule's replies come out once and whole at every split of the stream, and two replies
// in one chunk come out in order.
TEST(ReplyFramer, EveryRuleCutsItsRepliesAtEverySplit)
{
    for (const RuleCase& c : kRules) {
        SCOPED_TRACE(c.name);
        const QByteArray stream = c.replies[0] + c.replies[1];
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            ReplyFramer framer(c.rule);
            QList<QByteArray> out = framer.feed(QByteArrayView(stream).first(cut));
            out += framer.feed(QByteArrayView(stream).sliced(cut));
            EXPECT_EQ(out, c.replies) << "split at " << cut;
            EXPECT_EQ(framer.buffered(), 0);
        }
        // Byte by byte.
        ReplyFramer framer(c.rule);
        QList<QByteArray> out;
        for (char b : stream)
            out += framer.feed(QByteArrayView(&b, 1));
        EXPECT_EQ(out, c.replies);
    }
}

TEST(ReplyFramer, ARunawayReplyIsCappedDroppedWithOneLineAndTheNextReplyComesOut)
{
    ReplyFramer framer(FrameRule::semicolon());
    QStringList lines;
    framer.setDiagnostic([&](const QString& l) { lines << l; });
    const QByteArray chunk(1024, 'x');
    qsizetype most = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(framer.feed(chunk).isEmpty());
        most = qMax(most, framer.buffered());
    }
    EXPECT_LE(most, 4096);
    EXPECT_EQ(lines.size(), 1);
    // The runaway reply ends; the good one after it comes out alone.
    EXPECT_EQ(framer.feed(QByteArray("xxx;FA00014025000;")), QList<QByteArray>{"FA00014025000;"});
    EXPECT_EQ(framer.buffered(), 0);

    // A reply just within the cap still comes out; one byte more is dropped.
    const QByteArray fits = QByteArray(4095, 'y') + ';';
    EXPECT_EQ(framer.feed(fits), QList<QByteArray>{fits});
    const QByteArray over = QByteArray(4096, 'y') + ';';
    EXPECT_TRUE(framer.feed(QByteArrayView(over).first(2000)).isEmpty());
    EXPECT_TRUE(framer.feed(QByteArrayView(over).sliced(2000)).isEmpty());
    EXPECT_EQ(lines.size(), 2);
    EXPECT_EQ(framer.feed(QByteArray("MD3;")), QList<QByteArray>{"MD3;"});
}

// Random and non-ASCII bytes in random chunks: nothing crashes, every reply ends with the
// terminator and none is longer than the cap (run under the sanitizers).
TEST(ReplyFramer, RandomBytesNeverBreakIt)
{
    QRandomGenerator rng(2024);
    for (const RuleCase& c : kRules) {
        ReplyFramer framer(c.rule, 256);
        framer.setDiagnostic([](const QString&) {});
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes(int(rng.bounded(300)), Qt::Uninitialized);
            for (char& b : bytes)
                b = char(rng.bounded(256));
            for (const QByteArray& r : framer.feed(bytes)) {
                ASSERT_LE(r.size(), 256);
                if (c.rule.kind == FrameRule::Kind::Terminator)
                    ASSERT_EQ(r.back(), c.rule.terminator);
                else
                    ASSERT_EQ(r.size(), c.rule.length);
            }
            ASSERT_LE(framer.buffered(), 256);
        }
    }
}

// The chunk rule keeps nothing: each chunk, empty ones aside, comes out as it arrived.
TEST(ReplyFramer, TheChunkRuleHandsOnEveryChunkWholeAndKeepsNothing)
{
    ReplyFramer framer(FrameRule::chunks());
    const QList<QByteArray> chunks{QByteArray::fromHex("FEFE"), QByteArray(5000, 'x'), QByteArray(), "A\r"};
    QList<QByteArray> out;
    for (const QByteArray& c : chunks)
        out += framer.feed(c);
    EXPECT_EQ(out, (QList<QByteArray>{chunks[0], chunks[1], chunks[3]}));
    EXPECT_EQ(framer.buffered(), 0);
}
