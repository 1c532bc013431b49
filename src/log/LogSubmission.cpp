/*
 * Hands a finished Cabrillo log to the operator's mail program or browser, and sends a copy to the
 * Super Check Partial service. Both submit functions export the file first and end in
 * sendLogToScp, whatever became of the mail or page. The upload passes its checks in turn
 * (preference, consent, address, key) before post() runs, and its result arrives later through
 * UploadMonitor. The mail launcher, URL opener and network manager sit in replaceable slots that
 * are looked up at each use, so a replacement takes effect from the next call.
 */
#include "log/LogSubmission.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include "contest/ContestRulesBase.h"
#include "log/CabrilloWriter.h"
#include "log/Log.h"
#include "platform/AlertPresenter.h"
#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#ifndef QL_SCP_SERVICE_ADDRESS
#define QL_SCP_SERVICE_ADDRESS ""
#endif
#ifndef QL_SCP_UPLOAD_KEY
#define QL_SCP_UPLOAD_KEY ""
#endif

namespace LogSubmission {

namespace {
MailLauncher& mailLauncher()
{
    // A function-local static is built on first use, so the setter may run before anything else
    // here has.
    static MailLauncher launcher;
    return launcher;
}
UrlOpener& urlOpener()
{
    static UrlOpener opener;
    return opener;
}
QPointer<QNetworkAccessManager>& injectedManager()
{
    // QPointer clears itself when the manager is destroyed, so network() then falls back to its
    // own one instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}
QNetworkAccessManager& network()
{
    if (injectedManager())
        return *injectedManager();
    // Created once, on the first request without an injected manager, and owned by the shared
    // monitor.
    static QNetworkAccessManager* own = new QNetworkAccessManager(&UploadMonitor::shared());
    return *own;
}

// Blocks the caller until xdg-email ends, at most about a minute. `started` separates a missing
// program from one that ran and failed, which sendCabrilloTo reports differently.
MailLaunch runXdgEmail(const QStringList& arguments)
{
    MailLaunch result;
    QProcess process;
    process.setProgram(QStringLiteral("xdg-email"));
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted()) {
        result.message = process.errorString();
        return result;
    }
    result.started = true;
    // Closing the write channel gives the program end-of-file on its standard input, so it cannot
    // wait there for text.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        result.exitCode = -1;
        // The error text is taken before kill(), which would replace the timeout with a crash
        // error. The second wait lets the killed process end before QProcess is destroyed.
        result.message = process.errorString();
        process.kill();
        process.waitForFinished();
        return result;
    }
    // The exit code means something only after a normal exit; a crash becomes -1, as a timeout
    // does, so callers need only test for non-zero.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (result.message.isEmpty())
        result.message = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return result;
}

bool openInBrowser(const QUrl& url, QString* error)
{
    if (urlOpener())
        return urlOpener()(url, error);
    if (QDesktopServices::openUrl(url))
        return true;
    if (error)
        *error = QObject::tr("the desktop has no program to open it");
    return false;
}

// Whether the question before the first upload has been answered yes; asks when not yet asked.
bool operatorAgreesToUpload()
{
    UserDefaults& d = UserDefaults::standard();
    // True here means only that the question was asked. An earlier No is caught before this call,
    // because it cleared the preference that sendLogToScp tests first.
    if (d.boolean(uploadAskedKey()))
        return true;
    Alert alert;
    alert.messageText = QObject::tr("Send your logs to the Super Check Partial service?");
    alert.informativeText =
        QObject::tr("Submitted logs are also sent, whole (with your name and address), to the Super Check "
                    "Partial service, which builds its call-sign database from them. You can change this "
                    "later in the Cabrillo preferences.");
    alert.buttons = {QObject::tr("Yes"), QObject::tr("No")};
    alert.style = Alert::Style::Informational;
    const int answer = AlertPresenter::shared().runModal(alert);
    d.setBool(uploadAskedKey(), true);
    // Button 0 is Yes; every other result counts as No and also turns the preference off, so later
    // submissions stop without asking.
    if (answer != 0) {
        d.setBool(shouldSubmitKey(), false);
        return false;
    }
    return true;
}

// Returns as soon as the request is queued. The reply is handled in the lambda below, which ends
// with uploadFinished on success and failure alike.
void post(const QUrl& url, const QByteArray& body)
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("User-Agent", "QuorvelLogger");
    // Redirects are not followed, so the log goes to the checked address only; a 3xx answer is
    // reported as a failure below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network().post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, &UploadMonitor::shared(), [reply] {
        // deleteLater() frees the reply once control is back in the event loop, so the rest of
        // this handler may still read from it.
        reply->deleteLater();
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // 0 stands for no HTTP answer at all, such as a refused connection, and is passed on to
        // uploadFinished as such.
        const int status = statusValue.isValid() ? statusValue.toInt() : 0;
        if (status == 200) {
            StatusLog::shared().informUser(QStringLiteral("Current log submitted for Super Check Partial"), false);
        } else {
            // A 404 with its reason gives "404 Not Found"; an answer without a reason phrase
            // leaves "404 " with a trailing blank, which trimmed() removes below.
            const QString wording =
                status ? QStringLiteral("%1 %2").arg(status).arg(
                             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                       : QStringLiteral("no response");
            qWarning().noquote() << QStringLiteral("SendLogToSCP response status: %1").arg(wording.trimmed());
            // Only the first 4096 bytes of the answer are logged, so a long error page cannot
            // flood the log.
            qWarning().noquote() << QStringLiteral("SendLogToSCP response\n%1")
                                        .arg(QString::fromUtf8(reply->readAll().left(4096)));
            if (reply->error() != QNetworkReply::NoError)
                qWarning().noquote() << QStringLiteral("SendLogToSCP error\n%1").arg(reply->errorString());
        }
        emit UploadMonitor::shared().uploadFinished(status);
    });
}
} // namespace

