// The shared download path over a loopback server: what each kind of reply comes back as, and
// the one sentence a caller shows for it.
#include "platform/CappedDownload.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>

namespace {
using CappedDownload::Outcome;
using CappedDownload::Statuses;

// Turns the callback into a return value by handling events until the reply arrives. After ten
// seconds without one it gives back a default Result, and the caller's checks decide.
CappedDownload::Result fetch(QNetworkAccessManager& nam, const QUrl& url, qint64 maxBytes)
{
    QObject context;
    std::optional<CappedDownload::Result> result;
    CappedDownload::get(&nam, url, maxBytes, &context, [&](const CappedDownload::Result& r) { result = r; });
    const QDeadlineTimer deadline(10000);
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result.value_or(CappedDownload::Result{});
}

TEST(CappedDownload, RepliesAndWhatTheCallerIsTold)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    QNetworkAccessManager nam;
    LoopbackHttpServer::Response cut;
    cut.body = QByteArray(500, 'x');
    cut.closeAfterBodyBytes = 100;
    struct Case {
        const char* name;
        LoopbackHttpServer::Response response;
        Outcome outcome;
        // The two texts differ only where the status matters: a 203 is Received either way, and
        // problemWith() objects to it when the caller accepts only 200.
        const char* only200;  // what a caller accepting only 200 is told ("" for nothing)
        const char* any2xx;
    };
    const Case cases[] = {
        {"whole reply", {200, "OK", {}, "W1AW\n", -1}, Outcome::Received, "", ""},
        {"accepted only as 2xx", {203, "Non-Authoritative Information", {}, "W1AW\n", -1}, Outcome::Received,
         "The server answered with status 203.", ""},
        {"over the cap", {200, "OK", {}, QByteArray(2000, 'x'), -1}, Outcome::TooLarge,
         "The reply is larger than a test file can be.", "The reply is larger than a test file can be."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.response);
        // With a cap of 1000 bytes the five-byte body passes and the 2000-byte body is TooLarge.
        const CappedDownload::Result r = fetch(nam, server.url("/file"), 1000);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(CappedDownload::problemWith(r, "a test file", Statuses::Only200), QString(c.only200));
        EXPECT_EQ(CappedDownload::problemWith(r, "a test file", Statuses::Any2xx), QString(c.any2xx));
    }

    // A connection closed mid-body and an error status are network errors in the network's words.
    server.enqueue(cut);
    // Queued behind the cut reply, so the first turn of the loop meets the broken connection and
    // the second the error status. The same checks hold for both.
    server.enqueue(500, "broken");
    for (int i = 0; i < 2; ++i) {
        const CappedDownload::Result failed = fetch(nam, server.url("/file"), 1000);
        EXPECT_EQ(failed.outcome, Outcome::NetworkError);
        // For a network error the sentence is the network's own text, without the name of the file
        // kind.
        EXPECT_EQ(CappedDownload::problemWith(failed, "a test file", Statuses::Any2xx), failed.errorText);
        EXPECT_FALSE(failed.errorText.isEmpty());
    }
    // A length that the body falls short of, without the network noticing.
    CappedDownload::Result shortBody;
    // Filled in by hand, with a good status, so that the sentence can come only from the outcome.
    shortBody.outcome = Outcome::CutShort;
    shortBody.status = 200;
    EXPECT_EQ(CappedDownload::problemWith(shortBody, "a test file", Statuses::Only200), "The reply was cut short.");

    // Plain http to a host that is not this computer is turned down as an address, and the caller
    // still gets a sentence to show.
    const CappedDownload::Result refused = fetch(nam, QUrl("http://example.invalid/file"), 1000);
    EXPECT_EQ(refused.outcome, Outcome::BadAddress);
    EXPECT_FALSE(CappedDownload::problemWith(refused, "a test file", Statuses::Any2xx).isEmpty());
    // Three table rows and two failures make five requests; the refused fetch adds none.
    EXPECT_EQ(server.requests().size(), 5) << "the refused address was never asked";
}
} // namespace
