#pragma once
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "radio/Radio.h"
#include "io/ReplyFramer.h"
#include "io/SerialPort.h"

// The flags a driver starts with; the driver may change them as the radio reports.
struct RadioInitialFlags {
    bool hasDVR = false;
    bool hasSubReceiver = false;
    bool hasDiversity = false;
    bool hasTRDetection = false;
    bool hasTextDecode = false;
};

// One radio model as data: what the type menu shows, which family drives it, how it is
// reached, how its line is set up and polled, what it can do and which bands it has.
struct RadioModel {
    QString name;     // the type name the operator picks
    QString maker;    // the type menu's group
    int place = 0;    // order within the maker's group
    QString family;   // the driver family that serves it
    QStringList transports{QStringLiteral("serial")}; // "serial", "tcp", "udp"
    SerialLineSettings line;
    double pollInterval = 1.0; // seconds
    QList<QByteArray> pollCommands;
    FrameRule framing = FrameRule::semicolon();
    QSet<RadioOp> ops;  // the optional operations the driver answers
    RadioInitialFlags flags;
    QList<int> bands;   // band numbers as the hub names them (160 … 6, 2, 222, 70 …)

    bool offers(const QString& transport) const { return transports.contains(transport); }
    // "38400 8N1"
    QString lineText() const;
};
