/*
 * Answers questions about the log table's columns from one table, kColumns, whose row order is the
 * display order. Each row's menuTag sorts its column into one of three groups: the operator's
 * choice (0 and up), decided by the contest's rules (-1), or neither (-2). Questions about an
 * identifier look up its row first, and an unknown one gets a neutral answer: an empty title, a
 * tag of -1, or shown.
 */
#include "ui/log/LogTableColumns.h"

#include <QHash>

namespace {
struct Column {
    const char* identifier;
    const char* title;
    // The value -2 belongs to columns that have neither a menu item nor a rule, such as "call";
    // ruleShows answers true for them.
    int menuTag;  // -1: follows a rule
    int entryTag; // -1: none
};

const Column kColumns[] = {
    {"timeStamp", "Time", -2, -1},
    {"band", "Band", 0, -1},
    {"mode", "Mode", 3, -1},
    {"txfreq", "TX Freq", 12, -1},
    {"rxfreq", "RX Freq", 7, -1},
    {"call", "Call", -2, -1},
    {"sentReport", "Sent RST", 15, -1},
    {"sentSerial", "Sent #", 20, -1},
    {"sent", "Sent", 8, -1},
    {"RST", "RST", 16, -1},
    {"serial", "Serial", -1, 3},
    {"zone", "Zone", -1, 1},
    {"info", "Info", -1, 2},
    {"precedence", "Prec", -1, 4},
    {"check", "Check", -1, 5},
    {"name", "Name", -1, 6},
    {"power", "Power", -1, 7},
    {"clubStatus", "Club Status", -1, 8},
    {"clubName", "Club", -1, 9},
    {"grid", "Grid", -1, 12},
    {"rover", "Rover", -1, -1},
    {"isCountryMultiplier", "Ctry", -1, -1},
    {"isLocatorMultiplier", "Grid Mult", -1, -1},
    {"isOtherMultiplier", "Other", -1, -1},
    {"isPrefixMultiplier", "Prefix", -1, -1},
    {"isRegionMultiplier", "Region", -1, -1},
    {"isZoneMultiplier", "Zone Mult", -1, -1},
    {"isDuplicateQso", "Dupe", 2, -1},
    {"isSuspectQso", "Suspect", 11, -1},
    {"operatorCall", "Operator", 18, -1},
    {"stationName", "Station", 19, -1},
    {"notes", "Notes", 5, -1},
};

const Column* find(const QString& id)
{
    for (const Column& c : kColumns)
        if (id == QLatin1String(c.identifier))
            return &c;
    return nullptr;
}

int multiplierKind(const QString& id)
{
    // The order must match LogTableRules::hasMultipliers, because the position found is used as
    // its index: "isPrefixMultiplier" gives 3. Other identifiers give -1.
    static const QStringList kinds{
        QStringLiteral("isCountryMultiplier"), QStringLiteral("isLocatorMultiplier"),
        QStringLiteral("isOtherMultiplier"),   QStringLiteral("isPrefixMultiplier"),
        QStringLiteral("isRegionMultiplier"),  QStringLiteral("isZoneMultiplier")};
    return int(kinds.indexOf(id));
}
} // namespace

const QStringList& LogTableColumns::identifiers()
{
    static const QStringList ids = [] {
        QStringList out;
        for (const Column& c : kColumns)
            out << QString::fromLatin1(c.identifier);
        return out;
    }();
    return ids;
}

QString LogTableColumns::defaultTitle(const QString& identifier)
{
    const Column* c = find(identifier);
    return c ? QString::fromLatin1(c->title) : QString();
}

int LogTableColumns::menuTagForIdentifier(const QString& identifier)
{
    const Column* c = find(identifier);
    // Folds the internal -2 into -1, so callers see a single value for "no menu tag".
    return c && c->menuTag >= 0 ? c->menuTag : -1;
}

QString LogTableColumns::identifierForMenuTag(int tag)
{
    // Without this check, -1 would match "serial", the first row that follows a rule, and -2 would
    // match "timeStamp".
    if (tag < 0)
        return {};
    for (const Column& c : kColumns)
        if (c.menuTag == tag)
            return QString::fromLatin1(c.identifier);
    return {};
}

QList<int> LogTableColumns::menuTags()
{
    // Kept by hand in ascending order; it must list exactly the tags of 0 and up in kColumns.
    return {0, 2, 3, 5, 7, 8, 11, 12, 15, 16, 18, 19, 20};
}

int LogTableColumns::entryFieldTagForIdentifier(const QString& identifier)
{
    const Column* c = find(identifier);
    return c ? c->entryTag : -1;
}

bool LogTableColumns::hasRule(const QString& identifier)
{
    const Column* c = find(identifier);
    return c && c->menuTag == -1;
}

bool LogTableColumns::ruleShows(const QString& identifier, const LogTableRules& rules)
{
    const Column* c = find(identifier);
    // Columns without a rule, and unknown identifiers, are not hidden here.
    if (!c || c->menuTag != -1)
        return true;
    // An entry tag decides first: "zone" has tag 1 and shows only if the active tags contain 1.
    // "rover" and the multiplier columns have no entry tag and are settled below.
    if (c->entryTag >= 0)
        return rules.activeQsoEntryFieldTags.contains(c->entryTag);
    if (identifier == QLatin1String("rover"))
        return rules.hasRovers;
    const int kind = multiplierKind(identifier);
    return kind >= 0 && rules.hasMultipliers[kind];
}

QString LogTableColumns::checkTitle(const LogTableRules& rules)
{
    // The contest name is tested before checkIsAge, so a Field Day gets "Class" even if that flag
    // is set. A partial match is enough, so extra words around the name do no harm.
    if (rules.contestName.contains(QLatin1String("ARRL Field Day")) ||
        rules.contestName.contains(QLatin1String("Winter Field Day")))
        return QStringLiteral("Class");
    return rules.checkIsAge ? QStringLiteral("Age") : QStringLiteral("Check");
}
