// The report descriptors of the HID 1.11 examples and of a vendor-page knob: the primary
// usage and the report that holds the first output element.
#include <gtest/gtest.h>

#include <QList>

#include "io/HidReportDescriptor.h"

namespace {

// HID 1.11, Appendix B.1: the boot keyboard (5 LED bits and 3 padding bits of output).
const QByteArray kKeyboard = QByteArray::fromHex(
    "05010906a101050719e029e71500250175019508810295017508810195057501050819012905910295017503910195067508150025650507"
    "190029658100c0");
// HID 1.11, Appendix B.2: the boot mouse (no output).
const QByteArray kMouse =
    QByteArray::fromHex("05010902a1010901a100050919012903150025019503750181029501750581010501093009311581257f750895028106c0c0");
// A vendor page 0xFF00 knob: 8 bytes in, 8 bytes out, no report IDs.
const QByteArray kVendor = QByteArray::fromHex("0600ff0901a101150026ff0075089508090181029508090191 02c0");

struct Case {
    const char* name;
    QByteArray descriptor;
    quint16 page;
    quint16 usage;
    bool numbered;
    std::optional<HidOutputReport> output;
};

TEST(HidReportDescriptor, FindsTheUsageAndTheFirstOutputReport)
{
    const QList<Case> cases{
        {"keyboard", kKeyboard, 0x01, 0x06, false, HidOutputReport{0, 1}},
        {"mouse", kMouse, 0x01, 0x02, false, std::nullopt},
        {"vendor knob", kVendor, 0xFF00, 0x01, false, HidOutputReport{0, 8}},
        // Input report 1 of two bytes, then output report 2 of 3 + 1 bytes, then output report 3.
        {"numbered", QByteArray::fromHex("0600ff0901a10185017508950209018102850275089503090191029501910285037508950509019102c0"),
         0xFF00, 0x01, true, HidOutputReport{2, 4}},
        // Push keeps the size; the pop brings the 16-bit size back for the output.
        {"push and pop", QByteArray::fromHex("0600ff0901a1017510a4750895040901810 2b49502090191 02c0"), 0xFF00,
         0x01, false, HidOutputReport{0, 4}},
        // A long item is skipped whole.
        {"long item", QByteArray::fromHex("0600ff0901a101fe0300aabbcc750895020901 9102c0"), 0xFF00, 0x01,
         false, HidOutputReport{0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto info = parseHidReportDescriptor(c.descriptor, &error);
        ASSERT_TRUE(info.has_value()) << error.toStdString();
        EXPECT_EQ(info->usagePage, c.page);
        EXPECT_EQ(info->usage, c.usage);
        EXPECT_EQ(info->numbered, c.numbered);
        EXPECT_EQ(info->firstOutput, c.output);
    }
}

TEST(HidReportDescriptor, RefusesBrokenDescriptorsWithTheReason)
{
    const QList<std::pair<QByteArray, QString>> cases{
        {QByteArray::fromHex("0600"), "truncated item"},                    // a two-byte usage page cut short
        {QByteArray::fromHex("fe05"), "truncated long item"},               // a long item without its data
        {QByteArray::fromHex("b4"), "pop without push"},                    // a pop first
        {QByteArray::fromHex("8500"), "report ID 0"},                       // report ID 0 is reserved
        {QByteArray::fromHex("750896ffff9102"), "longer than 4096 bytes"},  // 65535 bytes of output
        // Size and count each near 2^32: refused, not multiplied past any integer's range.
        {QByteArray::fromHex("7746cd95bd9719c0bedc9102"), "longer than 4096 bytes"},
        {QByteArray(40, char(0xA4)), "pushes nested deeper"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason.toStdString());
        QString error;
        EXPECT_FALSE(parseHidReportDescriptor(bytes, &error).has_value());
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
    }
    // Nothing at all is a descriptor without output.
    const auto empty = parseHidReportDescriptor(QByteArray());
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->firstOutput.has_value());
}

} // namespace
