/*
 * Decides whether the open log's score may go to each of two services, and sends it as a form
 * POST. A pass runs the two services one after the other: p_shouldPost gates on settings, log and
 * contest time, a LogScoreXml builder makes the document, and p_post resolves the address, encodes
 * the body and starts the transfer. The transfer ends in a lambda that lowers the in-flight count,
 * logs the distributor's non-200 replies and emits postFinished. Addresses pass through
 * checkAddress both when stored and when read, so a setting changed by other means is still tested
 * before use.
 */
#include "log/ScorePosting.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "contest/ContestRulesBase.h"
#include "log/Log.h"
#include "log/LogScoreXml.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcScorePosting, "ql.log.score-posting", QtInfoMsg)

namespace {
const char* addressKey(ScorePoster::Service s)
{
    return s == ScorePoster::Service::Scoreboard ? ScorePoster::kScoreboardAddressKey
                                                 : ScorePoster::kDistributorAddressKey;
}

QString serviceTitle(ScorePoster::Service s)
{
    return s == ScorePoster::Service::Scoreboard ? QStringLiteral("live scoreboard")
                                                 : QStringLiteral("score distributor");
}

// The standard reason phrases of HTTP (RFC 9110).
QString statusText(int status)
{
    // Redirect codes are listed because p_post does not follow redirects, so they can arrive as
    // final results.
    switch (status) {
    // Not an HTTP status: the value p_post gets when the reply carries no status attribute.
    case 0: return QStringLiteral("no response");
    case 200: return QStringLiteral("OK");
    case 201: return QStringLiteral("Created");
    case 202: return QStringLiteral("Accepted");
    case 204: return QStringLiteral("No Content");
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 303: return QStringLiteral("See Other");
    case 304: return QStringLiteral("Not Modified");
    case 307: return QStringLiteral("Temporary Redirect");
    case 308: return QStringLiteral("Permanent Redirect");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 408: return QStringLiteral("Request Timeout");
    case 409: return QStringLiteral("Conflict");
    case 410: return QStringLiteral("Gone");
    case 411: return QStringLiteral("Length Required");
    case 413: return QStringLiteral("Content Too Large");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 429: return QStringLiteral("Too Many Requests");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    // For example 418 gives "status 418".
    default: return QStringLiteral("status %1").arg(status);
    }
}

// Both pointers must be non-null. On success only url is written, on refusal only why, so a
// caller's url stays empty after a failure.
bool checkAddress(const QString& address, QUrl* url, QString* why)
{
    const QString text = address.trimmed();
    if (text.isEmpty()) {
        *why = QStringLiteral("no address is set");
        return false;
    }
    const QUrl u(text, QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != u"http" && u.scheme() != u"https") || u.host().isEmpty() ||
        u.hasQuery() || u.hasFragment() || !u.userInfo().isEmpty()) {
        *why = QStringLiteral("\"%1\" is not an http or https address").arg(text);
        return false;
    }
    *url = u;
    return true;
}
} // namespace

