/*
 * Sets up a contest with one free info text by running the base setup and then replacing the
 * fields, bands, modes and duplicate rule.
 */
#include "contest/definitions/GenericInfoContest.h"

#include "contest/RulesRegistry.h"
#include "model/Bands.h"

QL_REGISTER_CONTEST_RULES(GenericInfoContest);

void GenericInfoContest::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report    Info"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setSentInfoString(QString());
    setContestBands(Bands::contestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"),
                            QStringLiteral("Data"), QStringLiteral("FM")});
    setQsosArePerBand(true);
    // A second QSO on the same band in another mode is a duplicate.
    setQsosArePerMode(false);
}

QString GenericInfoContest::infoKind(const TransientQso&) const
{
    // The semicolon is part of the name, so a comparison must include it.
    return QStringLiteral("InfoKindGenericInfo;");
}
