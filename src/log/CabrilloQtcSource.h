#pragma once
#include <QString>

// A contest whose log carries QTC traffic writes its "QTC:" lines into the Cabrillo file
// after the QSO lines. A rules object (the log's, or the contest definition behind it) that
// has such lines also derives from this interface; every other contest simply does not.
class CabrilloQtcSource {
public:
    virtual ~CabrilloQtcSource() = default;
    // Appends one "QTC: ..." line (ending in "\n") per QTC the log has sent.
    virtual void appendCabrilloQtcs(QString& text) const = 0;
};
