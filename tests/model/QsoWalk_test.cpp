// A walk over QSOs asks the memory for texts ahead of its place. Whatever the list's length and
// the count asked for, it must visit exactly the first elements, in order, each as it is (a null
// pointer included), and leave every exchange as it was: held texts, shared blocks and all.
#include "model/QsoWalk.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// QSOs whose exchanges take every form a block can have: none, shared with the QSO before, a
// text freed from its slot, all twelve texts.
QList<TransientQso> sampleQsos(int n)
{
    QList<TransientQso> qsos;
    Exchange sent;
    sent.setCall(QStringLiteral("G4XYZ"));
    sent.setReport(QStringLiteral("599"));
    for (int i = 0; i < n; ++i) {
        TransientQso q;
        switch (i % 4) {
        case 0:
            break; // no texts at all
        case 1:
            q.receivedExchange.setCall(QStringLiteral("K%1ABC").arg(i));
            q.receivedExchange.setZone(QStringLiteral("5"));
            q.sentExchange = sent;
            break;
        case 2:
            q.receivedExchange.setCall(QStringLiteral("DL%1A").arg(i));
            q.receivedExchange.setInfo(QStringLiteral("X"));
            q.receivedExchange.setInfo(QString()); // its slot freed
            q.sentExchange = sent;
            break;
        default:
            for (int f = 0; f < Exchange::kFieldCount; ++f)
                q.receivedExchange.setText(Exchange::Field(f), QStringLiteral("t%1-%2").arg(i).arg(f));
            break;
        }
        qsos.append(q);
    }
    return qsos;
}

TEST(QsoWalk, VisitsExactlyTheFirstElementsInOrderAndChangesNothing)
{
    struct Case {
        int size;
        qsizetype count;
    };
    const Case cases[] = {
        {0, 0},   {0, 5},   {1, 1},   {1, 0},   {3, 3},    {4, 4},     {5, 5},     {8, 8},
        {9, 9},   {9, 4},   {9, 8},   {12, 13}, {20, 20},  {20, 11},   {40, 1000}, {40, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", count " << c.count);
        const QList<TransientQso> qsos = sampleQsos(c.size);
        const QList<TransientQso> before = qsos;
        std::vector<const TransientQso*> seen;
        QsoWalk::forEach(qsos, c.count, [&](const TransientQso& q) { seen.push_back(&q); });
        ASSERT_EQ(qsizetype(seen.size()), qMin(c.count, qsizetype(c.size)));
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], &qsos.at(qsizetype(i))) << "element " << i;
        // A walk with a loop of its own asks for the same texts ahead, place by place.
        QsoWalk::prefetchStart(qsos, qMin(c.count, qsizetype(c.size)));
        for (qsizetype i = 0; i < qMin(c.count, qsizetype(c.size)); ++i)
            QsoWalk::prefetchAhead(qsos, i, qMin(c.count, qsizetype(c.size)));
        std::vector<const TransientQso*> read;
        QsoWalk::forEachReading(&TransientQso::sentExchange, qsos, [&](const TransientQso& q) { read.push_back(&q); });
        ASSERT_EQ(qsizetype(read.size()), qsos.size());
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], &qsos.at(qsizetype(i))) << "element " << i;
        for (int i = 0; i < c.size; ++i) {
            EXPECT_EQ(qsos.at(i).receivedExchange.texts(), before.at(i).receivedExchange.texts());
            EXPECT_EQ(qsos.at(i).sentExchange.texts(), before.at(i).sentExchange.texts());
            if (i % 4 == 1 || i % 4 == 2) {
                EXPECT_TRUE(qsos.at(i).sentExchange.sharesTextsWith(before.at(i).sentExchange));
            }
        }
    }
}

TEST(QsoWalk, APointerListIsWalkedWholeNullPointersIncluded)
{
    const QList<TransientQso> qsos = sampleQsos(30);
    QList<const TransientQso*> pointers;
    for (int i = 0; i < qsos.size(); ++i) {
        pointers.append(i % 7 == 3 ? nullptr : &qsos.at(i));
        if (i % 5 == 0)
            pointers.append(nullptr);
    }
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "reading one exchange" : "reading every text");
        std::vector<const TransientQso*> seen;
        const auto see = [&](const TransientQso* q) { seen.push_back(q); };
        if (light)
            QsoWalk::forEachReading(&TransientQso::receivedExchange, pointers, see);
        else
            QsoWalk::forEach(pointers, see);
        ASSERT_EQ(qsizetype(seen.size()), pointers.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], pointers.at(qsizetype(i))) << "element " << i;
    }
}

} // namespace
