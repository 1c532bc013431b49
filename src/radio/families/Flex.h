#pragma once
// FlexRadio through the CAT port of SmartSDR, over TCP, in the Kenwood-style text protocol: one
// request at a time ("IF;", "FA;", "FB;" in turn), a pause after each reply, and a read limit
// whose passing disables the radio.
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>

#include "radio/NetworkRadioBase.h"

class Timer;

class RadioFlex : public RadioBaseTcp {
    Q_OBJECT
public:
    RadioFlex(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    ~RadioFlex() override;
    static QString familyName() { return QStringLiteral("Flex"); }
    static RadioModel row();
    static constexpr double kReadTimeout = 1.0;
    static constexpr double kWriteTimeout = 1.0;
    static constexpr double kPollPause = 0.1;

    void enable() override;
    void disable() override;
    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    bool hasBand(int band) const override;
    void changeModeToCW() override;
    void changeModeToSSB() override;

    // One reply with its ";" (the tag is the request it answers).
    void processResponse(QByteArrayView reply, int tag);
    void handleFrequencyChanges();
    void handleModeChange();

    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offset() const { return m_offset; }
    bool ritIsOn() const { return m_rit; }
    bool xitIsOn() const { return m_xit; }
    bool splitIsOn() const { return m_split; }
    int pollCommandIndex() const { return m_index; }
    // The request waiting for its reply, -1 when none.
    int outstandingTag() const { return m_outstanding; }

protected:
    void handleReply(const QByteArray& reply) override;

private:
    void p_poll();
    void p_serve();
    void p_stop();

    quint64 m_vfoA = 0, m_vfoB = 0;
    qint64 m_offset = 0;
    bool m_rit = false, m_xit = false, m_split = false;
    quint64 m_newMode = 0;
    int m_index = 0;
    int m_outstanding = -1;
    QList<QByteArray> m_replies; // arrived, not yet read
    std::unique_ptr<Timer> m_readTimer;
    std::unique_ptr<Timer> m_pauseTimer;
};
