#pragma once
#include <QString>

// A contest whose log carries QTC traffic writes its "QTC:" lines into the Cabrillo file
// after the QSO lines. A rules object that has such lines also derives from this interface;
// every other contest simply does not.
class CabrilloQtcSource {
public:
    virtual ~CabrilloQtcSource() = default;
    // Appends one "QTC: ..." line (ending in "\n") per QTC of the log.
    virtual void appendCabrilloQtcs(QString& text) const = 0;
};
