#pragma once
// Handing a finished log in: by e-mail (the desktop's mail composer opens a message to the
// sponsor with the Cabrillo file attached), through the sponsor's upload page in the browser,
// and, unless switched off, as an upload to the super-check-partial service.
#include <functional>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class Log;
class QNetworkAccessManager;

namespace LogSubmission {

// Settings and the secret's key.
inline QString shouldSubmitKey() { return QStringLiteral("ShouldSubmitToScp"); }
// Set once the operator has answered the question before the first upload.
inline QString uploadAskedKey() { return QStringLiteral("ScpUploadAsked"); }
// The service's address (scheme, host and port; the upload path is added). https, or http to
// this machine only.
inline QString serviceAddressKey() { return QStringLiteral("ScpServiceAddress"); }
inline QString uploadKeySecret() { return QStringLiteral("ScpUploadKey"); }
inline QString uploadPath() { return QStringLiteral("/api/v1/cabsubmit"); }
// The fixed time text the service expects in every upload.
inline QString uploadTimestamp() { return QStringLiteral("2019-01-01 00:00:00"); }
// Defaults given when the program was built (empty: none).
QString builtInServiceAddress();
QString builtInUploadKey();

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
QString sha256HashForText(const QString& text);
// The upload's JSON text (seven lines): the hash is taken over the key followed by the
// Cabrillo text, and the file is the same UTF-8 bytes of the Cabrillo text in Base64.
QByteArray uploadBody(const QString& cabrilloText, const QString& uploadKey);
// The address the upload goes to, or an empty URL when the setting names none that may be used.
QUrl uploadUrl(const QString& serviceAddress);

// What the mail launcher did: not started (no launcher), or finished with an exit code and its
// message (standard error, else standard output).
struct MailLaunch {
    bool started = false;
    int exitCode = 0;
    QString message;
};
using MailLauncher = std::function<MailLaunch(const QStringList& arguments)>;
// Replaces the launcher (null: xdg-email through QProcess with an argument list).
void setMailLauncher(MailLauncher launcher);
MailLaunch launchMail(const QStringList& arguments);
// The arguments given to the launcher: "--subject", subject, "--attach", file, then the
// recipient when it is a plain address.
QStringList mailArguments(const QString& subject, const QString& attachment, const QString& recipient);
// A plain e-mail address (no blanks, no leading "-", one "@", nothing a command line reads).
bool isPlainAddress(const QString& address);

// A page the browser action opens: http or https only.
bool isWebPage(const QUrl& url);
// Opens a page in the desktop's browser; false with the reason when it could not.
using UrlOpener = std::function<bool(const QUrl& url, QString* error)>;
// Replaces the opener (null: the desktop's).
void setUrlOpener(UrlOpener opener);

// The network the upload uses (null: one of its own; not owned).
void setNetworkAccessManager(QNetworkAccessManager* manager);

// Tells when an upload's reply has been handled (tests and the status window follow it).
class UploadMonitor : public QObject {
    Q_OBJECT
public:
    static UploadMonitor& shared();
signals:
    // status: the HTTP status, 0 when no reply came; sent: whether a request went out.
    void uploadFinished(int status);
};

// The two menu actions on a log. Mail: writes the Cabrillo file silently (stops when that
// fails), opens the composer, then uploads. Browser: the save-panel export, the sponsor's page,
// then the upload. Both upload only when the setting is on and the log is not a test log.
void submitLogViaEmail(Log& log);
void submitLogViaBrowser(Log& log);
// Composes the message (true when the composer opened).
bool sendCabrilloTo(Log& log, const QString& attachment, const QString& recipient);
// The upload's conditions and the upload itself. True when a request was sent.
bool sendLogToScp(Log& log);

} // namespace LogSubmission
