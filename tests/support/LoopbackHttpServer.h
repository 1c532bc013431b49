#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests of downloads and uploads.
// It answers each request with the next scripted response (404 when none is left), records
// every request, and closes the connection after each response.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers; // Content-Length is added unless given
        QByteArray body;
        // Sends the headers (with the full Content-Length) and only this many body bytes, then
        // closes the connection: a transfer cut off mid-body. -1 sends everything.
        qsizetype closeAfterBodyBytes = -1;
    };
    struct Request {
        QByteArray method;
        QByteArray path;                       // with the query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QUrl url(const QString& path = QStringLiteral("/")) const; // http://127.0.0.1:<port><path>

    void enqueue(const Response& response);
    void enqueue(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");

    const QList<Request>& requests() const { return m_requests; }
    int pendingResponses() const { return int(m_responses.size()); }

signals:
    void requestReceived(int index);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket);

    QTcpServer* m_server;
    QQueue<Response> m_responses;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
