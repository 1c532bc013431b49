#pragma once
#include <optional>
#include <QString>
#include <QStringList>

#include "contest/regions/RegionTable.h"

// The county tables of the US states whose QSO parties the logger knows (parishes for
// Louisiana, districts for Hawaii, counties and independent cities for Virginia), and the
// joint tables of the New England and seventh-call-area parties.
//
// Every table is a region table from county code to record, built once on its first call
// (from any thread; concurrent first callers all receive the one complete table) and then
// kept, unchanged, for the life of the process. Every call returns the identical object.
// Records are immutable: a user that needs changed records (a different title, say) copies
// the table and the records it changes.
class UnitedStatesCounties {
public:
    UnitedStatesCounties() = delete;

    static const RegionTable& alabamaCounties();
    static const RegionTable& arizonaCounties();
    static const RegionTable& arkansasCounties();
    static const RegionTable& californiaCounties();
    static const RegionTable& coloradoCounties();
    static const RegionTable& delawareCounties();
    static const RegionTable& floridaCounties();
    static const RegionTable& georgiaCounties();
    static const RegionTable& hawaiiCounties();
    static const RegionTable& illinoisCounties();
    static const RegionTable& idahoCounties();
    static const RegionTable& indianaCounties();
    static const RegionTable& kansasCounties();
    static const RegionTable& kentuckyCounties();
    static const RegionTable& iowaCounties();
    static const RegionTable& louisianaParishes();
    static const RegionTable& maineCounties();
    // Maryland with the District of Columbia: titles "Maryland Counties", "City" and "DC".
    static const RegionTable& marylandDCCounties();
    static const RegionTable& michiganCounties();
    static const RegionTable& minnesotaCounties();
    static const RegionTable& missouriCounties();
    static const RegionTable& nebraskaCounties();
    static const RegionTable& newMexicoCounties();
    static const RegionTable& nevadaCounties();
    static const RegionTable& newJerseyCounties();
    static const RegionTable& newYorkCounties();
    static const RegionTable& northCarolinaCounties();
    static const RegionTable& northDakotaCounties();
    static const RegionTable& ohioCounties();
    static const RegionTable& oklahomaCounties();
    static const RegionTable& pennsylvaniaCounties();
    // The six New England states: codes are the state code and three letters, names the
    // county's name, a blank and the state's full name ("Washington Rhode Island").
    static const RegionTable& neqpCounties();
    // The eight seventh-call-area states: codes are the state code and three letters, names
    // the plain county names.
    static const RegionTable& seventhCallAreaCounties();
    static const RegionTable& southCarolinaCounties();
    static const RegionTable& southDakotaCounties();
    static const RegionTable& tennesseeCounties();
    static const RegionTable& texasCounties();
    static const RegionTable& vermontCounties();
    static const RegionTable& virginiaCounties();
    static const RegionTable& washingtonCounties();
    static const RegionTable& westVirginiaCounties();
    static const RegionTable& wisconsinCounties();

    // The table whose operation bears this exact name ("texasCounties", "louisianaParishes",
    // "marylandDCCounties", "neqpCounties", ...), built on first use like its accessor; null
    // when no operation has the name. This is how the county adjacency finds each state's
    // table from the state's name.
    static const RegionTable* tableNamed(QStringView operationName);
    static bool hasTableNamed(QStringView operationName);
    // The names of all table operations, in a fixed order.
    static const QStringList& tableNames();

    // The New England county codes of one state ("CT", "MA", "ME", "NH", "RI", "VT", exact
    // case), without the state prefix. Any other text logs a diagnostic and gives no list.
    static std::optional<QStringList> neqpCountiesForState(const QString& stateCode);

    // Number of tables built so far in this process (each accessor builds once).
    static int buildCount();
    // A new table built from the rows of the named operation, bypassing the shared one
    // (for measurements); empty when no operation has the name.
    static RegionTable buildUnshared(QStringView operationName);
};
