#pragma once
// The K4's spectrum stream of one radio: listeners per display type, packets cut and checked
// on the stream's own thread and handed to the listeners of their type there. This form keeps
// the listener table and the delivery; the data connection to the radio is made elsewhere,
// which pushes the bytes it reads (pushBytes). Made through a replaceable factory.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "io/K4Packet.h"
#include "radio/panadapter/K4DbBinPacket.h"

class QThread;

class K4PanadapterDataStream : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const K4DbBinPacket& packet)>;
    using Token = quint64;
    using Factory =
        std::function<std::unique_ptr<K4PanadapterDataStream>(const PanadapterDataAdjuster* radio, int radioNumber)>;

    K4PanadapterDataStream(const PanadapterDataAdjuster* radio, int radioNumber);
    ~K4PanadapterDataStream() override;

    // The stream of a new K4 driver, through the installed factory (an empty one restores
    // the program's own).
    static std::unique_ptr<K4PanadapterDataStream> create(const PanadapterDataAdjuster* radio, int radioNumber);
    static void setFactory(Factory factory);

    // "A", "B", "Y" or "Z" map to 0..3; any other type logs and gives -1.
    static int indexForStreamType(char16_t type);

    // Main thread. The token stands for the listener until it is removed.
    Token addListener(Listener listener, char16_t type);
    void removeListener(Token token, char16_t type);

    int radioNumber() const { return m_radioNumber; }
    int listenerCount(char16_t type) const;
    bool isSubscribed(char16_t type) const;
    QString threadName() const;

    // Bytes read from the radio's data port: cut and delivered on the stream's thread.
    void pushBytes(const QByteArray& bytes);

private:
    void p_deliver(const QByteArray& bytes);

    const PanadapterDataAdjuster* m_radio;
    int m_radioNumber;
    mutable QMutex m_lock;
    QHash<char16_t, QList<std::pair<Token, Listener>>> m_listeners;
    bool m_subscribed[4] = {false, false, false, false};
    Token m_nextToken = 1;
    K4Packet::Framer m_framer; // stream thread only
    QThread* m_thread;
    QObject* m_worker;
};
