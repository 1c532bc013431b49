// The bytes of a QSO list packet: written QSO by QSO, they are the very bytes of the packet's
// whole tree written at once, so stations of either kind read each other's lists.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QTimeZone>
#include <QUuid>

#include "net/QuorvelNetPackets.h"

using namespace QuorvelNetPackets;

namespace {
TransientQso qso(int i)
{
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(12, i % 60, i % 7), QTimeZone::utc());
    q.setTransmitFrequency(7025000 + quint64(i) * 100);
    q.mainReceiveFrequency = 7025000;
    q.subReceiveFrequency = quint64(i % 2) * 14025000;
    q.setModeKeepingReports(i % 2 ? QStringLiteral("CW") : QStringLiteral("USB"));
    q.receivedExchange.setCall(QStringLiteral("DL%1ABC").arg(i));
    q.receivedExchange.setSerial(QString::number(i + 1));
    q.sentExchange.setSerial(QString::number(i + 100));
    q.operatorCall = QStringLiteral("K1ZZ");
    q.stationName = QStringLiteral("Station ü");
    q.notes = i % 3 ? QString() : QStringLiteral("a note");
    q.flags = quint32(i);
    return q;
}

QByteArray asOneTree(Tag tag, const QList<TransientQso>& qsos, const QuorvelPeerID* replier)
{
    QCborArray list;
    for (const TransientQso& q : qsos) {
        QCborMap m = q.toCbor();
        m.insert(QStringLiteral("$class"), QStringLiteral("TransientQso"));
        list.append(m);
    }
    QCborArray root{qint64(tag), list};
    if (replier)
        root.append(replier->toCbor());
    return QCborValue(root).toCbor();
}
} // namespace

TEST(QuorvelNetPackets, QsoListsAreTheBytesOfTheWholeTree)
{
    const QuorvelPeerID peer{QUuid::createUuid(), QStringLiteral("Station B")};
    QList<TransientQso> qsos;
    for (int i = 0; i < 30; ++i)
        qsos.append(qso(i));
    qsos.append(TransientQso()); // no identifier, no time: keys left out
    struct Case {
        Tag tag;
        qsizetype count;
        const QuorvelPeerID* replier;
    };
    for (const Case& c : {Case{kDeleteQsos, 0, nullptr}, Case{kDeleteQsos, 1, nullptr},
                          Case{kReplaceAllQsos, qsos.size(), nullptr}, Case{kMergeReply, 0, &peer},
                          Case{kMergeReply, qsos.size(), &peer}}) {
        const QList<TransientQso> some = qsos.mid(0, c.count);
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << ", " << c.count << " QSOs");
        const QByteArray bytes = encodeQsos(c.tag, some, c.replier);
        EXPECT_EQ(bytes, asOneTree(c.tag, some, c.replier));
        const Decoded d = decode(bytes);
        ASSERT_EQ(d.failure, Failure::none) << d.reason.toStdString();
        EXPECT_EQ(d.packet->qsos.size(), some.size());
    }
}
