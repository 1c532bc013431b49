#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// What the device package needs of a USB HID report descriptor: the primary usage of the
// device and the output report that holds its first output element.
struct HidOutputReport {
    quint8 reportId = 0; // 0 when the descriptor numbers no reports
    int length = 0;      // the report's bytes, without the report-ID byte
    bool operator==(const HidOutputReport&) const = default;
};

struct HidReportDescriptorInfo {
    quint16 usagePage = 0; // of the first top-level collection
    quint16 usage = 0;
    bool numbered = false; // the descriptor uses report IDs
    std::optional<HidOutputReport> firstOutput;
};

// Reads the descriptor item by item (HID 1.11, section 6.2.2). A truncated item, a pop
// without a push or a report too long for a HID report is refused with the reason.
std::optional<HidReportDescriptorInfo> parseHidReportDescriptor(const QByteArray& descriptor, QString* error = nullptr);
