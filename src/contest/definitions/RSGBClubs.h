#pragma once
// The RSGB affiliated clubs: abbreviation → club name. The club-name entry field offers the
// abbreviations as completions, and the exchange history's club import matches club names
// with them. The table is empty until one is installed (setClubs).
#include <QHash>
#include <QString>
#include <QStringList>

class RSGBClubs {
public:
    static RSGBClubs& sharedRSGBClubs();

    QStringList rsgbClubCodes() const; // sorted
    QHash<QString, QString> rsgbClubNames() const { return m_names; }
    void setClubs(const QHash<QString, QString>& abbreviationToName) { m_names = abbreviationToName; }

private:
    QHash<QString, QString> m_names;
};