ScorePoster::ScorePoster(Environment env, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
{
}

ScorePoster::~ScorePoster() = default;

void ScorePoster::doPostScore()
{
    // The two decisions are independent.
    if (shouldPostToBCOps())
        doBlackCloudOpsBroadcast();
    if (shouldPostToDistributor())
        doDistributeScore();
}

bool ScorePoster::shouldPostToBCOps() const
{
    return p_shouldPost(kPostScoreKey, true);
}

bool ScorePoster::shouldPostToDistributor() const
{
    return p_shouldPost(kDistributeScoreKey, false);
}

// Tests run in order and the first refusal ends the decision. An unset callback is tolerated,
// because calling an empty std::function throws: no currentLog or isMember means no post, while no
// practiceEnabled means practice is off.
bool ScorePoster::p_shouldPost(const char* switchKey, bool needsMembership) const
{
    Log* log = m_env.currentLog ? m_env.currentLog() : nullptr;
    if (!log)
        return false;
    if (!UserDefaults::standard().boolean(QLatin1String(switchKey)))
        return false;
    if (needsMembership && !(m_env.isMember && m_env.isMember()))
        return false;
    if (m_env.practiceEnabled && m_env.practiceEnabled())
        return false;
    const ContestRulesBase* rules = log->contestRules();
    if (!rules || rules->isGeneralLogging())
        return false;
    if (log->isTestLog())
        return false;
    // Contests whose name begins with "Generic" skip the period tests below and are posted at any
    // time.
    if (rules->contestName().startsWith(QStringLiteral("Generic")))
        return true;
    const ContestEvent& event = log->contestEvent();
    if (!event.startDate.isValid())
        return false;
    const QDateTime now = Clock::shared().now();
    if (now < event.startDate)
        return false;
    // The difference is negative during the contest, so it passes; after the end it allows 60000
    // ms. With an end at 12:00:00, a pass at 12:01:00.000 still posts and one at 12:01:00.001 does
    // not. With passes a minute apart, this leaves room for one after the end to carry the final
    // score.
    return now.toMSecsSinceEpoch() - event.endDate().toMSecsSinceEpoch() <= 60 * 1000;
}

void ScorePoster::doBlackCloudOpsBroadcast()
{
    // The log is fetched again because this method can be called without the decision above; it
    // checks neither switches nor contest period.
    Log* log = m_env.currentLog ? m_env.currentLog() : nullptr;
    if (log)
        p_post(Service::Scoreboard, LogScoreXml::scoreXml(*log));
}

void ScorePoster::doDistributeScore()
{
    Log* log = m_env.currentLog ? m_env.currentLog() : nullptr;
    if (log)
        p_post(Service::Distributor, LogScoreXml::distributeScoreXmlWithBreakdown(*log, false));
}

void ScorePoster::p_post(Service service, const QString& document)
{
    // Leaves before the address is looked at, so an empty document never causes an address
    // message.
    if (document.isEmpty())
        return;
    QString problem;
    const QUrl url = serviceUrl(service, &problem);
    // A reference into the per-service array: the assignments below update the member, and one
    // service's problem does not silence the other's.
    QString& reported = m_reportedProblem[service == Service::Scoreboard ? 0 : 1];
    if (url.isEmpty()) {
        // Said once until the address changes, not every minute.
        if (reported != problem) {
            reported = problem;
            StatusLog::shared().informUser(
                QStringLiteral("The score is not posted to the %1: %2").arg(serviceTitle(service), problem), false);
        }
        return;
    }
    // A usable address forgets the old problem, so the same fault is reported again if it comes
    // back.
    reported.clear();

    const QByteArray body = formBody(document);
    // Kept before sending, so it holds the body whatever becomes of the transfer.
    m_lastPostedData = body;

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // A redirect ends the transfer with its 3xx status instead of sending the score on to another
    // address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Made at the first post and reused; as a child of this object it is deleted with it.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_network->post(request, body);
    ++m_inFlight;
    // Passing this as context drops the connection when the poster is destroyed, so the lambda
    // cannot run on a dead object.
    connect(reply, &QNetworkReply::finished, this, [this, reply, service] {
        --m_inFlight;
        // Deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        // Without an HTTP response the attribute is an invalid QVariant, and toInt gives 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (service == Service::Distributor && status != 200) {
            qCWarning(lcScorePosting, "Distribute Score POST response status: %s", qUtf8Printable(statusText(status)));
            QString response = QStringLiteral("%1 %2").arg(status).arg(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
            for (const auto& header : reply->rawHeaderPairs())
                response += QStringLiteral("\n%1: %2").arg(QString::fromLatin1(header.first),
                                                          QString::fromLatin1(header.second));
            // Limits the logged part of the body to 4096 bytes.
            const QByteArray replyBody = reply->readAll().left(4096);
            if (!replyBody.isEmpty())
                response += u'\n' + QString::fromUtf8(replyBody);
            qCWarning(lcScorePosting, "Distribute Score POST response\n%s", qUtf8Printable(response));
            if (reply->error() != QNetworkReply::NoError)
                qCWarning(lcScorePosting, "Distribute Score POST error\n%s", qUtf8Printable(reply->errorString()));
        }
        // Emitted for both services and any status, after the count was lowered, so a slot reading
        // postsInFlight no longer sees this transfer.
        emit postFinished(service, status);
    });
}

QString ScorePoster::lossyAscii(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 0x7f) {
            ascii = false;
            break;
        }
    // Pure ASCII text, the common case, is returned without normalizing or copying its characters.
    if (ascii)
        return text;
    // Compatibility decomposition splits a letter from its accents: "é" becomes "e" plus U+0301,
    // and the loop keeps the "e" and drops the mark. A letter with no decomposition, such as "ß",
    // becomes "?".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c.unicode() <= 0x7f) {
            out += c;
        } else if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining ||
                   c.category() == QChar::Mark_Enclosing) {
            continue; // an accent of the letter before
        } else {
            out += u'?';
            if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate())
                ++i; // one character, one "?"
        }
    }
    return out;
}

QByteArray ScorePoster::formBody(const QString& document)
{
    QString xml = document;
    // The field name is taken off before encoding and put back after, otherwise its "=" would
    // become "%3D". A document without the prefix gives the same body: "xml=<a>" and "<a>" both
    // give "xml=%3Ca%3E".
    if (xml.startsWith(QStringLiteral("xml=")))
        xml.remove(0, 4);
    return QByteArrayLiteral("xml=") + QUrl::toPercentEncoding(lossyAscii(xml));
}

bool ScorePoster::isMemberCall(const QString& call)
{
    const QString mine = call.trimmed().toUpper();
    // A blank call is never a member, even if the list holds a blank entry.
    if (mine.isEmpty())
        return false;
    for (const QString& member : UserDefaults::standard().stringArray(QLatin1String(kMemberCallsKey)))
        if (member.trimmed().toUpper() == mine)
            return true;
    return false;
}

bool ScorePoster::setServiceAddress(Service service, const QString& address, QString* error)
{
    const QString text = address.trimmed();
    // Empty text skips the check and is stored, which switches the service off.
    if (!text.isEmpty()) {
        QUrl url;
        QString why;
        if (!checkAddress(text, &url, &why)) {
            if (error)
                *error = why;
            return false;
        }
    }
    UserDefaults::standard().setString(QLatin1String(addressKey(service)), text);
    return true;
}

QUrl ScorePoster::serviceUrl(Service service, QString* problem)
{
    QUrl url;
    QString why;
    if (!checkAddress(UserDefaults::standard().string(QLatin1String(addressKey(service))), &url, &why)) {
        if (problem)
            *problem = why;
        return {};
    }
    url.setPath(service == Service::Scoreboard ? QStringLiteral("/submitscore.php") : QStringLiteral("/"));
    return url;
}
