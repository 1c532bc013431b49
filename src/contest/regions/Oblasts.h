#pragma once
#include <memory>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include "contest/regions/RegionTable.h"
#include "model/OblastSink.h"

// Oblast tables filled by the country-file loader from the "# Name (CODE)" comment lines of
// the country file: which oblast a call belongs to, and every oblast by code.
//
// A load (reset, addInfo..., finishLoad) builds new maps aside; finishLoad publishes them as
// one immutable snapshot. Readers on any thread always see a whole table, the old one until
// the new one is complete.
class OblastTable : public OblastSink {
public:
    ~OblastTable() override;

    void reset() override;
    void addInfo(const MultiplierInfo& entry, const QString& oblastName, const QString& oblastCode,
                 const QString& area) override;
    void finishLoad() override;

    // The oblast code for a call (an exact call of the country file first, then the longest
    // prefix of the part of the call that locates the station); null when none.
    QString oblastForCall(const QString& call) const;
    // One record per oblast code (empty before the first load).
    RegionTable oblastInfoDict() const;

protected:
    OblastTable();
    using PrefixMap = QHash<QString, MultiplierInfoPtr>;
    // The record stored for one prefix of the country file.
    virtual std::shared_ptr<MultiplierInfo> p_makeRecord(const MultiplierInfo& entry,
                                                         const QString& oblastName, const QString& oblastCode,
                                                         const QString& area) const = 0;
    // Records a table holds beside those of the file: in the prefix map, and in the code map only.
    virtual void p_fixedRecords(std::vector<MultiplierInfoPtr>& prefixRecords,
                                std::vector<MultiplierInfoPtr>& codeOnlyRecords) const;
    // Last touches on the finished code map.
    virtual void p_completeCodeMap(const PrefixMap& prefixMap, RegionTable& codeMap) const;

private:
    struct Snapshot {
        PrefixMap prefixMap;
        RegionTable codeMap;
    };
    struct Pending {
        PrefixMap prefixMap;
        QStringList order; // prefixes in the order first seen
        std::vector<MultiplierInfoPtr> codeOnly;
        bool hasOblast = false;
    };
    std::shared_ptr<const Snapshot> p_snapshot() const;
    void p_startPending();

    mutable QMutex m_publishLock;
    std::shared_ptr<const Snapshot> m_published;
    QMutex m_pendingLock;
    std::unique_ptr<Pending> m_pending;
};

// The Russian oblasts (country entries "UA" and "UA9"), with the fixed entries Antarctica
// "R1AN", Franz Josef Land "R1FJ" and Kaliningrad "KA".
class Oblasts : public OblastTable {
public:
    Oblasts() = default; // tests use instances of their own; the program uses the shared one
    static Oblasts& sharedOblasts();

protected:
    std::shared_ptr<MultiplierInfo> p_makeRecord(const MultiplierInfo& entry, const QString& oblastName,
                                                 const QString& oblastCode,
                                                 const QString& area) const override;
    void p_fixedRecords(std::vector<MultiplierInfoPtr>& prefixRecords,
                        std::vector<MultiplierInfoPtr>& codeOnlyRecords) const override;
};

// The Ukrainian oblasts (country entry "UR"); names carry the oblast's letter, "(U) Kiev".
class UkrainianOblasts : public OblastTable {
public:
    UkrainianOblasts() = default;
    static UkrainianOblasts& sharedUkrainianOblasts();
    // Oblast code -> its letter ("KV" -> "U").
    static const QHash<QString, QString>& letters();

protected:
    std::shared_ptr<MultiplierInfo> p_makeRecord(const MultiplierInfo& entry, const QString& oblastName,
                                                 const QString& oblastCode,
                                                 const QString& area) const override;
    void p_completeCodeMap(const PrefixMap& prefixMap, RegionTable& codeMap) const override;
};
