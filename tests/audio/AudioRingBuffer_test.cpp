// The multi-channel ring of audio frames between threads.
#include "audio/AudioRingBuffer.h"
#include "support/DiagnosticCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// Two channels: left counts up from `first`, right is its negative.
struct Frames {
    std::vector<float> left, right;
    // Used for input with a chosen first value, and as an output buffer with first = 0.
    Frames(uint32_t n, float first = 1)
    {
        for (uint32_t i = 0; i < n; ++i) {
            left.push_back(first + float(i));
            right.push_back(-(first + float(i)));
        }
    }
    // The list only points into the two vectors, so this object must outlive it and the vectors
    // must not be resized meanwhile.
    AudioBufferList list()
    {
        float* d[2] = {left.data(), right.data()};
        return makeBufferList(d, 2, uint32_t(left.size()));
    }
};

std::vector<float> readLeft(AudioRingBuffer& ring, uint32_t n, bool copyOnly = false, std::vector<float>* right = nullptr)
{
    // The buffer starts as 0, 1, 2 and so on, not as silence, so zeros found after a short read
    // were written by the ring.
    Frames out(n, 0);
    AudioBufferList l = out.list();
    // The result is n even when the ring holds fewer frames, because the rest is padded: asking
    // for 10 with 3 stored still gives 10.
    EXPECT_EQ(ring.getFrames(l, nullptr, n, false, copyOnly), n);
    if (right)
        *right = out.right;
    return out.left;
}

// The source frames are destroyed on return, so what is read later shows that the ring copied
// them.
void add(AudioRingBuffer& ring, uint32_t n, float first, bool overwrite = false, uint32_t* stored = nullptr)
{
    Frames f(n, first);
    AudioBufferList l = f.list();
    const uint32_t s = ring.addFrames(l, nullptr, n, overwrite);
    if (stored)
        *stored = s;
}

// One row of the table: the steps run on a new ring of capacity 4, and the other fields are the
// state expected afterwards.
struct RingCase {
    const char* name;
    std::function<void(AudioRingBuffer&)> steps;
    uint32_t count;
    // A running position, not a slot number. It also counts frames that found no room: offering 6
    // to a ring of 4 gives head 6 either way. Reading, resizing and overwriteFrames() leave it
    // alone; clear() returns it to 0.
    int64_t head;
    std::vector<float> contents; // left channel, oldest first, read by copy
};

