#pragma once
// The section check-off of a section contest as labels: one per section code of the rules'
// list, grouped under fixed title labels (tag -1, never restyled). Each section label is
// needed or worked; the log's SectionCheckoff feed drives it at every QSO and rescore, whether
// or not its window has been shown. Labels are found by code in constant time.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "contest/regions/RegionTable.h"

class SectionCheckoff;

class SectionCheckoffController : public QObject {
    Q_OBJECT
public:
    static constexpr int kTitleTag = -1;
    struct Label {
        QString identifier; // the section code; empty for a title
        QString text;
        int tag = 0;        // -1: a title
        bool worked = false;
    };

    explicit SectionCheckoffController(QObject* parent = nullptr);

    // One label per code of the table, under a title label per group of the table's titles
    // (records without a title last, under "Other"); codes in plain ascending order.
    void setSections(const RegionTable& sections);
    // Follows a log's feed (null: none) and takes over what it has marked so far.
    void attach(SectionCheckoff* feed);

    // Every section label needed.
    void resetHighlighting();
    // The label of the code worked; an unknown code is logged and changes nothing.
    void didWorkSection(const QString& code);

    const QList<Label>& labels() const { return m_labels; }
    int indexOfSection(const QString& code) const { return m_index.value(code, -1); }
    bool isWorked(const QString& code) const
    {
        const int i = indexOfSection(code);
        return i >= 0 && m_labels.at(i).worked;
    }

signals:
    void labelsReset();
    void labelChanged(int index);

private:
    QList<Label> m_labels;
    QHash<QString, int> m_index;
    QPointer<SectionCheckoff> m_feed;
};
