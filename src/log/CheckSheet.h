#pragma once
// Check sheets: for one multiplier kind, how many QSOs were made with each multiplier on each
// band, in eight lists ("All" and one per QSO mode); filters by continent, worked status and
// area; and the HTML multiplier table of each kind. Logic only: the windows show it.
#include <functional>
#include <memory>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "log/CheckSheetRules.h"
#include "model/TransientQso.h"
#include "model/MultiplierInfo.h"

// One row of a sheet: a copy of a multiplier record with its own worked counts (all 0 at
// first), plus the zone number (zone sheet) or the locator, distance and bearing (grid sheet).
struct ChecksheetItem : MultiplierInfo {
    ChecksheetItem() = default;
    explicit ChecksheetItem(const MultiplierInfo* info);
    quint64 zoneInteger = 0;
    QString locator;
    double distance = 0;
    double bearing = 0;
};

class ChecksheetController : public QObject {
    Q_OBJECT
public:
    using Kind = ChecksheetRules::Kind;
    static const QStringList& modeKeys(); // "All", "CW", "FM", "FSK", "PSK", "SSB", "Data", "NS"
    // The sixteen bands with a column and a count, in column order.
    static const QList<uint>& countedBands();
    static QString escapeHtml(const QString& text);
    // The percentage cell's value: total × 100 / QSOs, 0 when that is not a finite number.
    static double percentage(quint64 total, qint64 qsos);

    explicit ChecksheetController(Kind kind, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString windowNibName() const;
    QString itemMatchingKey() const;

    void setRules(std::shared_ptr<const ChecksheetRules> rules)
    {
        m_rules = std::move(rules);
        m_regionPrototype.reset();
    }
    const ChecksheetRules* rules() const { return m_rules.get(); }
    // Whether the sheet's window has loaded (the country sheet prefills only then).
    void setWindowLoaded(bool loaded) { m_windowLoaded = loaded; }
    bool isWindowLoaded() const { return m_windowLoaded; }

    void reset();
    void windowDidLoad(const QString& categoryMode);
    // Fills the mode choice for a category mode ("Mixed", "CW", ...), then the columns.
    void configureChecksheetModesWithRules(const QString& categoryMode);
    void configureTableColumnsForRules();
    void rearrange();

    // The items of a mode list; null for a key that is not one of the eight.
    const std::vector<ChecksheetItem>* checksheetItemsForQsoMode(const QString& key) const;
    void updateCountWithQso(const TransientQso& q, const MultiplierInfo* info, const QString& value, bool create,
                            bool rearrange);
    void updateCountWithZone(const TransientQso& q, const MultiplierInfo* info, quint64 zone, bool create,
                             bool rearrange);
    bool rowForCodeExists(const QString& value) const;

    // The window's choices.
    QStringList modeTitles() const { return m_modeTitles; }
    QString selectedMode() const { return m_selectedMode; }
    void chooseMode(const QString& title);
    void filterOnContinent(int tag);
    void chooseStatus(int tag);
    void filterOnArea(const QString& title); // region sheet
    QStringList areas() const { return m_areas; }
    QList<uint> visibleBands() const; // the contest bands that have a column
    QString zoneColumnTitle() const { return m_zoneTitle; }
    // The rows the window shows: the selected list, filtered and sorted.
    QList<const ChecksheetItem*> shownItems() const { return m_shown; }

    // The kind's HTML table for one mode list; qsoCount is the log's QSOs over all bands and modes.
    void addMultiplierTableToReport(QString& report, const QString& title, const QString& modeKey,
                                    qint64 qsoCount) const;

signals:
    void rowsChanged(); // after rearrange
    void columnsChanged();

private:
    static constexpr int kSeveralRows = -2;
    struct ItemList {
        std::vector<ChecksheetItem> items;
        QHash<QString, int> index;     // matching value to its row, or kSeveralRows
        QHash<quint64, int> zoneIndex; // zone to its first row
    };
    QString p_value(const ChecksheetItem& item) const;
    ChecksheetItem p_newItem(const TransientQso& q, const MultiplierInfo* info, const QString& value) const;
    // Appends a row found again by key (by default its matching field).
    void p_append(ItemList& list, ChecksheetItem item, const QString& key = QString());
    static void p_updateItem(ChecksheetItem& item, const TransientQso& q);
    void p_countIn(ItemList& list, const TransientQso& q, const MultiplierInfo* info, const QString& value,
                   bool create);
    void p_configureAreas();
    std::vector<const ChecksheetItem*> p_sorted(const std::vector<ChecksheetItem>& items) const;

    Kind m_kind;
    std::shared_ptr<const ChecksheetRules> m_rules;
    std::shared_ptr<const ItemList> m_regionPrototype; // the prefilled region list, copied into each list
    QHash<QString, ItemList> m_lists;
    QStringList m_modeTitles;
    QString m_selectedMode;
    std::function<bool(const ChecksheetItem&)> m_filter;
    QList<const ChecksheetItem*> m_shown;
    QStringList m_areas;
    QString m_zoneTitle = QStringLiteral("Zone");
    bool m_windowLoaded = false;
};

// The section check-off of a section contest: which sections have been worked since its
// highlighting was last reset. Its window draws those in the worked style, the rest as needed.
class SectionCheckoff : public QObject {
    Q_OBJECT
public:
    explicit SectionCheckoff(QObject* parent = nullptr) : QObject(parent) {}
    // Every section is needed again.
    void resetHighlighting();
    // The section of a region record is worked; a record without a code changes nothing.
    void didWorkSection(const MultiplierInfo* region);
    bool isWorked(const QString& code) const { return m_worked.contains(code); }
    QSet<QString> workedSections() const { return m_worked; }

signals:
    void highlightingReset();
    void sectionWorked(const QString& code);

private:
    QSet<QString> m_worked;
};

// The six sheets of one open log and the rules that feed them.
class LogChecksheets : public QObject {
    Q_OBJECT
public:
    explicit LogChecksheets(QObject* parent = nullptr);
    ChecksheetController* sheet(ChecksheetRules::Kind kind) const { return m_sheets.at(kind); }
    QList<ChecksheetController*> sheets() const { return m_sheets; }
    // Told of every region QSO fed while the contest's regions are sections.
    SectionCheckoff* sectionCheckoff() const { return m_section; }
    void setRules(std::shared_ptr<const ChecksheetRules> rules);
    const ChecksheetRules* rules() const { return m_rules.get(); }

    void reset();
    // Feeds one QSO to every sheet that applies (duplicates and QSOs outside the contest bands
    // feed none); rearrange for a live QSO, not during a rebuild.
    void feed(const TransientQso& q, bool rearrange);
    void rearrange();
    // Reset, every QSO that is not suspect, then rearrange.
    template <typename List> void rebuild(const List& qsos)
    {
        m_section->resetHighlighting();
        reset();
        for (const auto& q : qsos)
            if (!q.isSuspectQso())
                feed(q, false);
        rearrange();
    }

private:
    std::shared_ptr<const ChecksheetRules> m_rules;
    QList<ChecksheetController*> m_sheets;
    QSet<uint> m_bands;                           // the rules' contest bands
    bool m_has[ChecksheetRules::kKindCount] = {}; // the rules' multiplier kinds
    bool m_gridField = false;
    bool m_sections = false;
    SectionCheckoff* m_section;
};