TEST(AudioRingBuffer, Cases)
{
    const std::vector<RingCase> cases = {
        {"capacity 4 holds 4", [](AudioRingBuffer& r) { add(r, 4, 1); }, 4, 4, {1, 2, 3, 4}},
        {"6 without overwrite store 4",
         [](AudioRingBuffer& r) {
             uint32_t s = 0;
             // Without overwrite the oldest frames win: 1 to 4 are stored, 5 and 6 are lost, and
             // the result is the number stored.
             add(r, 6, 1, false, &s);
             EXPECT_EQ(s, 4u);
         },
         4, 6, {1, 2, 3, 4}},
        {"6 with overwrite keep the newest 4",
         [](AudioRingBuffer& r) {
             uint32_t s = 0;
             // With overwrite all 6 are accepted, at the cost of the unread frames 1 and 2.
             add(r, 6, 1, true, &s);
             EXPECT_EQ(s, 6u);
         },
         4, 6, {3, 4, 5, 6}},
        {"reading 10 of 3 pads with silence",
         [](AudioRingBuffer& r) {
             add(r, 3, 1);
             std::vector<float> right;
             // This read consumes the frames, so the count ends at 0 while the head stays at 3.
             EXPECT_EQ(readLeft(r, 10, false, &right), (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
             EXPECT_EQ(right, (std::vector<float>{-1, -2, -3, 0, 0, 0, 0, 0, 0, 0}));
         },
         0, 3, {}},
        {"copy-only reads leave the count",
         [](AudioRingBuffer& r) {
             add(r, 3, 1);
             EXPECT_EQ(readLeft(r, 2, true), (std::vector<float>{1, 2}));
             EXPECT_EQ(readLeft(r, 2, true), (std::vector<float>{1, 2}));
         },
         3, 3, {1, 2, 3}},
        {"zero frames change nothing",
         [](AudioRingBuffer& r) {
             add(r, 2, 1);
             add(r, 0, 9);
             // An empty vector's data() may be null, so this also covers a zero-frame call with
             // null channel pointers.
             readLeft(r, 0);
         },
         2, 2, {1, 2}},
        {"clear empties and zeroes the positions",
         [](AudioRingBuffer& r) {
             add(r, 3, 1);
             r.clear();
         },
         0, 0, {}},
        {"setCapacity smaller keeps the newest",
         [](AudioRingBuffer& r) {
             add(r, 4, 1);
             // Frames 1 and 2 are dropped, yet the head stays at 4, so totalSamples() becomes 4 -
             // 2 = 2.
             r.setCapacity(2);
             EXPECT_EQ(r.capacity(), 2u);
         },
         2, 4, {3, 4}},
        {"setCapacity larger keeps all",
         [](AudioRingBuffer& r) {
             add(r, 3, 1);
             r.setCapacity(8);
             // Adding after the growth checks that the write position directly follows the frames
             // carried over.
             add(r, 2, 10);
         },
         5, 5, {1, 2, 3, 10, 11}},
        {"setCapacity of wrapped frames",
         [](AudioRingBuffer& r) {
             add(r, 4, 1);
             readLeft(r, 3);
             add(r, 3, 5); // 5 in the last slot, 6 and 7 from the start on
             // Four frames are held, 4 to 7; the new capacity of 3 drops the oldest, so 4 goes
             // although it was never read.
             r.setCapacity(3);
         },
         3, 7, {5, 6, 7}},
        {"setCapacity of frames ending at the last slot",
         [](AudioRingBuffer& r) {
             add(r, 4, 1);
             readLeft(r, 1);
             add(r, 1, 5); // head wraps to 0: the frames end exactly at the last slot
             r.setCapacity(6);
         },
         4, 5, {2, 3, 4, 5}},
        {"overwrite at head replaces the newest",
         [](AudioRingBuffer& r) {
             add(r, 4, 1);
             Frames f(2, 50);
             AudioBufferList l = f.list();
             // True selects the newest end: 3 and 4 are replaced in place, so count and head do
             // not move.
             EXPECT_TRUE(r.overwriteFrames(l, 2, true));
         },
         4, 4, {1, 2, 50, 51}},
        {"overwrite at head of wrapped frames",
         [](AudioRingBuffer& r) {
             add(r, 4, 1);
             readLeft(r, 2);
             add(r, 2, 5); // head is 1
             Frames f(2, 50);
             AudioBufferList l = f.list();
             // Of the frames held, 3 to 6, the last two are replaced, and these lie on both sides
             // of the wrap.
             EXPECT_TRUE(r.overwriteFrames(l, 2, true));
         },
         4, 6, {3, 4, 50, 51}},
        {"overwrite at tail replaces the oldest",
         [](AudioRingBuffer& r) {
             add(r, 3, 1);
             Frames f(2, 50);
             AudioBufferList l = f.list();
             // False selects the oldest end, so 1 and 2 are replaced and 3 stays.
             EXPECT_TRUE(r.overwriteFrames(l, 2, false));
         },
         3, 3, {50, 51, 3}},
        {"overwriting too many fails and changes nothing",
         [](AudioRingBuffer& r) {
             add(r, 2, 1);
             Frames f(3, 50);
             AudioBufferList l = f.list();
             // Must exist before the call, so that the message is captured.
             DiagnosticCapture log;
             // 3 frames do not fit over 2 stored ones, and the call refuses them all instead of
             // replacing what it could.
             EXPECT_FALSE(r.overwriteFrames(l, 3, true));
             EXPECT_TRUE(log.contains(QStringLiteral("Cannot overwrite 3 frames when ring buffer only contains 2 frames")));
         },
         2, 2, {1, 2}},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRingBuffer ring(2, 4, 4, 16000);
        c.steps(ring);
        EXPECT_EQ(ring.count(), c.count);
        EXPECT_EQ(ring.headSamplePosition(), c.head);
        // For the wrapped case this is 7 - 3 = 4, the number of frames that have already left the
        // ring.
        EXPECT_EQ(ring.totalSamples(), ring.headSamplePosition() - int64_t(ring.count()));
        EXPECT_EQ(ring.isEmpty(), c.count == 0);
        EXPECT_EQ(ring.isFull(), c.count == ring.capacity());
        // Reads only as many frames as the row lists; surplus frames would show in the count check
        // above.
        EXPECT_EQ(readLeft(ring, uint32_t(c.contents.size()), true), c.contents);
    }
}

TEST(AudioRingBuffer, BlockingReadWaitsForAWriter)
{
    // The last argument allows blocking reads. Capacity 64 leaves room for all 10 frames, however
    // late the reader starts.
    AudioRingBuffer ring(2, 4, 64, 16000, true);
    std::vector<float> got;
    std::thread reader([&] {
        Frames out(10, 0);
        AudioBufferList l = out.list();
        ring.getFrames(l, nullptr, 10, true, false);
        // Written on the reader's thread and read by the test only after join(), so it needs no
        // lock.
        got = out.left;
    });
    add(ring, 0, 0); // wakes the reader, which goes back to waiting
    add(ring, 4, 1);
    // 4 + 6 frames make up the 10 asked for, and only then does the blocking read return.
    add(ring, 6, 5);
    reader.join();
    EXPECT_EQ(got, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(AudioRingBufferDeathTest, ProgrammingErrorsStop)
{
    // The threadsafe style runs each death check in a newly started copy of the test program
    // instead of a bare fork, which matters in a binary that also starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AudioRingBuffer ring(2, 4, 4, 16000);
    Frames f(2, 1);
    AudioBufferList three = f.list();
    // Only two channel pointers were supplied, so the ring has to stop on the count before it
    // touches a third buffer.
    three.numberBuffers = 3;
    EXPECT_DEATH(ring.addFrames(three, nullptr, 2, false), "Expected 2 channels, but bufferList has 3 buffers");
    EXPECT_DEATH(ring.getFrames(three, nullptr, 2, false, false), "Expected 2 channels, but bufferList has 3 buffers");
    AudioBufferList two = f.list();
    AudioTimeStamp sampleTimeOnly;
    // A null time stamp is accepted elsewhere in these tests, but one that is given must carry a
    // host time; a sample time alone is not enough.
    sampleTimeOnly.flags = AudioTimeStamp::SampleTimeValid;
    EXPECT_DEATH(ring.addFrames(two, &sampleTimeOnly, 2, false), "Expected a valid host time in addFrames");
    // This ring was made without the blocking argument. The expected text is a regular expression,
    // hence the escaped parentheses.
    EXPECT_DEATH(ring.getFrames(two, nullptr, 2, true, false), "blocking getFrames\\(\\) is not supported");
}

} // namespace
