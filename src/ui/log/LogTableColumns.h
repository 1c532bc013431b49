#pragma once
// The log table's columns: identifiers, titles, which ones the contest's rules show and the
// menu tags of the columns the operator may show or hide.
#include <QList>
#include <QString>
#include <QStringList>

// What the column rules read of a contest's rules.
struct LogTableRules {
    QString contestName;
    QList<int> activeQsoEntryFieldTags;
    bool hasRovers = false;
    bool checkIsAge = false;
    bool hasMultipliers[6] = {false, false, false,
                              false, false, false}; // country, locator, other, prefix, region, zone
};

class LogTableColumns {
public:
    // Every column of the table, in display order.
    static const QStringList& identifiers();
    static QString defaultTitle(const QString& identifier);
    // The menu tag of an operator's-choice column; -1 for the others.
    static int menuTagForIdentifier(const QString& identifier);
    // The column of a menu tag; empty for a tag without a column.
    static QString identifierForMenuTag(int tag);
    // The thirteen menu tags that name a column.
    static QList<int> menuTags();
    // The entry-field tag a column follows; -1 when none.
    static int entryFieldTagForIdentifier(const QString& identifier);

    // True when the column follows a rule (the others are the operator's choice).
    static bool hasRule(const QString& identifier);
    // Whether a column with a rule is shown for these rules.
    static bool ruleShows(const QString& identifier, const LogTableRules& rules);
    // The "check" column's title.
    static QString checkTitle(const LogTableRules& rules);
};
