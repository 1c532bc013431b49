#pragma once
// Logs of other programs and events read into the open log: fixed-layout Cabrillo QSO lines,
// Winter Field Day Cabrillo, one station's Field Day ADIF file and the WRTC 2018 text log (with
// a CSV side file beside it) are imported; WSJT-X ADIF and RoverLog files are merged.
//
// Each reader parses the whole text first and changes nothing; the actions then store what was
// read in one change (an importer that empties the log replaces its QSOs only when the file
// could be read), save and rescore.
#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/Exchange.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"

class Log;

namespace LogImporters {

// What the fixed-layout reader does with words 7 and 10.
enum class LineKind { Zone = 1, Info = 2, Serial = 3, Grid = 12 };

struct Result {
    QList<TransientQso> qsos;
    QStringList diagnostics;  // for the system log
    int skippedLines = 0;     // QSO lines left out because their time could not be read
    QString sideFile;         // the WRTC reader's CSV text
    QString refusal;          // set: nothing may be stored (the status line says why)
};

// Settings of the readers that name stations (no calls are built in).
inline QString fieldDayClubCallKey() { return QStringLiteral("FieldDayImportClubCall"); }
inline QString fieldDayFirstOperatorKey() { return QStringLiteral("FieldDayImportFirstOperatorCall"); }
inline QString fieldDaySecondOperatorKey() { return QStringLiteral("FieldDayImportSecondOperatorCall"); }
inline QString fieldDaySentCheckKey() { return QStringLiteral("FieldDayImportSentCheck"); }
inline QString fieldDaySentInfoKey() { return QStringLiteral("FieldDayImportSentInfo"); }
inline QString wrtcFirstStationKey() { return QStringLiteral("WRTC2018FirstStationCall"); }
inline QString wrtcSecondStationKey() { return QStringLiteral("WRTC2018SecondStationCall"); }

// Hertz for a decimal text in a unit of 10^digits Hz ("14.074" MHz with 6), exactly; ok false
// for a text that is no plain decimal number.
quint64 decimalHertz(const QString& text, int digits, bool* ok);

// Readers (any thread; the log is not touched).
Result parseFixedLayoutCabrillo(const QString& text, LineKind kind);
Result parseWinterFieldDayCabrillo(const QString& text);
struct FieldDaySetup {
    QString clubCall, firstOperatorCall, secondOperatorCall;
    QString sentCheck = QStringLiteral("3E"), sentInfo = QStringLiteral("VA");
    static FieldDaySetup fromSettings();
};
Result parseFieldDayAdif(const QString& text, const FieldDaySetup& setup);
struct WrtcSetup {
    QString firstStationCall, secondStationCall;
    QLLocation firstStation{51.737133, 13.004701};
    QLLocation secondStation{51.61425, 13.34056};
    // The worked station's position (the rules' guess); none: no bearing.
    std::function<std::optional<QLLocation>(const TransientQso&)> guessLocation;
    static WrtcSetup fromSettings();
};
QString wrtcSideFileHeader();
Result parseWrtc2018(const QString& text, const WrtcSetup& setup);
struct WsjtxSetup {
    QString contestId;           // the log's Cabrillo contest name
    bool gridInEntry = false;    // the entry line has a grid field
    Exchange sentExchange;       // the log's, for a Field Day log
};
Result parseWsjtxAdif(const QString& text, const WsjtxSetup& setup);
Result parseRoverLog(const QString& text);

// The ten menu actions, each asking for its file (a null path) or reading the given one.
// True when the log changed.
bool importFixedLayoutCabrilloFile(Log& log, LineKind kind, bool emptyFirst, const QString& path = {});
bool importCQWWCabrilloFile(Log& log, const QString& path = {});
bool importARRLDXCabrilloFile(Log& log, const QString& path = {});
bool importRDXCCabrilloFile(Log& log, const QString& path = {});
bool importWPXCabrilloFile(Log& log, const QString& path = {});
bool importGenericCabrilloFile(Log& log, const QString& path = {});
bool importWinterFieldDayCabrilloFile(Log& log, const QString& path = {});
bool importFieldDayADIFFile(Log& log, const QString& path = {});
bool importWRTC2018File(Log& log, const QString& path = {});
bool mergeWSJTXADIFFile(Log& log, const QString& path = {});
bool mergeRoverLogCabrillo(Log& log, const QString& path = {});

} // namespace LogImporters
