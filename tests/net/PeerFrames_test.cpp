// The network's frames: the reader cuts a stream fed in any pieces, stops at a length above its
// cap as soon as the length has arrived, and a sealed frame opens only unaltered and in order.
#include <gtest/gtest.h>

#include <QtEndian>

#include "net/PeerFrames.h"

// Each piece size replays the same stream through a fresh reader, so bytes kept from one run can't
// hide a fault in the next. Feeding one byte at a time splits the length field itself as well as
// the bodies.
TEST(PeerFrames, TheReaderCutsAStreamFedInAnyPieces)
{
    // The empty body is a frame in its own right: next() must return an empty array for it,
    // distinct from the no-value result that means no whole frame is buffered. The 70000-byte body
    // spans many pieces even at 4096 bytes a piece.
    const QList<QByteArray> bodies = {QByteArray("one"), QByteArray(), QByteArray(70000, 'x'), QByteArray("last")};
    QByteArray stream;
    for (const QByteArray& b : bodies)
        stream += PeerFrames::frame(b);
    for (qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(4096), stream.size()}) {
        PeerFrames::Reader reader;
        QList<QByteArray> got;
        for (qsizetype i = 0; i < stream.size(); i += piece) {
            ASSERT_TRUE(reader.feed(stream.mid(i, piece)));
            // One feed can complete several frames, and with the whole stream as a single piece
            // all four are ready at once, so the reader is drained before it is fed again.
            while (auto f = reader.next())
                got.append(*f);
        }
        EXPECT_EQ(got, bodies) << piece;
        EXPECT_EQ(reader.bufferedBytes(), 0);
    }
}

TEST(PeerFrames, ALengthAboveTheCapStopsTheReaderAtOnce)
{
    PeerFrames::Reader reader(1000);
    // The cap itself is allowed: a body of 1000 bytes passes, and 1001 is the first length
    // refused.
    ASSERT_TRUE(reader.feed(PeerFrames::frame(QByteArray(1000, 'a'))));
    ASSERT_TRUE(reader.next());
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(1001, header.data());
    EXPECT_FALSE(reader.feed(header)); // no need to wait for the body
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.next());
    // Failure is final: even a well-formed short frame is refused afterwards, because the reader
    // no longer knows where a frame begins.
    EXPECT_FALSE(reader.feed(PeerFrames::frame("more")));

    // The program's cap: 64 MiB.
    PeerFrames::Reader big;
    qToBigEndian<quint32>(quint32(PeerFrames::kMaxFrameBytes), header.data());
    // Only the four length bytes are fed, so the limit is checked on both sides without building a
    // body of that size.
    EXPECT_TRUE(big.feed(header));
    PeerFrames::Reader over;
    qToBigEndian<quint32>(quint32(PeerFrames::kMaxFrameBytes + 1), header.data());
    EXPECT_FALSE(over.feed(header));
    // A good frame followed by an oversized length: the good one is still read, then it stops.
    PeerFrames::Reader mixed(100);
    QByteArray both = PeerFrames::frame("ok");
    qToBigEndian<quint32>(101, header.data());
    both += header;
    mixed.feed(both);
    EXPECT_EQ(mixed.next().value_or(QByteArray()), QByteArray("ok"));
    EXPECT_TRUE(mixed.failed());
}

TEST(PeerFrames, ASealedFrameOpensOnlyUnalteredAndInOrder)
{
    const QByteArray key = PeerFrames::mac("k", {"test key"});
    PeerFrames::Sealer out(key);
    // The sealer numbers its frames in the order of these calls, so f0, f1 and f2 carry 0, 1 and
    // 2. Sealing them in another order would change what the cases below mean.
    const QByteArray f0 = out.seal("first");
    const QByteArray f1 = out.seal("second");
    const QByteArray f2 = out.seal(QByteArray());

    struct Case {
        const char* name;
        QList<QByteArray> frames;
        QList<bool> opens;
    };
    QByteArray flipped = f0;
    // Byte 9 lies past the eight-byte number at the front, so the number still fits and the
    // refusal must come from the altered content.
    flipped[9] = char(flipped[9] ^ 4);
    QByteArray renumbered = f1;
    qToBigEndian<quint64>(0, renumbered.data()); // claims to be frame 0: its MAC no longer fits
    const std::vector<Case> cases = {
        {"in order", {f0, f1, f2}, {true, true, true}},
        {"a byte flipped", {flipped}, {false}},
        {"replayed", {f0, f0}, {true, false}},
        {"reordered", {f1}, {false}},
        {"renumbered", {f0, renumbered}, {true, false}},
        {"too short", {QByteArray(39, 'a')}, {false}},
        {"another key", {PeerFrames::Sealer(PeerFrames::mac("k", {"other"})).seal("first")}, {false}},
    };
    for (const Case& c : cases) {
        // Opening advances the number expected next, so each case needs its own receiver. In the
        // reordered case f1 carries 1 where a new receiver expects 0.
        PeerFrames::Sealer in(key);
        for (int i = 0; i < c.frames.size(); ++i) {
            const auto packet = in.open(c.frames[i]);
            EXPECT_EQ(packet.has_value(), c.opens[i]) << c.name << " frame " << i;
            if (!packet)
                break;
        }
    }
    PeerFrames::Sealer in(key);
    // The table checks just whether a frame opens; this checks that the opened text is the one
    // sealed.
    EXPECT_EQ(in.open(f0).value_or(QByteArray()), QByteArray("first"));
}

TEST(PeerFrames, TheContestKeyDependsOnPassphraseNameAndStart)
{
    const QDateTime start(QDate(2026, 3, 28), QTime(0, 0), Qt::UTC);
    const QByteArray k = PeerFrames::contestKey("pw", "CQ-WPX-SSB", start, 100);
    EXPECT_EQ(k.size(), 32);
    // Equal inputs give equal keys, so stations can each derive the key on their own. The next
    // three lines change one input at a time.
    EXPECT_EQ(k, PeerFrames::contestKey("pw", "CQ-WPX-SSB", start, 100));
    EXPECT_NE(k, PeerFrames::contestKey("pw2", "CQ-WPX-SSB", start, 100));
    EXPECT_NE(k, PeerFrames::contestKey("pw", "CQ-WPX-CW", start, 100));
    EXPECT_NE(k, PeerFrames::contestKey("pw", "CQ-WPX-SSB", start.addDays(365), 100));
    EXPECT_FALSE(k.contains("pw"));
}
