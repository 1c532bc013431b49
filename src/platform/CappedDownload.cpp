/*
 * Runs one GET under a size cap, sorts the reply into an Outcome, and turns a Result into a
 * sentence for the user. get refuses a bad address before any traffic. Otherwise two handlers on
 * the reply share a flag: the progress handler sets it and aborts, and the finish handler reads it
 * first and fills the Result. The caller then gives that Result to problemWith, where the status
 * code is judged.
 */
#include "platform/CappedDownload.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace CappedDownload {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

void get(QNetworkAccessManager* network, const QUrl& url, qint64 maxBytes, QObject* context,
         std::function<void(const Result&)> done)
{
    if (!isAllowedAddress(url)) {
        Result r;
        r.outcome = Outcome::BadAddress;
        done(r);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed, except one that would go from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60000);
    QNetworkReply* reply = network->get(request);
    // Shared, because both handlers below outlive this call.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge, maxBytes](qint64 received, qint64 total) {
                         // total is -1 while the length is unknown, so then only the received
                         // count can pass the cap. The flag is set before abort, because the reply
                         // then finishes with an error that would otherwise be reported as
                         // NetworkError.
                         if (received > maxBytes || total > maxBytes) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, tooLarge, maxBytes, done] {
        reply->deleteLater();
        Result r;
        if (*tooLarge) {
            r.outcome = Outcome::TooLarge;
            done(r);
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            r.outcome = Outcome::NetworkError;
            r.errorText = reply->errorString();
            done(r);
            return;
        }
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // One byte past the cap proves the body too large: with maxBytes 1000, up to 1001 bytes
        // are read and a size of 1001 is refused.
        r.body = reply->read(maxBytes + 1);
        if (r.body.size() > maxBytes) {
            r.body.clear();
            r.outcome = Outcome::TooLarge;
            done(r);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        r.outcome = length.isValid() && length.toLongLong() != r.body.size() ? Outcome::CutShort
                                                                             : Outcome::Received;
        done(r);
    });
}

QString problemWith(const Result& r, const QString& fileKind, Statuses accepted)
{
    switch (r.outcome) {
    case Outcome::TooLarge:
        return QStringLiteral("The reply is larger than %1 can be.").arg(fileKind);
    case Outcome::NetworkError:
        return r.errorText;
    case Outcome::BadAddress:
        return QStringLiteral("The address is not an https address.");
    case Outcome::Received:
    case Outcome::CutShort:
        break;
    }
    const bool statusAccepted = accepted == Statuses::Only200 ? r.status == 200 : r.status >= 200 && r.status <= 299;
    if (!statusAccepted)
        return QStringLiteral("The server answered with status %1.").arg(r.status);
    // Tested after the status, so a short reply with status 203 under Only200 is explained by its
    // status.
    if (r.outcome == Outcome::CutShort)
        return QStringLiteral("The reply was cut short.");
    return {};
}
} // namespace CappedDownload
