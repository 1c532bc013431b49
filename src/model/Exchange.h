#pragma once
#include <array>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QCborMap>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include "platform/Error.h"

class TextPool;

// One side of a contest exchange: the twelve texts one station sent or received in a QSO,
// and two counts used while one contact is logged as several QSOs.
//
// Stored form: the twelve texts in the order call, check, clubName, clubStatus, grid, info,
// name, power, precedence, report, serial, zone, joined by "^", as UTF-8. Since the form has
// no escape, no text ever holds "^": the setters drop it, and archives holding it are refused.
//
// Copying an exchange copies the twelve texts only: the counts are bookkeeping of the moment
// and are 0 in every copy (a move keeps them).
class QCborStreamReader;
class QCborStreamWriter;

class Exchange {
public:
    enum Field {
        Call,
        Check,
        ClubName,
        ClubStatus,
        Grid,
        Info,
        Name,
        Power,
        Precedence,
        Report,
        Serial,
        Zone
    };
    static constexpr int kFieldCount = 12;
    static constexpr qsizetype kMaxArchiveBytes = 16 * 1024;

    Exchange() = default;
    explicit Exchange(const QByteArray& storedForm); // initWithData:
    Exchange(const Exchange& other) : m_texts(other.m_texts), m_unread(other.m_unread) {}
    Exchange& operator=(const Exchange& other)
    {
        m_texts = other.m_texts;
        m_unread = other.m_unread;
        additionalQSOs = 0;
        totalQSOs = 0;
        return *this;
    }
    Exchange(Exchange&&) = default;
    Exchange& operator=(Exchange&&) = default;

    QByteArray exchangeAsData() const;

    // The log file's reading of a stored exchange. Bytes that are not UTF-8 are read as far as
    // they can be (each bad byte becomes U+FFFD) instead of emptying every text, and kept: while
    // the texts stay as read, storedBytes() gives back the bytes exactly as they were stored.
    static Exchange fromStoredBytes(const QByteArray& bytes);
    // The same, for a log read row after row: a text equal to the one `previous` holds in the
    // same place shares its storage (the sent exchange, the report, the zone repeat from QSO to
    // QSO), so that a large log holds each repeated text once.
    static Exchange fromStoredBytes(const QByteArray& bytes, const Exchange* previous);
    // The same, with every text also shared through pool: texts that come back now and then
    // rather than row after row (zones, sections, calls worked again) are held once as well.
    static Exchange fromStoredBytes(const QByteArray& bytes, const Exchange* previous, TextPool* pool);
    QByteArray storedBytes() const;
    // Appends what storedBytes() gives to out: a writer of many rows reuses one buffer.
    void appendStoredBytes(QByteArray& out) const;
    bool wasNotUtf8() const { return bool(m_unread); }

    // The twelve texts in stored order.
    QStringList texts() const;
    Exchange copy() const { return Exchange(*this); }

    void wipe();
    bool isWiped() const; // report not looked at

    const QString& text(Field f) const { return m_texts[f]; }
    void setText(Field f, const QString& value);

    const QString& call() const { return m_texts[Call]; }
    const QString& check() const { return m_texts[Check]; }
    const QString& clubName() const { return m_texts[ClubName]; }
    const QString& clubStatus() const { return m_texts[ClubStatus]; }
    const QString& grid() const { return m_texts[Grid]; }
    const QString& info() const { return m_texts[Info]; }
    const QString& name() const { return m_texts[Name]; }
    const QString& power() const { return m_texts[Power]; }
    const QString& precedence() const { return m_texts[Precedence]; }
    const QString& report() const { return m_texts[Report]; }
    const QString& serial() const { return m_texts[Serial]; }
    const QString& zone() const { return m_texts[Zone]; }
    void setCall(const QString& v) { setText(Call, v); }
    void setCheck(const QString& v) { setText(Check, v); }
    void setClubName(const QString& v) { setText(ClubName, v); }
    void setClubStatus(const QString& v) { setText(ClubStatus, v); }
    void setGrid(const QString& v) { setText(Grid, v); }
    void setInfo(const QString& v) { setText(Info, v); }
    void setName(const QString& v) { setText(Name, v); }
    void setPower(const QString& v) { setText(Power, v); }
    void setPrecedence(const QString& v) { setText(Precedence, v); }
    void setReport(const QString& v) { setText(Report, v); }
    void setSerial(const QString& v) { setText(Serial, v); }
    void setZone(const QString& v) { setText(Zone, v); }

    quint64 additionalQSOs = 0;
    quint64 totalQSOs = 0;

    // Display texts. displayString reads "SerialNumberPrecision" (3) and
    // "InfoNumberPrecision" (2) and asks the current log whether its info may be a serial.
    QString displayString() const;
    QString sentExchangeDisplayString() const;
    QString adifString() const;
    QString description() const;

    // Whether the current log's rules say the info field may hold a serial number. The log
    // installs the provider; until then the answer is no.
    static void setInfoMightBeSerialProvider(std::function<bool()> provider);

    // Keyed archive: {"fields": [12 texts]}; counts are not archived.
    QCborMap toCbor() const;
    static std::optional<Exchange> fromCbor(const QCborMap& map, QLError* error = nullptr);
    QByteArray archive() const;
    static std::optional<Exchange> unarchive(const QByteArray& data, QLError* error = nullptr);
    // The same record written and read straight on a stream: the bytes of toCbor()'s map, and
    // the reading of fromCbor() (same values accepted, same errors). readCbor reads the map at
    // the reader whole; it returns false only when the stream cannot be read, and fills out or
    // refusal (the error fromCbor would give).
    void writeCbor(QCborStreamWriter& writer) const;
    static bool readCbor(QCborStreamReader& reader, std::optional<Exchange>& out, QLError& refusal);

private:
    QString infoPart(int serialPrecision, int infoPrecision, bool infoMightBeSerial) const;
    // What a stored exchange that was not UTF-8 was read from; rare, so held apart.
    struct UnreadForm : QSharedData {
        QByteArray bytes;  // the stored bytes
        QByteArray readAs; // the stored form they were read as
    };
    std::array<QString, kFieldCount> m_texts;
    QExplicitlySharedDataPointer<const UnreadForm> m_unread;
};
// Moved in memory as plain bytes (texts and byte arrays only): lists of QSOs grow without a
// move of each of their texts.
Q_DECLARE_TYPEINFO(Exchange, Q_RELOCATABLE_TYPE);

