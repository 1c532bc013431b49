/*
 * Walks a USB HID report descriptor and distils the usage of its first top-level collection,
 * whether it uses report IDs, and the size of the output report declared first. Global items
 * change a state that push and pop save and restore, local items supply a usage for the next main
 * item, and main items consume both. Output bits are summed per report ID during the walk and
 * turned into bytes only at the end, because a later item may still lengthen the first report.
 */
#include "io/HidReportDescriptor.h"

#include <map>
#include <vector>

namespace {
// Copied whole by push and pop, so a pop also brings back the report ID that was in force at the
// push.
struct Globals {
    quint32 usagePage = 0;
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint8 reportId = 0;
};

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// hidraw reports are at most 4096 bytes; a longer one is no report a device can send.
constexpr qint64 kMaxReportBits = 4096 * 8;
constexpr int kMaxPushDepth = 32;
} // namespace

std::optional<HidReportDescriptorInfo> parseHidReportDescriptor(const QByteArray& d, QString* error)
{
    HidReportDescriptorInfo info;
    Globals g;
    std::vector<Globals> stack;
    std::map<quint8, qint64> outputBits;
    std::optional<quint8> firstOutputId;
    quint32 lastUsage = 0;
    bool haveUsage = false;
    bool haveTopLevel = false;
    int depth = 0;

    const qsizetype n = d.size();
    qsizetype at = 0;
    while (at < n) {
        const quint8 prefix = quint8(d[at]);
        // A long item takes three bytes plus its data. It is stepped over without touching any
        // state.
        if (prefix == 0xFE) { // long item: size, tag, data
            if (at + 3 > n) {
                fail(error, QStringLiteral("truncated long item at offset %1").arg(at));
                return std::nullopt;
            }
            const qsizetype size = quint8(d[at + 1]);
            if (at + 3 + size > n) {
                fail(error, QStringLiteral("truncated long item at offset %1").arg(at));
                return std::nullopt;
            }
            at += 3 + size;
            continue;
        }
        static constexpr int kSizes[4] = {0, 1, 2, 4};
        // The prefix packs size, type and tag: 0x95 gives size code 1 (one data byte), type 1
        // (global) and tag 9 (report count). Code 3 means four bytes, hence the table.
        const int size = kSizes[prefix & 0x03];
        const int type = (prefix >> 2) & 0x03;
        const int tag = prefix >> 4;
        if (at + 1 + size > n) {
            fail(error, QStringLiteral("truncated item 0x%1 at offset %2").arg(prefix, 2, 16, QLatin1Char('0')).arg(at));
            return std::nullopt;
        }
        quint32 value = 0;
        // Data is little-endian and read as unsigned: 0x00 0x01 gives 256. An item without data
        // leaves 0.
        for (int i = 0; i < size; ++i)
            value |= quint32(quint8(d[at + 1 + i])) << (8 * i);
        // Moved on before the item is interpreted, so the pop error has to subtract 1 + size to
        // name the item's own offset.
        at += 1 + size;

        switch (type) {
        case 0: // main
            if (tag == 0x9) { // Output
                // Either number alone may pass any product's range; checked before multiplying.
                const bool empty = g.reportSize == 0 || g.reportCount == 0;
                const bool huge = !empty && (g.reportSize > kMaxReportBits || g.reportCount > kMaxReportBits);
                const qint64 bits = empty || huge ? 0 : qint64(g.reportSize) * qint64(g.reportCount);
                // Several Output items may share a report: size 8 and count 64 add 512 bits to
                // whatever this ID already holds.
                qint64& total = outputBits[g.reportId];
                total += bits;
                if (huge || bits > kMaxReportBits || total > kMaxReportBits) {
                    fail(error, QStringLiteral("output report %1 is longer than 4096 bytes").arg(g.reportId));
                    return std::nullopt;
                }
                if (!firstOutputId)
                    firstOutputId = g.reportId;
            } else if (tag == 0xA) { // Collection
                if (depth == 0 && !haveTopLevel) {
                    haveTopLevel = true;
                    // A usage above 0xFFFF carries its own page in the upper half and overrides
                    // the global one: 0x000C0001 gives page 0x0C and usage 1.
                    info.usagePage = quint16(haveUsage && lastUsage > 0xFFFF ? lastUsage >> 16 : g.usagePage);
                    info.usage = quint16(lastUsage & 0xFFFF);
                }
                ++depth;
            } else if (tag == 0xC) { // End Collection
                if (depth > 0)
                    --depth;
            }
            // Local state ends at every main item, so a usage never leaks into the next one.
            haveUsage = false;
            lastUsage = 0;
            break;
        case 1: // global
            switch (tag) {
            case 0x0:
                g.usagePage = value;
                break;
            case 0x7:
                g.reportSize = value;
                break;
            case 0x8:
                // 0 is refused because it stands for "no report IDs" in the result.
                if (value == 0 || value > 0xFF) {
                    fail(error, QStringLiteral("report ID %1 out of range").arg(value));
                    return std::nullopt;
                }
                g.reportId = quint8(value);
                info.numbered = true;
                break;
            case 0x9:
                g.reportCount = value;
                break;
            case 0xA:
                if (stack.size() >= kMaxPushDepth) {
                    fail(error, QStringLiteral("pushes nested deeper than %1").arg(kMaxPushDepth));
                    return std::nullopt;
                }
                stack.push_back(g);
                break;
            case 0xB:
                if (stack.empty()) {
                    fail(error, QStringLiteral("pop without push at offset %1").arg(at - 1 - size));
                    return std::nullopt;
                }
                g = stack.back();
                stack.pop_back();
                break;
            default:
                break;
            }
            break;
        case 2: // local
            // Only the first usage before a main item counts; later ones are ignored.
            if (tag == 0x0 && !haveUsage) {
                lastUsage = value;
                haveUsage = true;
            }
            break;
        default: // reserved
            break;
        }
    }
    // Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2.
    if (firstOutputId)
        info.firstOutput = HidOutputReport{*firstOutputId, int((outputBits[*firstOutputId] + 7) / 8)};
    return info;
}
