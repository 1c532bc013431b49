/*
 * Configures everyday logging in a single pass: the base setup runs first, then the fields, bands,
 * modes and duplicate rules are set, and finally the country multipliers are filled from the
 * country service.
 */
#include "contest/definitions/GeneralLogging.h"

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "model/Bands.h"

QL_REGISTER_CONTEST_RULES(GeneralLogging);

void GeneralLogging::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Info   Power"));
    setActiveSentExchangeFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::Info, EntryField::Power});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Info, EntryField::Name, EntryField::Precedence,
                                EntryField::Notes});
    setContestBands(Bands::allBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"),
                            QStringLiteral("PSK"), QStringLiteral("Data"), QStringLiteral("FM")});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setQsosArePerDigitalMode(true);
    // The table is filled before it is handed over, keyed by country code. Without a country
    // service it stays empty but is still set, so the multipliers are never left with a null table
    // from here.
    auto countries = std::make_shared<CountryTable>();
    if (const auto lookup = RulesServices::countries()) {
        for (const MultiplierInfoPtr& country : lookup->countries(countryListId()))
            countries->insert(country->code, country);
    }
    setCountryMultipliers(std::move(countries));
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
}
