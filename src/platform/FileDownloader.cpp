/*
 * Downloads one file at a time and installs it at its target path, keeping a copy of the file it
 * replaces when the job names a place for it. start checks the address and sends the request,
 * received judges the reply, install writes the file, and finish closes the job by clearing
 * m_running, reporting a failure and calling done. Transfer, status, size, length and content are
 * tested in that order, so nothing is written to disk until the body has passed. The network
 * manager is made for the first request sent and reused afterwards.
 */
#include "platform/FileDownloader.h"

#include <memory>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "platform/AlertPresenter.h"
#include "platform/StatusLog.h"

namespace {
// Limits a stall and not the whole transfer: 60 seconds without any bytes abort it, while a slow
// one that keeps moving goes on.
constexpr int kTransferTimeoutMs = 60000;

bool isAccepted(int status, FileDownloader::Statuses accepted)
{
    // A status of 206, for instance, fails under Only200 and passes otherwise.
    return accepted == FileDownloader::Statuses::Only200 ? status == 200 : status >= 200 && status <= 299;
}

FileDownloader::Outcome failed(FileDownloader::Failure failure, int status, const QString& detail)
{
    FileDownloader::Outcome outcome;
    outcome.failure = failure;
    outcome.status = status;
    outcome.detail = detail;
    return outcome;
}
} // namespace

FileDownloader::FileDownloader(QObject* parent) : QObject(parent) {}
FileDownloader::~FileDownloader() = default;

bool FileDownloader::isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool FileDownloader::isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // QUrl keeps schemes in lower case, so an exact comparison is enough.
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

QString FileDownloader::tooLargeText(const QString& fileKind)
{
    return QStringLiteral("The reply is larger than %1 can be.").arg(fileKind);
}

QString FileDownloader::statusText(int status)
{
    return QStringLiteral("The server answered with status %1.").arg(status);
}

QString FileDownloader::cutShortText()
{
    return QStringLiteral("The reply was cut short.");
}

QString FileDownloader::noFolderText()
{
    return QStringLiteral("There is no application folder to keep the file in.");
}

FileDownloader::Reporter FileDownloader::statusAndAlert(const QString& statusFormat,
                                                        const QString& alertTitle)
{
    // The detail replaces %1 in the format: "Update failed: %1" becomes "Update failed: The reply
    // was cut short." With an empty title the alert is left unset.
    return [statusFormat, alertTitle](const Outcome& outcome) {
        Report report;
        report.statusLine = statusFormat.arg(outcome.detail);
        if (!alertTitle.isEmpty())
            report.alert = QLError::make(alertTitle, outcome.detail);
        return report;
    };
}

bool FileDownloader::start(Job job, Done done)
{
    // A job offered while another runs is not queued: false means its done will not be called.
    if (m_running)
        return false;
    const QUrl url = job.request.url;
    // On this path done runs before start returns, and true still means that the job was taken.
    if (!isAllowedAddress(url)) {
        // Refused before anything is sent.
        finish(job, failed(Failure::RefusedAddress, 0, job.refusedAddressText), done);
        return true;
    }
    m_running = true;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    for (const auto& [name, value] : job.request.headers)
        request.setRawHeader(name, value);
    const QByteArray& method = job.request.method;
    QNetworkReply* reply;
    if (method == "GET")
        reply = m_network->get(request);
    else if (method == "POST")
        reply = m_network->post(request, job.request.body);
    else
        reply = m_network->sendCustomRequest(request, method, job.request.body);

    // Past the cap (received or announced) the transfer is stopped at once.
    auto tooLarge = std::make_shared<bool>(false);
    // Copied now, because job is moved into the finish handler below while the progress handler
    // still needs the cap.
    const qint64 maxBytes = job.maxBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, tooLarge, maxBytes](qint64 received, qint64 total) {
                // An unknown total is -1 and cannot pass the cap. The flag is set before abort so
                // that the finish handler sees it, and testing it keeps later progress signals
                // from aborting again.
                if (!*tooLarge && (received > maxBytes || total > maxBytes)) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    // Bound to this object, so received is not called once it has gone. The handler keeps job and
    // done alive for as long as the transfer lasts.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, tooLarge, job = std::move(job), done = std::move(done)] {
                received(reply, *tooLarge, job, done);
            });
    return true;
}

