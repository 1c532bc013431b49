#pragma once
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/Logging.h"

// Work handed from one thread to another through Qt's event queues (not instrumented for
// ThreadSanitizer) is marked here, so the checker sees the hand-off the queue makes.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define QL_HANDOFF_RELEASE() __tsan_release(&Devices::handOffToken)
#define QL_HANDOFF_ACQUIRE() __tsan_acquire(&Devices::handOffToken)
#else
#define QL_HANDOFF_RELEASE() ((void)0)
#define QL_HANDOFF_ACQUIRE() ((void)0)
#endif

// Small shared pieces of the device package: its loggers, the byte-block texts of its
// diagnostics, a fixed-width integer reader and the package's band list.
namespace Devices {

inline char handOffToken = 0;

// The package's loggers: categories of the program's system-log subsystem.
inline const QLoggingCategory& generalLogger() { return lcDeviceGeneral(); }
inline const QLoggingCategory& transportLogger() { return lcTransport(); }
inline const QLoggingCategory& deviceLogger() { return lcDevice(); }
inline const QLoggingCategory& civLogger() { return lcCIV(); }
inline const QLoggingCategory& icomLanLogger() { return lcICOMLan(); }
inline const QLoggingCategory& hidLogger() { return lcHID(); }

// "0x%02x" per byte, in order.
QStringList hexByteList(const QByteArray& bytes);
// "[0x01, 0xfe]"; "[]" for an empty block.
QString hexDump(const QByteArray& bytes);
// hexDump of at most limit bytes, then " … (N bytes)" for a longer block (error lines).
QString hexDumpLimited(const QByteArray& bytes, qsizetype limit = 64);
// Lower-case hexadecimal digits without prefix.
QString hexText(quint64 value);
inline bool boolValue(quint8 byte) { return byte != 0; }

// Reads an integer of T's width at offset; nothing when the block is too short or offset < 0.
template <std::integral T>
std::optional<T> integerFromBytes(const QByteArray& bytes, qsizetype offset, bool littleEndian = false)
{
    constexpr qsizetype width = qsizetype(sizeof(T));
    if (offset < 0 || offset + width <= offset || bytes.size() < offset + width)
        return std::nullopt;
    using U = std::make_unsigned_t<T>;
    U acc = 0;
    for (qsizetype i = 0; i < width; ++i) {
        const qsizetype at = littleEndian ? offset + width - 1 - i : offset + i;
        if constexpr (width == 1)
            acc = U(quint8(bytes[at]));
        else
            acc = U((acc << 8) | U(quint8(bytes[at])));
    }
    T out;
    std::memcpy(&out, &acc, sizeof out);
    return out;
}

// The states a network connection passes through, with their log texts.
enum class ConnectionState { Setup, Waiting, Preparing, Ready, Failed, Cancelled };
// "Failed: " and the error text for Failed; the error is not shown for Waiting.
QString connectionStateDescription(ConnectionState state, const QString& error = {});

} // namespace Devices

// The package's band list; the raw value is the program's band number, 0 for no band.
enum class Band : int {
    BandGeneral = 0,
    Band160m = 160,
    Band80m = 80,
    Band60m = 60,
    Band40m = 40,
    Band30m = 30,
    Band20m = 20,
    Band17m = 17,
    Band15m = 15,
    Band12m = 12,
    Band10m = 10,
    Band6m = 6,
    Band4m = 4,
    Band2m = 2,
    Band125cm = 222,
    Band70cm = 70,
    Band33cm = 902,
    Band23cm = 1200,
    Band13cm = 2300,
    Band9cm = 3300,
    Band6cm = 5650,
    BandAir = 1080,
    BandWFM = 748,
};
std::optional<Band> bandFromRawValue(int raw);
