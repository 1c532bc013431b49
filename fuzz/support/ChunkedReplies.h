#pragma once
// Replies delivered to a driver in chunks of one size, as a slow line hands them over: after
// every chunk the driver's framer must hold no more than its cap.
#include <algorithm>
#include <QByteArray>
#include <QString>

#include "radio/ModelRadio.h"
#include "io/ReplyFramer.h"
#include "support/FuzzEnvironment.h"

inline void deliverInChunks(ModelRadio& radio, const QByteArray& bytes, qsizetype chunk)
{
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        emit radio.transport()->bytesReceived(bytes.mid(at, std::min(chunk, bytes.size() - at)));
        FUZZ_CHECK(radio.framer().buffered() <= ReplyFramer::kDefaultCap, QString::number(radio.framer().buffered()));
    }
}