void FileDownloader::received(QNetworkReply* reply, bool tooLarge, const Job& job, const Done& done)
{
    reply->deleteLater();
    // This is 0 when no HTTP response arrived.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the error, because the abort leaves an error on the reply that would be taken
    // for a network failure.
    if (tooLarge) {
        finish(job, failed(Failure::TooLarge, status, tooLargeText(job.fileKind)), done);
        return;
    }
    // Under Only200 a 404 becomes Status, while a status of 0, or a 200 whose connection was then
    // lost, becomes Network.
    if (reply->error() != QNetworkReply::NoError) {
        // In the network's own words; an error status is still a status failure.
        const Failure failure =
            status != 0 && !isAccepted(status, job.accepted) ? Failure::Status : Failure::Network;
        finish(job, failed(failure, status, reply->errorString()), done);
        return;
    }
    // Catches replies that Qt does not treat as errors, such as a 204 when only 200 is accepted.
    if (!isAccepted(status, job.accepted)) {
        finish(job, failed(Failure::Status, status, statusText(status)), done);
        return;
    }
    // Reading one byte more than allowed tells a full body from an oversized one: with a cap of
    // 500, a size of 500 passes and 501 is refused.
    const QByteArray body = reply->read(job.maxBytes + 1);
    if (body.size() > job.maxBytes) {
        finish(job, failed(Failure::TooLarge, status, tooLargeText(job.fileKind)), done);
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A reply without the header skips this test. An announced 1000 bytes with 900 received gives
    // CutShort.
    if (length.isValid() && length.toLongLong() != body.size()) {
        finish(job, failed(Failure::CutShort, status, cutShortText()), done);
        return;
    }
    // An empty text from check accepts the content; a job without a check goes straight on to
    // install.
    if (job.check) {
        const QString problem = job.check(body);
        if (!problem.isEmpty()) {
            finish(job, failed(Failure::Content, status, problem), done);
            return;
        }
    }
    const QString problem = install(job, body);
    if (!problem.isEmpty()) {
        finish(job, failed(Failure::Write, status, problem), done);
        return;
    }
    // Only this path hands the body to done; the outcomes built by failed leave it unset.
    Outcome outcome;
    outcome.status = status;
    outcome.body = body;
    finish(job, std::move(outcome), done);
}

QString FileDownloader::install(const Job& job, const QByteArray& body)
{
    const QString& path = job.targetPath;
    if (path.isEmpty())
        return noFolderText();
    // The new body goes to a temporary file beside the target first: a failure while writing
    // it leaves both the target and its previous copy as they were.
    QSaveFile out(path);
    // A partial write counts as a failure too. Returning without a commit discards the temporary
    // file.
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size())
        return QStringLiteral("Unable to write %1: %2").arg(path, out.errorString());
    // A first download has no old file to keep. The copy must be made before out.commit(), which
    // replaces the old contents; if that commit then fails, the copy simply equals the target
    // still in place.
    if (!job.previousCopyPath.isEmpty() && QFile::exists(path)) {
        QFile old(path);
        QSaveFile copy(job.previousCopyPath);
        if (!old.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
            return QStringLiteral("Unable to keep a backup of %1.").arg(path);
        const QByteArray previous = old.readAll();
        if (copy.write(previous) != previous.size() || !copy.commit())
            return QStringLiteral("Unable to write %1: %2").arg(job.previousCopyPath, copy.errorString());
    }
    // One rename puts the new contents in place.
    if (!out.commit())
        return QStringLiteral("Unable to write %1: %2").arg(path, out.errorString());
    return {};
}

void FileDownloader::finish(const Job& job, Outcome outcome, const Done& done)
{
    // Cleared before done is called, so that done can start the next job on this object.
    m_running = false;
    if (!outcome.ok()) {
        Report report;
        // Without a reporter the detail becomes the status line and no alert is set. A reporter
        // can keep a failure silent by leaving both the line and the alert empty.
        if (job.report)
            report = job.report(outcome);
        else
            report.statusLine = outcome.detail;
        if (!report.statusLine.isEmpty())
            StatusLog::shared().informUser(report.statusLine, report.showStatus);
        if (!report.alert.isNull())
            AlertPresenter::shared().showError(report.alert);
    }
    // Runs for failures as well as successes, after the user has been informed.
    if (done)
        done(outcome);
}
