#pragma once
// The Cabrillo 3.0 file of a log: the header in its fixed order, one line per QSO from the
// contest's rules, the QTC lines of a contest that has them, and the closing line. Written
// through a save panel or silently into the application's support folder.
#include <functional>
#include <QString>
#include <QStringList>

#include "log/LogRecords.h"

class Log;
class ContestRulesBase;
struct QLError;

namespace CabrilloWriter {

// The station's own call: the log's sent-exchange call, else the "MyCall" setting; empty when
// neither is set (the export then refuses).
QString ownCall(const Log& log);
// With no own call, tells the operator where to set it (alert) and answers true.
bool refuseWithoutOwnCall(const Log& log);

// The whole text. Reads the log; changes nothing in it but its list of station names.
QString constructCabrilloContent(Log& log);
// The distinct station names of the log's QSOs, sorted without regard to case (the QSO lines
// take their transmitter digit from it).
QStringList constructStationNamesArray(Log& log);

// One word of a QSO line after the date and time, as this program writes the log's contest:
// the exchange field it carries (Exchange::field index, of the sent or the received
// exchange), or -1 for a word the line builder writes on its own ("DX", a transmitter digit).
struct QsoLineWord {
    bool sent = false;
    int field = -1;
    // Where the word stands, in characters after the end of the time word (a line with empty
    // columns has fewer words; its words are placed by these columns).
    qsizetype column = 0;
    qsizetype width = 0;
    // How the line builder lays the column out, learnt by writing one over-long value per field
    // (a value longer than its column is written whole and moves the columns after it): where
    // the column starts, how wide it is, whether a value stands at its right end, and the
    // blanks before the next column. fieldWidth 0: as wide as its value, and emptyWidth blanks
    // when the value is empty (some builders keep an empty column's room, some write nothing);
    // -1: not known (the columns are then found by where the words stand alone).
    qsizetype fieldStart = 0;
    qsizetype fieldWidth = -1;
    qsizetype emptyWidth = 0;
    bool rightAligned = false;
    qsizetype gapAfter = 1;
    // Words that stand for other values in the column: the word the builder writes for the
    // entry line's guess of a station without a value of the field's kind ("------" for "-",
    // "DX" for "--") and for an empty value ("-", "000"); the guess an empty last column stands
    // for (null: empty); and whether the column pads a number with zeros ("0007").
    QList<QPair<QString, QString>> wordValues; // word, value
    QString missingValue;
    bool zeroPadded = false;
};
// The words of the log's QSO lines from the station call on, found by writing one QSO whose
// fields each hold a number of their own through the contest's line builder; a field the
// builder writes only with a value of its kind (an IOTA reference, a section of three letters),
// perhaps only for a station of its kind, is found with such a value. The importer reads the
// words back in this order, so what export writes, import reads.
QList<QsoLineWord> qsoLineWords(Log& log);
// The value a word of a QSO line stands for in its column (see QsoLineWord::wordValues), a
// number without the zeros the column pads it with.
QString valueOfWord(const QsoLineWord& word, const QString& text);
// Fills in each column's extent from the lines written with one field at a time over-long,
// short or empty: startsWith gives the words' starts of that line (the words the builder wrote,
// whatever their number).
void learnColumnExtents(QList<QsoLineWord>& layout,
                        const std::function<QList<qsizetype>(const QsoLineWord&, const QString&)>& startsWith);

// The contest's Cabrillo name from its rules (empty when the catalogue has none).
QString cabrilloContestName(const ContestRulesBase* rules);

// Header pieces, each line ending in "\n".
QString createdByLine();
void appendSummary(QString& text, const Summary& summary);
void appendMe(QString& text, const Me& me);
void appendGridLocator(QString& text, const QString& sentExchangeGrid);
void appendOperators(QString& text, const QList<Operator>& operators, const QString& hostCall);

// The silent export's file name: the station call with every character that cannot stand in a
// file name replaced by "_", then ".cbr" ("K1ABC/P" gives "K1ABC_P.cbr").
QString silentFileName(const QString& stationCall);

// Asks for the file (proposing the log's name), builds the text and writes it. False when
// cancelled or not written (a failed write is shown as an error alert).
bool exportCabrillo(Log& log);
// Builds the text and writes it into the support folder under silentFileName(), replacing an
// earlier file. The path written goes to *path. False (with the alert) when not written.
bool silentlyExportCabrillo(Log& log, QString* path = nullptr, QLError* error = nullptr);

} // namespace CabrilloWriter
