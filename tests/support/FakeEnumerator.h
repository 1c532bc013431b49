/*
 * Whatever the ports list holds is reported as is; add() appends to it, reusing the name when the
 * path is empty.
 */
#pragma once
#include <QList>

#include "io/SerialPortEnumerator.h"

// A port list the test scripts.
class FakeEnumerator : public SerialPortEnumerator {
public:
    QList<SerialPortDescription> ports;
    QList<SerialPortDescription> availablePorts() override { return ports; }
    void add(const QString& name, const QString& path = {})
    {
        ports.append({name, path.isEmpty() ? name : path});
    }
};
