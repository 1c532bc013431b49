#include "radio/panadapter/K4PanadapterDataStream.h"

#include "platform/Logging.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

namespace {
K4PanadapterDataStream::Factory& factory()
{
    static K4PanadapterDataStream::Factory f;
    return f;
}
} // namespace

K4PanadapterDataStream::K4PanadapterDataStream(const PanadapterDataAdjuster* radio, int radioNumber)
    : m_radio(radio), m_radioNumber(radioNumber), m_thread(new QThread), m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("K4dBPerBinStream"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

K4PanadapterDataStream::~K4PanadapterDataStream()
{
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

std::unique_ptr<K4PanadapterDataStream> K4PanadapterDataStream::create(const PanadapterDataAdjuster* radio,
                                                                       int radioNumber)
{
    if (const Factory& f = factory())
        return f(radio, radioNumber);
    return std::make_unique<K4PanadapterDataStream>(radio, radioNumber);
}

void K4PanadapterDataStream::setFactory(Factory f)
{
    factory() = std::move(f);
}

int K4PanadapterDataStream::indexForStreamType(char16_t type)
{
    switch (type) {
    case u'A': return 0;
    case u'B': return 1;
    case u'Y': return 2;
    case u'Z': return 3;
    default:
        qCWarning(lcRadioBase, "Error: Unsupported K4PanadapterStreamType %s",
                  qUtf8Printable(QString(QChar(type))));
        return -1;
    }
}

K4PanadapterDataStream::Token K4PanadapterDataStream::addListener(Listener listener, char16_t type)
{
    QMutexLocker lock(&m_lock);
    const int index = indexForStreamType(type);
    const Token token = m_nextToken++;
    m_listeners[type].append({token, std::move(listener)});
    if (index >= 0)
        m_subscribed[index] = true;
    return token;
}

void K4PanadapterDataStream::removeListener(Token token, char16_t type)
{
    QMutexLocker lock(&m_lock);
    auto it = m_listeners.find(type);
    if (it != m_listeners.end()) {
        for (qsizetype i = 0; i < it->size(); ++i) {
            if (it->at(i).first == token) {
                it->removeAt(i);
                if (it->isEmpty()) {
                    m_listeners.erase(it);
                    const int index = indexForStreamType(type);
                    if (index >= 0)
                        m_subscribed[index] = false;
                }
                return;
            }
        }
    }
    qCWarning(lcRadioBase, "Error: Trying to remove listener %s which doesn't exist for stream type %s",
              qUtf8Printable(QString::number(token)), qUtf8Printable(QString(QChar(type))));
}

int K4PanadapterDataStream::listenerCount(char16_t type) const
{
    QMutexLocker lock(&m_lock);
    return int(m_listeners.value(type).size());
}

bool K4PanadapterDataStream::isSubscribed(char16_t type) const
{
    QMutexLocker lock(&m_lock);
    const int index = (type == u'A') ? 0 : (type == u'B') ? 1 : (type == u'Y') ? 2 : (type == u'Z') ? 3 : -1;
    return index >= 0 && m_subscribed[index];
}

QString K4PanadapterDataStream::threadName() const
{
    return m_thread->objectName();
}

void K4PanadapterDataStream::pushBytes(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(m_worker, [this, bytes] { p_deliver(bytes); }, Qt::QueuedConnection);
}

void K4PanadapterDataStream::p_deliver(const QByteArray& bytes)
{
    m_framer.feed(bytes, [this](QByteArrayView view) {
        K4DbBinPacket packet(view, m_radio);
        if (!packet.valid())
            return false;
        QMutexLocker lock(&m_lock);
        const char16_t type = packet.packetType();
        for (const auto& [token, listener] : m_listeners.value(type))
            listener(packet);
        return true;
    });
}
