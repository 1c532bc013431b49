#pragma once
#include <functional>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include "platform/Error.h"

class QNetworkAccessManager;
class QNetworkReply;

// The one way the program fetches a reference file (the country file, the partial-call file,
// the contest calendar) and installs it. One download goes, in this order, through:
//  - the address rule: https only; plain http only to this machine (127.0.0.0/8, ::1, localhost);
//  - a size cap on the reply body (the caller's);
//  - the status rule: 2xx only (or 200 only), anything else fails;
//  - a body shorter than its announced length fails;
//  - the caller's content check, which judges the whole body;
//  - an atomic write of the accepted body to the target file (QSaveFile), keeping the copy
//    the target held before as the "previous" file when the caller names one.
// A download that fails anywhere leaves the target file and its previous copy as they were,
// and is reported exactly once: at most one status line (StatusLog) and at most one alert
// (AlertPresenter), in the caller's words. Success is reported by the caller.
//
// One download at a time per downloader; everything runs on the downloader's thread.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    enum class Statuses { Only200, Any2xx };
    enum class Failure {
        None,
        RefusedAddress, // not https, nor plain http to this machine; nothing was sent
        Network,        // the transfer failed (no server, connection cut, time-out)
        Status,         // the server answered with a status that is not accepted
        TooLarge,       // the body is (or was announced) larger than the cap
        CutShort,       // the body is shorter than its announced length
        Content,        // the caller's check refused the body
        Write,          // the accepted body could not be installed
    };

    // What the server is asked: a GET by default; a POST (or any method) with a body and
    // extra headers for a form request.
    struct Request {
        QUrl url;
        QByteArray method = "GET";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    struct Outcome {
        Failure failure = Failure::None;
        int status = 0;  // the HTTP status, 0 when none came
        QString detail;  // why it failed, in one sentence (empty on success)
        QByteArray body; // the installed body (success only)
        bool ok() const { return failure == Failure::None; }
    };

    // How a failure is shown: a status line and an alert, each left out when empty/null.
    struct Report {
        QString statusLine;
        bool showStatus = false; // bring the status window forward
        QLError alert;
    };
    using Reporter = std::function<Report(const Outcome&)>;
    // The usual report: the status line statusFormat with the detail as %1, and an alert
    // titled alertTitle with the detail below it (no alert when alertTitle is empty).
    static Reporter statusAndAlert(const QString& statusFormat, const QString& alertTitle);

    struct Job {
        Request request;
        qint64 maxBytes = 0;
        Statuses accepted = Statuses::Any2xx;
        // What is fetched, for the sentence on a reply over the cap, e.g. "a country file".
        QString fileKind = QStringLiteral("the file");
        // The sentence for a refused address (the caller names the address its own way).
        QString refusedAddressText = QStringLiteral("The address is not an https address.");
        // Judges the body: empty when it is accepted, else why not (one sentence).
        std::function<QString(const QByteArray& body)> check;
        // Where the accepted body goes; empty: there is no folder to keep it in (a failure).
        QString targetPath;
        // Where the target's earlier contents go when a new body is installed; empty: kept nowhere.
        QString previousCopyPath;
        // How a failure is reported; unset: a status line holding the detail alone.
        Reporter report;
    };
    using Done = std::function<void(const Outcome&)>;

    explicit FileDownloader(QObject* parent = nullptr);
    ~FileDownloader() override;

    // Starts the job; done runs once when it has ended (at once for a refused address), after
    // the failure report. False, with nothing done, while another download of this downloader
    // is running.
    bool start(Job job, Done done);
    bool isRunning() const { return m_running; }

    static bool isLoopbackHost(const QString& host);
    static bool isAllowedAddress(const QUrl& url);

    // The sentences of the shared checks.
    static QString tooLargeText(const QString& fileKind);
    static QString statusText(int status);
    static QString cutShortText();
    static QString noFolderText();

private:
    void received(QNetworkReply* reply, bool tooLarge, const Job& job, const Done& done);
    static QString install(const Job& job, const QByteArray& body);
    void finish(const Job& job, Outcome outcome, const Done& done);

    QNetworkAccessManager* m_network = nullptr;
    bool m_running = false;
};
