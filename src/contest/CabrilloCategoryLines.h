#pragma once
#include <QString>

// The values of a log's category record that its Cabrillo header lines use, as stored
// (mixed case).
struct CabrilloCategory {
    QString call;  // the sent exchange's call
    QString assisted;
    QString band;
    QString mode;
    QString operatorType;
    QString power;
    QString station;
    QString time;
    QString transmitter;
    QString overlay;
};

namespace CabrilloCategoryLines {
// Appends the CALLSIGN and CATEGORY lines (and the overlay line), each ending in "\n".
QString& append(QString& text, const CabrilloCategory& category);
} // namespace CabrilloCategoryLines
