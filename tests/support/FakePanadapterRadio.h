/*
 * Answers the panadapter interfaces from public fields that a test sets directly, and logs
 * commands in lists for it to check. frame() builds a frame from the current centre and span;
 * deliver() posts it to m_worker, whose thread calls the subscribers of its type. m_lock guards
 * the subscriber table between that thread and the ones that subscribe. The constructor starts the
 * thread and the destructor ends it.
 */
#pragma once
// A radio with spectrum displays for the panadapter tests: the linear mapping of a display
// over a settable centre and span, settable passbands and modes, the span and tracking
// commands it was sent, and frames delivered to its subscribers from a thread of its own.
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include "radio/Radio.h"
#include "radio/panadapter/PanadapterData.h"

class FakePanadapterRadio : public Radio, public PanadapterProtocol, public PanadapterDataAdjuster {
public:
    FakePanadapterRadio()
    {
        m_thread.setObjectName(QStringLiteral("FakePanadapterData"));
        m_thread.start();
        // Calls queued to m_worker run on the thread it belongs to, so this move is what puts
        // deliveries there.
        m_worker.moveToThread(&m_thread);
    }
    ~FakePanadapterRadio() override
    {
        // The thread must have ended before the members go: destroying a running QThread aborts,
        // and a delivery may still be using m_lock and the table.
        m_thread.quit();
        m_thread.wait();
    }

    // Radio.
    void changeReceiveFrequency(quint64 rx, quint64 tx, const QString& mode) override
    {
        tunes << QStringLiteral("%1 %2 %3").arg(rx).arg(tx).arg(mode);
        setMainReceiveFrequency(rx);
        setTransmitFrequency(tx);
    }
    void enable() override {}
    void disable() override {}
    QString connectionProperties() const override { return QStringLiteral("fake"); }
    PanadapterProtocol* panadapter() override { return this; }
    bool respondsTo(RadioOp op) const override
    {
        // Passband operations are supported only while the width is above 0, so not by default; of
        // the others only TxOffset is.
        return (op == RadioOp::PassbandOffset || op == RadioOp::PassbandWidth) ? passbandWidthHz > 0
                                                                                 : op == RadioOp::TxOffset;
    }
    double passbandOffset(int) override { return passbandOffsetHz; }
    double passbandWidth(int) override { return passbandWidthHz; }

    // PanadapterProtocol.
    bool hasMainPan() const override { return true; }
    bool hasSubPan() const override { return true; }
    bool hasMainMiniPan() const override { return true; }
    bool hasSubMiniPan() const override { return true; }
    bool canControlPanadapter() const override { return controllable; }
    double viewXForFrequency(double hz, double width, char16_t) const override
    {
        if (span == 0)
            return width / 2;
        // The left edge is the centre minus half the span. With the defaults and a width of 500,
        // 14025000 Hz gives 25000 * 500 / 50000 = 250, the middle.
        return (hz - (double(center) - double(span) / 2)) * width / double(span);
    }
    qint64 frequencyForViewX(double x, double width, char16_t) const override
    {
        // The inverse: x = 100 of 500 gives 14000000 + 10000 = 14010000. The width must not be 0;
        // results below 0 Hz become 0 and fractions are cut.
        const double f = double(center) - double(span) / 2 + x * double(span) / width;
        return f < 0 ? 0 : qint64(f);
    }
    bool suppliesDbBinDataForType(char16_t type) const override { return !refusedTypes.contains(type); }
    void addDbBinSubscriber(PanadapterSubscriber* s, char16_t type) override
    {
        QMutexLocker lock(&m_lock);
        m_subscribers[type].append(s);
        subscriptions << QStringLiteral("+%1").arg(QChar(type));
    }
    void removeDbBinSubscriber(PanadapterSubscriber* s, char16_t type) override
    {
        // Waits for a delivery in progress, so the subscriber gets no more frames of this type
        // once this returns. deliver() holds the same lock, which isn't recursive, so a subscriber
        // must not add or remove from within its handler.
        QMutexLocker lock(&m_lock);
        m_subscribers[type].removeAll(s);
        subscriptions << QStringLiteral("-%1").arg(QChar(type));
    }
    void changePanadapterSpan(qint64 spanHz, int vfo, int centerMode) override
    {
        spanCommands << QStringLiteral("%1 %2 %3").arg(spanHz).arg(vfo).arg(centerMode);
    }
    void changePanadapterTrackingMode(int mode) override { trackingCommands << mode; }
    void updatePanadapterStatus() override { ++statusUpdates; }

    // PanadapterDataAdjuster: the displayed span, when one is set apart from the raw one.
    qint64 adjustedDataFrequency(const PanadapterData& f) const override { return f.rawCenter; }
    qint64 adjustedDataSpan(const PanadapterData& f) const override { return adjustedSpan ? adjustedSpan : f.rawSpan; }

    // A frame of this radio, as the radio makes it.
    PanadapterData frame(char16_t type, quint8 sequence, const QList<double>& samples) const
    {
        PanadapterData d;
        d.type = type;
        d.vfo = (type == u'A' || type == u'Y') ? 1 : 2;
        d.sequenceID = sequence;
        d.rawCenter = center;
        d.rawSpan = span;
        d.samples = samples;
        d.radio = this;
        return d;
    }
    // Delivers a frame to the subscribers of its type on the radio's data thread.
    void deliver(const PanadapterData& d)
    {
        // From another thread the call is queued with its own copy of the frame, so deliver()
        // doesn't wait for the subscribers.
        QMetaObject::invokeMethod(&m_worker, [this, d] {
            QMutexLocker lock(&m_lock);
            for (PanadapterSubscriber* s : m_subscribers.value(d.type))
                s->handlePanadapterData(d);
            // Counted after the last subscriber returns, also when there were none, so a test can
            // wait on it.
            ++delivered;
        });
    }
    int subscriberCount(char16_t type)
    {
        QMutexLocker lock(&m_lock);
        return int(m_subscribers.value(type).size());
    }
    QThread* dataThread() { return &m_thread; }

    qint64 center = 14025000;
    qint64 span = 50000;
    qint64 adjustedSpan = 0;
    double passbandOffsetHz = 0;
    double passbandWidthHz = 0;
    bool controllable = true;
    QList<char16_t> refusedTypes;
    QStringList tunes, subscriptions, spanCommands;
    QList<int> trackingCommands;
    int statusUpdates = 0;
    std::atomic<int> delivered{0};

private:
    QThread m_thread;
    QObject m_worker;
    QMutex m_lock;
    QHash<char16_t, QList<PanadapterSubscriber*>> m_subscribers;
};
