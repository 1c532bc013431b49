/*
 * Declares the adapter through which contest rules, knowing just the CountryLookup interface,
 * reach the country database.
 */
#pragma once
#include "contest/RulesServices.h"

class Countries;

// The rules' country lookup over the program's country database.
class CountryFileLookup : public CountryLookup {
public:
    // The database is not copied or owned: one passed in must outlive this object.
    explicit CountryFileLookup(const Countries* countries = nullptr); // nullptr: the shared database

    MultiplierInfoPtr infoForCall(const QString& call, int listId) const override;
    MultiplierInfoPtr infoForCallOnce(const QString& call, int listId) const override;
    bool isExactCall(const QString& call) const override;
    bool isAliasCall(const QString& call) const override;
    bool isExactOrAliasCall(const QString& call) const override;
    bool callCouldBeInState(const QString& call, const QString& state) const override;
    bool callCouldBeInProvince(const QString& call, const QString& province) const override;
    QList<MultiplierInfoPtr> countries(int listId) const override;
    QString continentForItuZone(quint64 zone) const override;
    quint64 lookupGeneration() const override;

private:
    // All lookups go through here, so the null case is handled in one place.
    const Countries& db() const;
    // Null stands for the shared database; read it through db().
    const Countries* m_countries;
};
