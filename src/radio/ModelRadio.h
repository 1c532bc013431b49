#pragma once
#include <memory>
#include <utility>
#include <QList>
#include <QString>

#include "io/ByteTransport.h"
#include "radio/Radio.h"
#include "radio/RadioDelegate.h"
#include "radio/RadioModel.h"
#include "radio/RadioTypes.h"
#include "io/ReplyFramer.h"

// The base of the driver families: a radio made from its model row. The row gives the
// optional operations it answers, its bands, its first flags, its line settings and polls and
// how its replies are cut; the slot's connection type chooses the transport (serial through
// the serial-port registry, or TCP). The transport's events become the hub's reports; each
// reply reaches handleReply.
class ModelRadio : public Radio {
    Q_OBJECT
public:
    ModelRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    // A family that brings its own transport (a network radio with a threaded socket).
    ModelRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, std::unique_ptr<ByteTransport> transport,
               QObject* parent = nullptr);
    ~ModelRadio() override;

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void enable() override;
    void disable() override;
    QString connectionProperties() const override;
    bool isTcp() const override;

    bool respondsTo(RadioOp op) const override;
    bool hasBand(int band) const override;

    const RadioModel& model() const { return m_model; }
    ByteTransport* transport() const { return m_transport.get(); }
    ReplyFramer& framer() { return m_framer; }

protected:
    // One complete reply, cut by the model's rule (terminator included).
    virtual void handleReply(const QByteArray& reply);
    // The transport is open: families send their opening commands here.
    virtual void transportDidOpen() {}
    // Every write of a family goes through here, whole: one call is one write to the line.
    virtual bool writeBytes(const QByteArray& bytes);
    // A warning about what the radio said. The first of its text on a connection is written at
    // once; the same text again on that connection is only counted, and when the connection
    // ends one line gives the count (a radio answers the same way to every poll).
    void warnOncePerConnection(const QString& text);

private:
    void p_wire();
    void p_report(const std::function<void(RadioDelegate*)>& fn);
    void p_endOfConnectionWarnings();

    RadioModel m_model;
    QList<std::pair<QString, int>> m_warnings; // each text of this connection and how often it came
    std::unique_ptr<ByteTransport> m_transport;
    ReplyFramer m_framer;
};

// A family of ASCII commands ("FA;", "IF;"): text that is not pure ASCII is refused whole.
class TextRadioBase : public ModelRadio {
    Q_OBJECT
public:
    TextRadioBase(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr)
        : ModelRadio(model, slot, parent)
    {
    }
    TextRadioBase(const RadioModel& model, const RadioTypes::RadioSlot& slot, std::unique_ptr<ByteTransport> transport,
                  QObject* parent = nullptr)
        : ModelRadio(model, slot, std::move(transport), parent)
    {
    }
    bool sendCommand(const QString& text);
};

// A family of byte blocks (five-byte CAT blocks, CI-V frames).
class BinaryRadioBase : public ModelRadio {
    Q_OBJECT
public:
    BinaryRadioBase(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr)
        : ModelRadio(model, slot, parent)
    {
    }
    bool sendBlock(const QByteArray& block) { return writeBytes(block); }
};