QString builtInServiceAddress() { return QStringLiteral(QL_SCP_SERVICE_ADDRESS); }
QString builtInUploadKey() { return QStringLiteral(QL_SCP_UPLOAD_KEY); }

QString sha256HashForText(const QString& text)
{
    // Hashes the UTF-8 form and returns 64 lower-case hexadecimal digits.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray uploadBody(const QString& cabrilloText, const QString& uploadKey)
{
    const QByteArray file = cabrilloText.toUtf8();
    // The digest covers the key's bytes followed directly by the file's, in that order; swapping
    // the two calls would give another hash. The key itself is not put in the body.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(uploadKey.toUtf8());
    hash.addData(file);
    QByteArray body;
    // Base64 turns 3 bytes into 4 characters, so a file of 3000 bytes takes 4000; the extra 256
    // leave room for the other fields.
    body.reserve(file.size() * 4 / 3 + 256);
    body += "{\n";
    body += "  \"Version\":   \"1.0\",\n";
    body += "  \"Logger\":    \"QuorvelLogger\",\n";
    body += "  \"Timestamp\": \"" + uploadTimestamp().toLatin1() + "\",\n";
    // Hexadecimal and Base64 text contain no quotes or backslashes, so both go into the JSON
    // without escaping.
    body += "  \"Hash\":      \"" + hash.result().toHex() + "\",\n";
    body += "  \"File\":      \"" + file.toBase64() + "\"\n";
    body += "}\n";
    return body;
}

// Returns an empty URL for an address it does not accept, which sendLogToScp takes as "not set".
// User names and passwords in the address are refused.
QUrl uploadUrl(const QString& serviceAddress)
{
    QUrl url(serviceAddress.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    // QHostAddress understands numeric addresses only and does not look names up, so "localhost"
    // needs its own comparison. Plain http is accepted for these hosts alone.
    const bool loopback = QHostAddress(url.host()).isLoopback() || url.host() == u"localhost";
    if (scheme != u"https" && !(scheme == u"http" && loopback))
        return {};
    // Only scheme, host and port of the configured address survive; its path is replaced, and its
    // query and fragment are dropped.
    url.setPath(uploadPath());
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

void setMailLauncher(MailLauncher launcher) { mailLauncher() = std::move(launcher); }

MailLaunch launchMail(const QStringList& arguments)
{
    // A launcher that has been set replaces xdg-email altogether; setting an empty one brings
    // xdg-email back.
    return mailLauncher() ? mailLauncher()(arguments) : runXdgEmail(arguments);
}

bool isPlainAddress(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._%+=~!#$&'*/?^`{|}-]+@[A-Za-z0-9.-]+$"));
    // The pattern itself allows a leading dash, so "-x@host" would match; it is refused separately
    // because xdg-email would read it as an option.
    return !address.startsWith(u'-') && plain.match(address).hasMatch();
}

QStringList mailArguments(const QString& subject, const QString& attachment, const QString& recipient)
{
    QStringList arguments{QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachment};
    // Without a plain address the recipient is left out, and the message is composed for the
    // operator to address.
    if (isPlainAddress(recipient))
        arguments << recipient;
    return arguments;
}

bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

void setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

void setNetworkAccessManager(QNetworkAccessManager* manager) { injectedManager() = manager; }

UploadMonitor& UploadMonitor::shared()
{
    // Never deleted, so it remains valid as the context of replies that finish late.
    static UploadMonitor* monitor = new UploadMonitor;
    return *monitor;
}

bool sendCabrilloTo(Log& log, const QString& attachment, const QString& recipient)
{
    const QString subject = QStringLiteral("%1 %2").arg(log.category().sentExchange.call(),
                                                        CabrilloWriter::cabrilloContestName(log.contestRules()));
    // An unusable address is only logged: the mail is still composed, without a recipient. An
    // empty one is normal and gives no warning.
    if (!recipient.isEmpty() && !isPlainAddress(recipient))
        qWarning().noquote() << QStringLiteral("Log submission address not used: %1").arg(recipient);
    const MailLaunch launch = launchMail(mailArguments(subject, attachment, recipient));
    if (!launch.started) {
        StatusLog::shared().informUser(
            QObject::tr("No e-mail launcher (xdg-email) could be started: %1. Install xdg-utils to submit by "
                        "e-mail.")
                .arg(launch.message),
            true);
        return false;
    }
    if (launch.exitCode != 0) {
        qWarning().noquote() << QStringLiteral("xdg-email exited with %1: %2").arg(launch.exitCode).arg(launch.message);
        Alert alert;
        alert.messageText = QStringLiteral("Submit via e-mail failed.");
        alert.informativeText = launch.message;
        AlertPresenter::shared().runModal(alert);
        return false;
    }
    // Exit code 0 means the message was handed to the mail program, not that it was sent, hence
    // the reminder to the operator.
    Alert alert;
    alert.messageText = QStringLiteral("Message Composed.");
    alert.informativeText = QStringLiteral("Activate Mail to send the message.");
    alert.style = Alert::Style::Informational;
    AlertPresenter::shared().runModal(alert);
    return true;
}

// True means the upload got as far as asking for the key. A missing key or a failed request does
// not change that result.
bool sendLogToScp(Log& log)
{
    UserDefaults& d = UserDefaults::standard();
    if (!d.boolean(shouldSubmitKey()) || log.isTestLog())
        return false;
    if (!operatorAgreesToUpload())
        return false;
    // A stored address wins over the built-in one even when it is blank; a blank one gives an
    // empty URL and ends in the message below.
    const QString address = d.hasStoredValue(serviceAddressKey()) ? d.string(serviceAddressKey())
                                                                  : builtInServiceAddress();
    const QUrl url = uploadUrl(address);
    if (url.isEmpty()) {
        StatusLog::shared().informUser(
            QObject::tr("Log not sent to Super Check Partial: no usable service address is set."), false);
        return false;
    }
    const QString text = CabrilloWriter::constructCabrilloContent(log);
    // The callback holds copies of the URL and text and never touches the log, so it can run after
    // this function has returned.
    SecretStore::shared().readSecret(uploadKeySecret(), [url, text](const SecretResult& result) {
        // The built-in key is used only when no secret is found; a stored but empty one stops the
        // upload.
        const QString key = result.found ? result.secret : builtInUploadKey();
        if (key.isEmpty()) {
            StatusLog::shared().informUser(
                QObject::tr("Log not sent to Super Check Partial: no upload key is set."), false);
            return;
        }
        post(url, uploadBody(text, key));
    });
    return true;
}

void submitLogViaEmail(Log& log)
{
    QString path;
    // A file that could not be written is not attached (the export has shown why); the upload
    // does not need it.
    if (CabrilloWriter::silentlyExportCabrillo(log, &path)) {
        // A log without contest rules still gets its mail, with no recipient filled in.
        const ContestRulesBase* rules = log.contestRules();
        sendCabrilloTo(log, path, rules ? rules->logSubmissionEmailAddress() : QString());
    }
    sendLogToScp(log);
}

void submitLogViaBrowser(Log& log)
{
    CabrilloWriter::exportCabrillo(log);
    const ContestRulesBase* rules = log.contestRules();
    const QUrl page = rules ? rules->logSubmissionWebSite() : QUrl();
    // A contest without a submission page is passed over silently; one with an address that is not
    // http or https is reported to the operator.
    if (page.isValid() && !page.isEmpty()) {
        if (!isWebPage(page)) {
            StatusLog::shared().informUser(
                QObject::tr("Not opening contest website %1: only web pages are opened.").arg(page.toString()), true);
        } else {
            QString error;
            if (!openInBrowser(page, &error))
                StatusLog::shared().informUser(
                    QStringLiteral("Unable to open contest website %1: %2").arg(page.toString(), error), true);
        }
    }
    sendLogToScp(log);
}

} // namespace LogSubmission
