/*
 * Collects each connection's bytes in m_buffers until a whole request is there, records it and
 * answers from the response queue. onNewConnection() wires the socket, onReadyRead() parses again
 * from the start of the buffer as more arrives, and respond() writes the answer and closes.
 * Responses are used in the order they were queued, whichever connection asks.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr qsizetype kMaxRequestBytes = 16 * 1024 * 1024;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::isListening() const
{
    return m_server->isListening();
}
quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::enqueue(const Response& response)
{
    m_responses.enqueue(response);
}

void LoopbackHttpServer::enqueue(int status, const QByteArray& body, const QByteArray& contentType)
{
    Response r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Status";
    r.headers.append({"Content-Type", contentType});
    r.body = body;
    enqueue(r);
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Drops the buffer with the socket, so the table keeps no entry for a deleted key.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        // abort() emits disconnected, which removes this buffer, so the reference must not be used
        // afterwards.
        socket->abort();
        return;
    }
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request req;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    req.method = requestLine.value(0);
    req.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0, and the request is then complete at the blank
    // line.
    const qsizetype length = req.headers.value("content-length", "0").toLongLong();
    if (buffer.size() - (headerEnd + 4) < length)
        return; // wait for the rest of the body
    req.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    m_requests.append(req);
    // Emitted before respond(), so a directly connected slot can still queue the response to this
    // very request.
    emit requestReceived(int(m_requests.size()) - 1);
    respond(socket);
}

void LoopbackHttpServer::respond(QTcpSocket* socket)
{
    Response r;
    if (m_responses.isEmpty()) {
        r.status = 404;
        r.reason = "Not Found";
    } else {
        r = m_responses.dequeue();
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : r.headers) {
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    // The full body size is announced even when the body is cut short, which lets the client tell
    // that bytes are missing.
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += r.closeAfterBodyBytes < 0 ? r.body : r.body.left(r.closeAfterBodyBytes);
    socket->write(out);
    // abort() discards what is still unsent, so the data is flushed first; disconnectFromHost()
    // sends the rest before closing.
    socket->flush();
    if (r.closeAfterBodyBytes >= 0)
        socket->abort();
    else
        socket->disconnectFromHost();
}
