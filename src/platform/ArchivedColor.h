#pragma once
#include <optional>
#include <QByteArray>
#include <QString>

#include "platform/Error.h"

// A colour as the settings store it: a keyed archive (class "Color") of a named system colour
// and its red, green, blue and alpha components (0-255). Windows turn it into a QColor; the
// name lets a window follow the desktop's own colour of that role where it has one.
struct ArchivedColor {
    QString name; // e.g. "systemRed"; empty for a colour the user picked
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;

    QByteArray archive() const;
    static std::optional<ArchivedColor> unarchive(const QByteArray& data, QLError* error = nullptr);

    // The system colours the settings use as defaults: "systemRed", "systemGreen", "systemMint",
    // "systemGray", "systemPurple", "systemYellow" and "unemphasizedSelectedTextBackgroundColor".
    // An unknown name gives black with that name.
    static ArchivedColor system(const QString& name);

    bool operator==(const ArchivedColor&) const = default;
};
