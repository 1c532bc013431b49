#pragma once
// The entry lines' questions answered by a contest's rules object: every question of
// EntryRules goes to the contest class itself, so what a contest overrides (guesses, info
// kinds, region tests, layout) reaches the lines as the contest has it.
#include "entry/EntryRules.h"

class ContestRulesBase;

class ContestEntryRules : public EntryRules {
public:
    // `rules` may be null: the answers are then those of a contest that guesses nothing.
    explicit ContestEntryRules(ContestRulesBase* rules = nullptr) : m_rules(rules) {}

    ContestRulesBase* contestRules() const { return m_rules; }
    void setContestRules(ContestRulesBase* rules) { m_rules = rules; }

    QList<int> activeQsoEntryFieldTags() const override;
    bool hasSentSerial() const override;
    QHash<int, QString> guessesForQso(const TransientQso& q) const override;
    bool hasRovers() const override;
    bool checkIsNumeric() const override;
    bool infoMightBeSerial() const override;
    bool couldBeRegionMultiplier(const TransientQso& q) const override;
    std::optional<EntryPlaceInfo> infoForQso(const TransientQso& q) const override;
    std::optional<EntryLocation> guessLocation(const TransientQso& q) const override;
    int qsoPoints(const TransientQso& q) const override;
    void reformatInfo(TransientQso& q) const override;
    bool isExchangeComplete(const TransientQso& q, QLError* error) const override;
    QString infoKind(const TransientQso& q) const override;
    int zoneKind() const override;
    bool isFieldDayContest() const override;
    bool isSweepstakes() const override;
    QStringList infoCodes() const override;
    QStringList sentCountyCodes() const override;
    bool hasMultipliersOfKind(int kind) const override;
    QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& modeName) const override;

private:
    ContestRulesBase* m_rules;
};
