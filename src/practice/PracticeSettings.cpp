/*
 * Supplies the fallback values for the practice simulator's preferences and puts them in the
 * shared UserDefaults store. One static table is the single source: defaults() turns its rows into
 * a map, and registerDefaults() passes that map to the store. Until registerDefaults() runs,
 * nothing here has reached the store, so it has to come before code that relies on these values. A
 * new preference needs just a new row, since both later steps work from the whole table.
 */
#include "practice/PracticeSettings.h"

#include "platform/UserDefaults.h"

namespace PracticeSettings {

// The casts fix the type inside each QVariant: qint64(300) is stored as a 64-bit integer where a
// bare 300 would be an int, and double(1000.0) stays a double although it is whole. Keep a row's
// type when changing its number. Some rows form groups that add up to 100: the QSY responses are
// 40 + 20 + 10 + 10 + 20 and the Lid1 prefixes 90 + 5 + 3 + 2. Taken as relative weights, raising
// the accept row from 40 to 60 makes the total 120, so its share becomes 60 / 120, or 50 percent,
// and the others shrink.
const QList<QPair<QString, QVariant>>& table()
{
    // Integers, decimals (seconds, hertz, levels) and switches, as the simulator reads them.
    static const QList<QPair<QString, QVariant>> rows = {
        {QStringLiteral("PracticeRadioOneTransmitPitchHz"), QVariant(qint64(300))},
        {QStringLiteral("PracticeRadioOneTransmitAmplitudePercent"), QVariant(qint64(30))},
        {QStringLiteral("PracticeRadioOneReceiveNoiseAmplitude"), QVariant(double(1.0))},
        {QStringLiteral("PracticeRadioOneReceiveNoiseBandwidth"), QVariant(double(1000.0))},
        {QStringLiteral("PracticeRadioTwoTransmitPitchHz"), QVariant(qint64(300))},
        {QStringLiteral("PracticeRadioTwoTransmitAmplitudePercent"), QVariant(qint64(30))},
        {QStringLiteral("PracticeRadioTwoReceiveNoiseAmplitude"), QVariant(double(1.0))},
        {QStringLiteral("PracticeRadioTwoReceiveNoiseBandwidth"), QVariant(double(1000.0))},
        {QStringLiteral("PracticeCallersSpeedWPMCenter"), QVariant(qint64(30))},
        {QStringLiteral("PracticeCallersSpeedWPMSpread"), QVariant(qint64(10))},
        {QStringLiteral("PracticeCallersAmplitudePercentCenter"), QVariant(qint64(50))},
        {QStringLiteral("PracticeCallersAmplitudePercentSpread"), QVariant(qint64(90))},
        {QStringLiteral("PracticeStationMainRxBandpassCenter"), QVariant(qint64(400))},
        {QStringLiteral("PracticeStationMainRxBandpassSpread"), QVariant(qint64(100))},
        {QStringLiteral("PracticeStationSubRxBandpassCenter"), QVariant(qint64(400))},
        {QStringLiteral("PracticeStationSubRxBandpassSpread"), QVariant(qint64(100))},
        {QStringLiteral("PracticeQueryPercent"), QVariant(qint64(8))},
        {QStringLiteral("PracticeQueryMaximumCount"), QVariant(qint64(1))},
        {QStringLiteral("PracticeAcceptCommitOnIncompleteQso"), QVariant(true)},
        {QStringLiteral("PracticeStopPracticeSuccessfulQSOCount"), QVariant(qint64(0))},
        {QStringLiteral("PracticeShowSentCallsigns"), QVariant(false)},
        {QStringLiteral("PracticeShowSpeedAmplitudePitch"), QVariant(false)},
        {QStringLiteral("PracticeMaxMatchedCallsign"), QVariant(false)},
        {QStringLiteral("PracticeMaxMatchedThreshold"), QVariant(qint64(3))},
        {QStringLiteral("PracticeCallAgainQueryProbability"), QVariant(qint64(80))},
        {QStringLiteral("PracticeCallersRetransmitTimerEnable"), QVariant(true)},
        {QStringLiteral("PracticeCallersRetransmitTimerCenter"), QVariant(double(3.0))},
        {QStringLiteral("PracticeCallersRetransmitTimerSpread"), QVariant(double(5.0))},
        {QStringLiteral("PracticeEnableLidCallers"), QVariant(true)},
        {QStringLiteral("PracticeLidCallersRatio"), QVariant(qint64(25))},
        {QStringLiteral("PracticeLidtype1CallersRatio"), QVariant(qint64(50))},
        {QStringLiteral("PracticeLidtype2CallersRatio"), QVariant(qint64(10))},
        {QStringLiteral("PracticeLidtype2CallersDupeRatio"), QVariant(qint64(10))},
        {QStringLiteral("PracticeMaximumAIRunnerQRG"), QVariant(qint64(50000))},
        {QStringLiteral("UseSO2RDeviceForPracticeAudioRouting"), QVariant(false)},
        {QStringLiteral("PracticeQSYRatio"), QVariant(qint64(40))},
        {QStringLiteral("PracticeQSYResponseWeightAccept"), QVariant(qint64(40))},
        {QStringLiteral("PracticeQSYResponseWeightQueryQRG"), QVariant(qint64(20))},
        {QStringLiteral("PracticeQSYResponseWeightQueryAgain"), QVariant(qint64(10))},
        {QStringLiteral("PracticeQSYResponseWeightDecline"), QVariant(qint64(10))},
        {QStringLiteral("PracticeQSYResponseWeightNoResponse"), QVariant(qint64(20))},
        {QStringLiteral("PracticePouncerExchangeLid1PrefixNoneWeight"), QVariant(qint64(90))},
        {QStringLiteral("PracticePouncerExchangeLid1PrefixCallerWeight"), QVariant(qint64(5))},
        {QStringLiteral("PracticePouncerExchangeLid1PrefixRunnerWeight"), QVariant(qint64(3))},
        {QStringLiteral("PracticePouncerExchangeLid1PrefixLid2Weight"), QVariant(qint64(2))},
        {QStringLiteral("PracticePouncerExchangeLid2PrefixBKWeight"), QVariant(qint64(50))},
        {QStringLiteral("PracticePouncerExchangeLid2PrefixQSLWeight"), QVariant(qint64(50))},
        {QStringLiteral("PracticeUseLogNormal"), QVariant(false)},
        {QStringLiteral("PracticeUseContinuousUniformDistributionForAmplitude"), QVariant(false)},
        {QStringLiteral("PracticeCallBackProbability"), QVariant(qint64(90))},
        {QStringLiteral("PracticeLidPounceeRatio"), QVariant(qint64(5))},
        {QStringLiteral("PracticePouncerMaximumDistanceToCallAgain"), QVariant(qint64(11))},
        {QStringLiteral("PracticeQsoPartySingleCountyWeight"), QVariant(qint64(95))},
        {QStringLiteral("PracticeQsoPartyCountyLineWeight"), QVariant(qint64(4))},
        {QStringLiteral("PracticeQsoPartyMultiCountyLineWeight"), QVariant(qint64(1))},
        {QStringLiteral("PropagationModelCloseDistance"), QVariant(qint64(3000))},
        {QStringLiteral("PropagationModelTag"), QVariant(qint64(17))},
        {QStringLiteral("PracticeStationEnableDebugLogs"), QVariant(false)},
        {QStringLiteral("PracticeStationEnableDebugNSLog"), QVariant(false)},
        {QStringLiteral("PracticeStationEnableDebugPerCharacterLogging"), QVariant(false)},
        {QStringLiteral("PracticeSourceEnableDebugTypeahead"), QVariant(false)},
        {QStringLiteral("PracticeSourceEnableDebugOpcodeCallbacks"), QVariant(false)},
        {QStringLiteral("PracticePouncerVFOSpinsWithoutActivityBeforeBandChange"), QVariant(qint64(10))},
        {QStringLiteral("PracticePouncerSecondsOnFreqWithoutActivity"), QVariant(qint64(3))},
        {QStringLiteral("PracticePouncerGoQRTAfterWorkingUser"), QVariant(true)},
        {QStringLiteral("PracticeRunnerQSOsBeforeQRT"), QVariant(qint64(25))},
        {QStringLiteral("PracticePouncerCorrectCallWithExchangeEnablePct"), QVariant(qint64(15))},
        {QStringLiteral("PracticePouncerDoNotCorrectCallWithExchangePct"), QVariant(qint64(5))},
        {QStringLiteral("PracticeClosestPouncerAlwaysReplies"), QVariant(false)},
        {QStringLiteral("PracticeRunnersPerBand"), QVariant(qint64(10))},
        {QStringLiteral("PracticePouncersPerBand"), QVariant(qint64(50))},
        {QStringLiteral("PracticeUserSidePercentForInsideOutsideContests"), QVariant(qint64(10))},
        {QStringLiteral("PracticeMaximumAICallers"), QVariant(qint64(2))},
        {QStringLiteral("PracticeMaximumUserCallers"), QVariant(qint64(4))},
        {QStringLiteral("PracticeMaxCallersSawtooth"), QVariant(false)},
        {QStringLiteral("PracticeAdjustPitches"), QVariant(true)},
        {QStringLiteral("PracticeUseEffectBPF"), QVariant(false)},
        {QStringLiteral("PracticeEnableQSK"), QVariant(true)},
        {QStringLiteral("PracticeQSKTailSeconds"), QVariant(double(0.1))},
        {QStringLiteral("Practice1T2RAudioFollowsTransmit"), QVariant(true)},
    };
    // The list is a function-local static, built on the first call and kept until the program
    // exits, so the returned reference stays valid after the function ends. Initialisation is
    // thread-safe under C++11, and since the list is const, later calls see the same rows in the
    // same order.
    return rows;
}

// Builds a fresh map on each call and returns it by value, so a caller may alter its copy without
// affecting the table or a later call. QVariantMap sorts by key, so the row order of the table is
// lost here; code that needs that order has to read table() instead.
QVariantMap defaults()
{
    QVariantMap map;
    // Binding by const reference avoids copying each string and variant out of the static list.
    // Inserting under a key that is already present overwrites the value, so if two rows ever
    // shared a key the lower one would win without any error.
    for (const auto& [key, value] : table())
        map.insert(key, value);
    return map;
}

// Rebuilds the map from the constant table each time, so a repeated call hands over the same keys
// and values. It reads no current setting first and returns nothing, so the caller gets no result
// to check.
void registerDefaults() { UserDefaults::standard().registerDefaults(defaults()); }

} // namespace PracticeSettings
