#pragma once
#include <QString>

class MultiplierInfo;

// Receives the oblast lines of the country file while it loads. The Russian and Ukrainian
// oblast tables (region tables) implement it; the application hands them to the country
// database at start-up, so the model does not depend on the region tables.
class OblastSink {
public:
    virtual ~OblastSink() = default;
    // Called before every load of the country file.
    virtual void reset() = 0;
    // entry: the country-file entry record (its prefix is the key); area may be empty.
    virtual void addInfo(const MultiplierInfo& entry, const QString& oblastName, const QString& oblastCode,
                         const QString& area) = 0;
    // Called once the load has ended (also when it failed part-way): the sink makes what it
    // received since reset() visible to its readers, all at once.
    virtual void finishLoad() {}
};
