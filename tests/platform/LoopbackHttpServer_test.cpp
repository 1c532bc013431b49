// The loopback server that download tests talk to: scripted answers, recorded requests, and
// transfers cut off mid-body.
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// Runs the event loop until the reply finishes (bounded), without sleeping.
void waitFor(QNetworkReply* reply)
{
    // A reply that never finishes ends the wait after 10 seconds without any failure here; the
    // caller's own checks then run on an unfinished reply and report it.
    const QDeadlineTimer deadline(10000);
    while (!reply->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}
} // namespace

TEST(LoopbackHttpServer, AnswersInOrderRecordsRequestsAndCutsTransfers)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    EXPECT_EQ(server.url("/x").host(), "127.0.0.1");

    server.enqueue(200, "first body");
    LoopbackHttpServer::Response cut;
    cut.body = QByteArray(1000, 'z');
    // The connection is to end after 10 of the 1000 body bytes, so the client must report an error
    // instead of passing off a short body as complete.
    cut.closeAfterBodyBytes = 10;
    server.enqueue(cut);

    QNetworkAccessManager nam;
    QNetworkRequest post(server.url("/cgi-bin/upload?x=1"));
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    post.setRawHeader("X-Test", "yes");
    QNetworkReply* first = nam.post(post, "a=1&b=2");
    waitFor(first);
    EXPECT_EQ(first->error(), QNetworkReply::NoError);
    EXPECT_EQ(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(first->readAll(), "first body");

    QNetworkReply* second = nam.get(QNetworkRequest(server.url("/file.dat")));
    waitFor(second);
    EXPECT_NE(second->error(), QNetworkReply::NoError); // the body stopped short

    // Both queued answers are used up by now, so this request shows what an empty queue gives: a
    // 404, not a hang.
    QNetworkReply* third = nam.get(QNetworkRequest(server.url("/nothing-left")));
    waitFor(third);
    EXPECT_EQ(third->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

    // This has to be an ASSERT because the lines below index into the list. The unscripted third
    // request is recorded as well.
    ASSERT_EQ(server.requests().size(), 3);
    const auto& r0 = server.requests()[0];
    EXPECT_EQ(r0.method, "POST");
    EXPECT_EQ(r0.path, "/cgi-bin/upload?x=1");
    // The header was sent as X-Test but is looked up in lower case. The path above keeps its query
    // string.
    EXPECT_EQ(r0.headers.value("x-test"), "yes");
    EXPECT_EQ(r0.body, "a=1&b=2");
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].path, "/file.dat");
    delete first;
    delete second;
    delete third;
}
