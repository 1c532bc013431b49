#pragma once
// Where the simulated band hands its skimmer spots: the DX-cluster parser's entry for lines a
// node sent. Until the cluster client is part of the program this records the lines; a
// receiver installed with setReceiver() gets every line as well.
#include <QMutex>
#include <QStringList>
#include <functional>

class PracticeClusterStandIn {
public:
    static PracticeClusterStandIn& sharedInstance();
    void handleReceivedLine(const QString& line);
    QStringList receivedLines() const;
    void clear();
    void setReceiver(std::function<void(const QString&)> receiver);

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    std::function<void(const QString&)> m_receiver;
};
