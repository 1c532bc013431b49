#include "radio/ICOMRadio.h"

#include "platform/Logging.h"
#include "radio/UnavailableRadio.h"
#include "radio/families/ICOMFamily.h"

ICOMRadio::ICOMRadio(const QString& typeName, std::optional<TransportSettings> settings, int which,
                     RadioDelegate* delegate, double, QObject* parent)
    : Radio(parent), m_settings(std::move(settings))
{
    setRadioTypeName(typeName);
    setWhichRadio(which);
    setRadioDelegate(delegate);
    setRadioMode(4);
}

qint32 ICOMRadio::defaultBaudRateForRadioType(const QString& typeName)
{
    const IcomFamily::Row* row = IcomFamily::row(typeName);
    return row ? row->defaultBaud : 19200;
}

namespace {
ICOMRadio::TransportLookup& transportLookup()
{
    static ICOMRadio::TransportLookup lookup;
    return lookup;
}
} // namespace

QStringList ICOMRadio::tranportsForRadioType(const QString& typeName)
{
    if (const TransportLookup& lookup = transportLookup())
        return lookup(typeName);
    const IcomFamily::Row* row = IcomFamily::row(typeName);
    if (!row) {
        qCWarning(lcRadioBase, "No radio class found for %s", qUtf8Printable(typeName));
        return {};
    }
    // A model on the network protocol is reached over UDP first, then over its serial port.
    if (row->lanEnabled())
        return {QStringLiteral("udp"), QStringLiteral("serial")};
    return {QStringLiteral("serial")};
}

void ICOMRadio::setTransportLookup(TransportLookup lookup)
{
    transportLookup() = std::move(lookup);
}

QString ICOMRadio::connectionProperties() const
{
    if (!m_settings)
        return {};
    if (m_settings->kind == TransportSettings::Kind::Serial)
        return QStringLiteral("%1 %2").arg(m_settings->device).arg(m_settings->baudRate);
    return QStringLiteral("%1:%2").arg(m_settings->ipAddr).arg(m_settings->ipPort);
}

void ICOMRadio::enable()
{
    UnavailableRadio::reportNotBuilt(this, QStringLiteral("ICOM control is not built yet"));
}
