#pragma once
// The serial amplifier drivers for the KPA500, the Alpha 87A and the ACOM 2000A, and the type
// table from which the controller makes a driver by its type name.
// Main thread only.
#include <functional>
#include <memory>
#include <QByteArrayView>
#include <QStringList>

#include "station/AmplifierBases.h"

class Timer;

namespace AmplifierTypes {
// The type names, sorted without regard to case.
QStringList typeNames();
bool isKnown(const QString& typeName);
// A driver of the type; nothing for an unknown type name.
std::unique_ptr<Amplifier> make(const QString& typeName, const QString& portKey, int which,
                                AmplifierDelegate* delegate);
} // namespace AmplifierTypes

// The KPA500: "^ON;" and "^OS;" in turn every second at 38400 8N1; replies end with ";".
class AmplifierKPA500 : public AmplifierBaseSerial {
public:
    AmplifierKPA500(const QString& typeName, const QString& portKey, int which, AmplifierDelegate* delegate);

    void togglePoweredOn() override;
    void toggleOperateMode() override;
    qsizetype bufferedBytes() const override { return m_responseFragment.size(); }

protected:
    void handleReceivedData(const QByteArray& data) override;

private:
    void p_handlePiece(QByteArrayView piece);
    QByteArray m_responseFragment;
};

// Which band and segment of the Alpha 87A a frequency lies in (0 and 0 outside its bands).
struct Alpha87BandInfo {
    Alpha87BandInfo() = default;
    explicit Alpha87BandInfo(quint64 hz);
    qint64 bandNumber = 0;
    qint64 segmentNumber = 0;
    // Whether the frequency is less than 5 kHz from an edge of its segment (or in none).
    bool isNearSegmentBoundary(quint64 hz) const;
};

// The Alpha 87A: "STAT\r\n" every five seconds at 4800 8N1; replies are lines.
class AmplifierAlpha87 : public AmplifierBaseSerial {
public:
    AmplifierAlpha87(const QString& typeName, const QString& portKey, int which, AmplifierDelegate* delegate);

    void togglePoweredOn() override;
    void toggleOperateMode() override;
    void handleTransmitFrequencyDidChange(quint64 hz) override;
    qsizetype bufferedBytes() const override { return m_partialResponse.size(); }

    qint64 band() const { return m_band; }
    qint64 segment() const { return m_segment; }
    // Stores the segment in the amplifier's memory.
    void saveToSegment(qint64 segment);
    // The band number of an Alpha band number 1 to 9; 0 for any other.
    static int bandNumberForAlphaBandNumber(qint64 alphaBand);

protected:
    void portDidOpen() override;
    void handleReceivedData(const QByteArray& data) override;

private:
    void p_handleLine(const QString& line);
    QString m_partialResponse;
    qint64 m_band = 0;
    qint64 m_segment = 0;
    bool m_didToggleOperateState = false;
};

// The ACOM 2000A: 1200 8N1, no polls; it reports on its own in frames ended by NUL or CR and
// says it is alive every few seconds while powered.
class AmplifierACOM2000A : public AmplifierBaseSerial {
public:
    AmplifierACOM2000A(const QString& typeName, const QString& portKey, int which, AmplifierDelegate* delegate);
    ~AmplifierACOM2000A() override;

    void disable() override;
    void togglePoweredOn() override {}
    void toggleOperateMode() override {}
    void handleTransmitFrequencyDidChange(quint64 hz) override;
    qsizetype bufferedBytes() const override { return m_receiveBuffer.size(); }

    quint8 currentSegment() const { return m_currentSegment; }
    // The amplifier's segment of a frequency; 0 outside its bands.
    static quint8 segmentForFrequency(quint64 hz);
    static int bandForSegment(int segment);
    // The frame that selects a segment.
    static QByteArray segmentFrame(quint8 segment);

protected:
    void portDidOpen() override;
    void handleReceivedData(const QByteArray& data) override;

private:
    void p_handlePiece(const QByteArray& piece);
    void p_powerReport(quint64 state);
    void p_operateReport(qint64 state, bool fromAmplifier = true);
    void p_aliveCheck();
    quint8 m_currentSegment = 0;
    bool m_isAlive = false;
    QByteArray m_receiveBuffer;
    std::unique_ptr<Timer> m_aliveTimer;
};
