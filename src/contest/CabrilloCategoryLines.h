#pragma once
#include <QString>

// The values of a log's category record that its Cabrillo header lines use, as stored
// (mixed case).
struct CabrilloCategory {
    QString call; // the sent exchange's call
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
// What a CATEGORY-BAND value reads back as: the current band when it writes that value (a log
// of "HF" writes "ALL"), else the band written so ("TB" is "Three Bands").
QString bandForValue(const QString& value, const QString& current);
// The overlay an overlay line written in words of its own stands for ("CATEGORY-OVERLAY",
// "TB-WIRES" is "Tribander-wires"; "CLUB-OVERLAY", "MEMBER" an RSGB Club Calls overlay); null
// for any other line.
QString overlayForValue(const QString& keyword, const QString& value);
} // namespace CabrilloCategoryLines
