/*
 * Converts a colour to and from a keyed archive and looks up the built-in system colours.
 * archive() and unarchive() must agree on the class name and the five field names, or stored
 * colours can no longer be read. Reading stops at the first step that fails and returns nothing,
 * never a half-filled colour.
 */
#include "platform/ArchivedColor.h"
#include "platform/KeyedArchive.h"

#include <array>
#include <QCborMap>

namespace {
const QString kClass = QStringLiteral("Color");

struct Named {
    const char* name;
    int r, g, b;
};
// Light-appearance values of the desktop palette these defaults were chosen from.
constexpr std::array<Named, 7> kSystemColors{{
    {"systemRed", 255, 59, 48},
    {"systemGreen", 40, 205, 65},
    {"systemMint", 0, 199, 190},
    {"systemGray", 142, 142, 147},
    {"systemPurple", 175, 82, 222},
    {"systemYellow", 255, 204, 0},
    {"unemphasizedSelectedTextBackgroundColor", 220, 220, 220},
}};

bool inRange(qint64 v)
{
    return v >= 0 && v <= 255;
}
} // namespace

// The components are written unchecked; they must be within 0-255, because unarchive() refuses
// other values.
QByteArray ArchivedColor::archive() const
{
    QCborMap fields;
    fields.insert(QStringLiteral("name"), name);
    fields.insert(QStringLiteral("red"), red);
    fields.insert(QStringLiteral("green"), green);
    fields.insert(QStringLiteral("blue"), blue);
    fields.insert(QStringLiteral("alpha"), alpha);
    return KeyedArchive::encode(kClass, fields);
}

std::optional<ArchivedColor> ArchivedColor::unarchive(const QByteArray& data, QLError* error)
{
    const auto map = KeyedArchive::decode(data, kClass, error, 4096);
    if (!map)
        return std::nullopt;
    ArchivedColor c;
    qint64 r = 0, g = 0, b = 0, a = 255;
    if (!KeyedArchive::readString(*map, QStringLiteral("name"), c.name, error) ||
        !KeyedArchive::readInteger(*map, QStringLiteral("red"), r, error) ||
        !KeyedArchive::readInteger(*map, QStringLiteral("green"), g, error) ||
        !KeyedArchive::readInteger(*map, QStringLiteral("blue"), b, error) ||
        !KeyedArchive::readInteger(*map, QStringLiteral("alpha"), a, error))
        return std::nullopt;
    // Checked while the values are still 64 bits wide. After narrowing to int, 4294967551 would
    // become 255 and pass as valid.
    if (!inRange(r) || !inRange(g) || !inRange(b) || !inRange(a)) {
        failWith(error, QStringLiteral("Invalid archive"),
                 QStringLiteral("A colour component is out of range."));
        return std::nullopt;
    }
    c.red = int(r);
    c.green = int(g);
    c.blue = int(b);
    c.alpha = int(a);
    return c;
}

ArchivedColor ArchivedColor::system(const QString& name)
{
    // The comparison is exact and case-sensitive: "systemMint" gives 0, 199, 190, while
    // "systemmint" falls through to opaque black.
    for (const Named& n : kSystemColors)
        if (name == QLatin1String(n.name))
            return ArchivedColor{name, n.r, n.g, n.b, 255};
    return ArchivedColor{name, 0, 0, 0, 255};
}
