#pragma once
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <QAtomicInt>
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
//
// Held compactly: a QSO uses two to four of the twelve texts, and the sent exchange is nearly
// always the one of the QSO before. The texts live in one block shared by every copy (and by
// equal exchanges read row after row), holding only the texts that are not empty; no block
// means twelve null texts. A shared block is never changed: a setter gives this exchange a
// block of its own first. A text reference from text() and the like stays valid until this
// exchange is changed or goes.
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

    // The twelve texts in stored order.
    using TextArray = std::array<QString, kFieldCount>;

    Exchange() = default;
    explicit Exchange(const QByteArray& storedForm); // initWithData:
    // An exchange made at once of its twelve texts (taken), as an empty one given each text by its
    // setter would be: "^" dropped, a null text and an empty one kept apart. Its block is made
    // once at the size the texts need; an exchange equal to `previous` shares its block instead
    // (a reader of many QSOs passes the one before, whose sent exchange is often the same).
    static Exchange fromTexts(TextArray&& texts, const Exchange* previous = nullptr);
    Exchange(const Exchange& other) noexcept : m_texts(other.m_texts), m_unread(other.m_unread)
    {
        if (m_texts)
            m_texts->ref.ref();
    }
    Exchange& operator=(const Exchange& other) noexcept
    {
        if (other.m_texts)
            other.m_texts->ref.ref();
        release(std::exchange(m_texts, other.m_texts));
        m_unread = other.m_unread;
        additionalQSOs = 0;
        totalQSOs = 0;
        return *this;
    }
    Exchange(Exchange&& other) noexcept
        : additionalQSOs(other.additionalQSOs), totalQSOs(other.totalQSOs),
          m_texts(std::exchange(other.m_texts, nullptr)), m_unread(std::move(other.m_unread))
    {
    }
    Exchange& operator=(Exchange&& other) noexcept
    {
        std::swap(m_texts, other.m_texts);
        m_unread.swap(other.m_unread);
        additionalQSOs = other.additionalQSOs;
        totalQSOs = other.totalQSOs;
        return *this;
    }
    ~Exchange() { release(m_texts); }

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

    const QString& text(Field f) const
    {
        if (!m_texts)
            return s_nullText;
        const quint8 at = m_texts->where[f];
        if (at < kEmptyText)
            return m_texts->slotArray()[at];
        return at == kNullText ? s_nullText : emptyText();
    }
    void setText(Field f, const QString& value);

    const QString& call() const { return text(Call); }
    const QString& check() const { return text(Check); }
    const QString& clubName() const { return text(ClubName); }
    const QString& clubStatus() const { return text(ClubStatus); }
    const QString& grid() const { return text(Grid); }
    const QString& info() const { return text(Info); }
    const QString& name() const { return text(Name); }
    const QString& power() const { return text(Power); }
    const QString& precedence() const { return text(Precedence); }
    const QString& report() const { return text(Report); }
    const QString& serial() const { return text(Serial); }
    const QString& zone() const { return text(Zone); }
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

    // Whether test holds for any text of the exchange that is not empty, each asked once in no
    // set order: a check of every text skips the empty ones without looking each field up.
    template <typename Test>
    bool anyHeldText(Test&& test) const
    {
        if (!m_texts)
            return false;
        const QString* const held = m_texts->slotArray();
        for (int i = 0, used = m_texts->used; i < used; ++i)
            if (!held[i].isEmpty() && test(held[i]))
                return true;
        return false;
    }

    // Whether the two hold their texts in one block (the same texts, held once).
    bool sharesTextsWith(const Exchange& other) const { return m_texts && m_texts == other.m_texts; }

    // Memory hints for a walk over many QSOs (see QsoWalk.h); none changes anything. The texts
    // are dependent reads away from the QSO: the block, the rest of its slots, then each text's
    // characters. Each hint reads what the one before asked for, so a walk calls them for a QSO
    // in this order, a few QSOs apart. prefetchBlock asks for the block's head and first slots,
    // which is all a walk that reads a text or two of short exchanges needs.
    void prefetchBlock() const
    {
        if (m_texts) {
            prefetchLine(reinterpret_cast<quintptr>(m_texts));
            prefetchLine(reinterpret_cast<quintptr>(m_texts) + 64);
        }
    }
    void prefetchSlots() const;
    void prefetchTexts() const;

private:
    // A hint the optimiser keeps (it may drop a loop of plain prefetch hints as doing nothing).
    // A hint at an address past an allocation's end is harmless.
    static void prefetchLine(quintptr at)
    {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(at)));
#else
        __builtin_prefetch(reinterpret_cast<const void*>(at));
#endif
    }
    // Where a text is in its block: a slot below kEmptyText, else one of the two texts no slot
    // holds.
    static constexpr quint8 kEmptyText = 0xfe; // "": not null, empty
    static constexpr quint8 kNullText = 0xff;
    // The block: a count of holders, where each of the twelve texts is, and the slots (the texts
    // that are not empty) right after it. Changed only while one exchange holds it.
    struct alignas(QString) Texts {
        QAtomicInt ref;
        quint8 used;     // slots holding a text (or freed, holding null) so far
        quint8 capacity; // slots made
        std::array<quint8, kFieldCount> where;
        QString* slotArray() { return reinterpret_cast<QString*>(this + 1); }
        const QString* slotArray() const { return reinterpret_cast<const QString*>(this + 1); }
    };
    static inline const QString s_nullText;
    static const QString& emptyText();
    static Texts* makeTexts(int capacity);
    static void release(Texts* texts) noexcept;
    // Holds the twelve texts given; shares `previous`'s block instead when it holds the same.
    void adopt(TextArray& texts, const Exchange* previous = nullptr);
    // Makes the block this exchange's own with room for one more slot.
    void detachForSlot(bool newSlot);

    QString infoPart(int serialPrecision, int infoPrecision, bool infoMightBeSerial) const;
    // What a stored exchange that was not UTF-8 was read from; rare, so held apart.
    struct UnreadForm : QSharedData {
        QByteArray bytes;  // the stored bytes
        QByteArray readAs; // the stored form they were read as
    };
    Texts* m_texts = nullptr; // null: twelve null texts
    QExplicitlySharedDataPointer<const UnreadForm> m_unread;
};
// Moved in memory as plain bytes (a pointer to the shared block and byte arrays only): lists of
// QSOs grow without a move of each of their texts.
Q_DECLARE_TYPEINFO(Exchange, Q_RELOCATABLE_TYPE);

