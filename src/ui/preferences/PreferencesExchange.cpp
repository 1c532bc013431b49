/*
 * Supplies the starting values of the sent-exchange settings and registers them as one map with
 * the shared user-defaults store.
 */
#include "ui/preferences/PreferencesExchange.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

QVariantMap PreferencesExchange::defaults()
{
    // The two dates start at the moment of registration (program start).
    const QDateTime now = Clock::shared().now();
    // An empty string, not an invalid variant, so each of these keys is present and has the type
    // of text from the start.
    const QString empty;
    // Both dates come from one reading of the clock and are therefore equal.
    return QVariantMap{
        {"SentExchangeBirthDate", now},  {"SentExchangeCall", empty},
        {"SentExchangeClubName", empty}, {"SentExchangeClubStatus", empty},
        {"SentExchangeCWopsID", empty},  {"SentExchangeFirstLicenseDate", now},
        {"SentExchangeGrid", empty},     {"SentExchangeGridAutoset", false},
        {"SentExchangeIota", empty},     {"SentExchangeName", empty},
        {"SentExchangePower", empty},    {"SentExchangePrecedence", empty},
        {"SentExchangeRegion", empty},   {"SentExchangeSection", empty},
        {"SentExchangeCounty", empty},   {"SentExchangeState", empty},
    };
}

void PreferencesExchange::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
