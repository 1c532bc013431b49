#pragma once
// The ground of the CI-V codec: its error values, the encoder result, the BCD reader and
// writer, the rig as the codec sees it (its addresses and its model) and the byte texts of
// the codec's log lines. Nothing here touches a transport or a window.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace CIV {

// Errors of the encoders; the position of a case is its error code.
enum class Error {
    noInfoForDevice = 0,       // the rig's model has no number for this setting
    invalidBandForDevice = 1,  // the rig's model lacks the band
    invalidRangeForDevice = 2, // the rig's model lacks the scope range
    insufficientBcdLength = 3, // the value needs more digits than its field has
    badTokenRequest = 4,       // the network protocol's token requests only
    incompleteRecord = 5,      // a band-stack record written without every field of its layout
    invalidValue = 6,          // a tone or level with no byte form (negative, not finite)
};
QString errorName(Error error);
inline int errorCode(Error error) { return int(error); }

// The outcome of an encoder: the bytes, or the error that refused the value.
class Encoded {
public:
    Encoded() = default;
    Encoded(QByteArray bytes) : m_value(std::move(bytes)) {}
    Encoded(Error error) : m_value(error) {}
    bool ok() const { return std::holds_alternative<QByteArray>(m_value); }
    explicit operator bool() const { return ok(); }
    const QByteArray& bytes() const { return std::get<QByteArray>(m_value); }
    Error error() const { return std::get<Error>(m_value); }
    bool operator==(const Encoded&) const = default;

private:
    std::variant<QByteArray, Error> m_value{QByteArray()};
};

// The BCD number of bytes read most significant first; nothing when a nibble is above 9 or
// the number does not fit 64 bits. No bytes read as 0.
std::optional<quint64> bcdNumber(const QByteArray& bytes);
// One byte's two digits (high nibble tens); nothing for an invalid BCD byte.
std::optional<quint8> bcdByteValue(quint8 byte);
// The BCD bytes of value, most significant first, padded with zero bytes to length;
// insufficientBcdLength when it needs more. With minimal set, no padding and no limit.
Encoded bcdBytes(quint64 value, int length, bool minimal = false);
// The bytes in reverse order (least significant byte first fields).
QByteArray reversed(const QByteArray& bytes);
// The same for fields sent least significant byte first, without reversing a copy.
std::optional<quint64> bcdNumberReversed(const QByteArray& bytes);
Encoded bcdBytesReversed(quint64 value, int length);

// "[0x01, 0xfe]": a frame or field in the codec's log lines.
QString byteList(const QByteArray& bytes);
// "5 bytes": the short description of a payload.
QString lengthText(const QByteArray& bytes);

// The 24 ICOM models the codec knows, and none for a rig of no model of its own.
enum class Model {
    none,
    IC_703,
    IC_705,
    IC_706MKII,
    IC_706MKIIG,
    IC_7000,
    IC_7100,
    IC_718,
    IC_7200,
    IC_7300,
    IC_746Pro,
    IC_751A,
    IC_756,
    IC_756Pro,
    IC_756ProII,
    IC_756ProIII,
    IC_7600,
    IC_7610,
    IC_7700,
    IC_775,
    IC_7800,
    IC_7850,
    IC_9100,
    IC_910H,
    IC_9700,
};
QString modelName(Model model);

// What a model can do beyond the common commands, in case order.
enum class ICOMFeature { dualwatch, LAN, panadapter, voicetx };
QString caseName(ICOMFeature feature); // "dualwatch", "LAN", "panadapter", "voicetx"
std::optional<ICOMFeature> featureFromName(const QString& name);

class BaseCommand;
using CommandPtr = std::shared_ptr<BaseCommand>;
// A request's completion: the decoded reply (none for an OK or NG reply) and whether the
// radio accepted the command.
using CommandCompletion = std::function<void(const CommandPtr& reply, bool accepted)>;

// The rig as the frame builder and every encoder and decoder see it.
class CIVDevice {
public:
    virtual ~CIVDevice();
    virtual QString description() const = 0;
    virtual double retryTimeout() const = 0;
    virtual void setRetryTimeout(double seconds) = 0;
    virtual quint8 deviceAddr() const = 0;
    virtual quint8 defaultDeviceAddr() const = 0;
    virtual bool sendCommand(const CommandPtr& command) = 0;
    virtual bool sendCommand(const CommandPtr& command, CommandCompletion completion) = 0;
    // The exact model of the rig's class: none for a rig that is no model class itself.
    virtual Model model() const { return Model::none; }

    // The frame of a command from hostAddr to deviceAddr; nothing (and a log line) when its
    // data cannot be encoded for this rig.
    std::optional<QByteArray> frameData(const BaseCommand& command, quint8 hostAddr, quint8 deviceAddr) const;
};

} // namespace CIV
