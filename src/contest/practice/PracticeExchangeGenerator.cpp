/*
 * Holds what the contest generators share: access to the installed call and name sources, the
 * inside and outside call sets, default pools, serial numbers and the reading of cut digits. A
 * subclass overrides the exchange, its check and usually the pools; the versions here only raise
 * an alert and give an empty text or false. Sources sit behind one mutex for the program, the two
 * call sets behind one mutex per generator. A station's serial lives in the state passed in, so
 * the same state must come back for the numbers to run on.
 */
#include "contest/practice/PracticeExchangeGenerator.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "contest/ContestRulesBase.h"
#include "model/Countries.h"
#include "model/StringUtilities.h"
#include "platform/AlertPresenter.h"

namespace {
QMutex g_sourcesMutex;
// Atomic, so it is read without the mutex, which guards only g_sources. It holds a bare pointer:
// whoever sets it must keep the object alive while generators may read it.
std::atomic<const Countries*> g_countries{nullptr};
std::shared_ptr<const PracticeSources> g_sources;
constexpr int kReceivedReportField = 11;
} // namespace

// ---- Sources -------------------------------------------------------------------------------

QStringList PracticeSources::calls(Calls) const { return {}; }
bool PracticeSources::contains(Calls which, const QString& call) const { return calls(which).contains(call); }
QString PracticeSources::historyState(const QString&) const { return {}; }
QString PracticeSources::historyProvince(const QString&) const { return {}; }
QStringList PracticeSources::names() const { return {}; }

void PracticeSources::install(std::shared_ptr<const PracticeSources> sources)
{
    QMutexLocker lock(&g_sourcesMutex);
    g_sources = std::move(sources);
}

// The caller gets its own share of the sources, so a list being read stays valid even if install()
// replaces them meanwhile. The result is never null: before any install, or after installing null,
// it is the empty object.
std::shared_ptr<const PracticeSources> PracticeSources::current()
{
    static const std::shared_ptr<const PracticeSources> empty = std::make_shared<const PracticeSources>();
    QMutexLocker lock(&g_sourcesMutex);
    return g_sources ? g_sources : empty;
}

bool PracticeSources::isInstalled()
{
    QMutexLocker lock(&g_sourcesMutex);
    return g_sources != nullptr;
}

// ---- Generator -----------------------------------------------------------------------------

PracticeExchangeGenerator::PracticeExchangeGenerator(const ContestRulesBase* rules) : m_rules(rules) {}

PracticeExchangeGenerator::~PracticeExchangeGenerator() = default;

QSet<QString> PracticeExchangeGenerator::insideCalls() const
{
    QMutexLocker lock(&m_callsMutex);
    return m_insideCalls;
}

void PracticeExchangeGenerator::setInsideCalls(QSet<QString> calls)
{
    QMutexLocker lock(&m_callsMutex);
    m_insideCalls = std::move(calls);
}

bool PracticeExchangeGenerator::isInsideCall(const QString& call) const
{
    QMutexLocker lock(&m_callsMutex);
    return m_insideCalls.contains(call);
}

QSet<QString> PracticeExchangeGenerator::outsideCalls() const
{
    QMutexLocker lock(&m_callsMutex);
    return m_outsideCalls;
}

void PracticeExchangeGenerator::setOutsideCalls(QSet<QString> calls)
{
    QMutexLocker lock(&m_callsMutex);
    m_outsideCalls = std::move(calls);
}

bool PracticeExchangeGenerator::hasReportField() const
{
    return m_rules && m_rules->activeQsoEntryFieldTags().contains(kReceivedReportField);
}

// The atomic exchange lets just one caller through, even when several threads arrive together;
// later messages are dropped, whatever their text.
void PracticeExchangeGenerator::p_alertOnce(const QString& message)
{
    if (m_alerted.exchange(true))
        return;
    const QString contest = m_rules ? m_rules->contestName() : QString();
    Alert alert;
    alert.messageText = message;
    alert.informativeText = QStringLiteral("%1 not supported for practice").arg(contest);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued to the application's thread, because a modal alert must not run on the thread that
    // asked for an exchange. The alert is captured by value, as this function has returned by the
    // time it is shown.
    QMetaObject::invokeMethod(
        app, [alert] { AlertPresenter::shared().runModal(alert); }, Qt::QueuedConnection);
}

QString PracticeExchangeGenerator::defineExchange(const QString&, const MultiplierInfo*, PracticeExchangeState&)
{
    p_alertOnce(QStringLiteral("Contest hasn't defined the practice exchange"));
    return {};
}

bool PracticeExchangeGenerator::isReceivedExchangeCorrect(const Exchange&, const QString&, const MultiplierInfo*,
                                                          const QString&, const QString&)
{
    p_alertOnce(QStringLiteral("Contest hasn't implemented checking the exchange"));
    return false;
}

QStringList PracticeExchangeGenerator::p_poolKeys() const
{
    using namespace PracticeKeys;
    if (m_rules && (m_rules->isInside() || m_rules->isOutside()))
        return {kInsideRunners, kOutsideRunners, kInsideSearchAndPouncers, kOutsideSearchAndPouncers};
    return {kRunners, kSearchAndPouncers};
}

std::shared_ptr<WeightedObjectGenerator> PracticeExchangeGenerator::p_pool(
    std::initializer_list<std::pair<QStringList, quint64>> groups)
{
    auto pool = std::make_shared<WeightedObjectGenerator>();
    for (const auto& [calls, weight] : groups)
        pool->addArray(calls, weight);
    return pool;
}

// A QSet's order can change from run to run with the hash seed. Sorting keeps draws repeatable for
// a given random seed.
QStringList PracticeExchangeGenerator::p_sorted(const QSet<QString>& calls)
{
    QStringList list(calls.begin(), calls.end());
    std::sort(list.begin(), list.end());
    return list;
}

QStringList PracticeExchangeGenerator::p_calls(PracticeSources::Calls which)
{
    return PracticeSources::current()->calls(which);
}

// In this default all roles draw from the same calls, so inside and outside pools do not differ.
// Each key still gets a generator object of its own.
PracticeCallPools PracticeExchangeGenerator::makeCallsGenerators()
{
    const QStringList all = p_calls(PracticeSources::Calls::Scp);
    PracticeCallPools pools;
    for (const QString& key : p_poolKeys())
        pools.insert(key, p_pool({{all, 100}}));
    return pools;
}

// Asks the virtual isInsideCall(), so a subclass with its own list of inside calls need not
// override this. Callers must handle the empty answer, which means the contest has no sides.
std::optional<bool> PracticeExchangeGenerator::isStationInside(const QString& call) const
{
    if (!m_rules || !(m_rules->isInside() || m_rules->isOutside()))
        return std::nullopt;
    return isInsideCall(call);
}

std::optional<bool> PracticeExchangeGenerator::userIsInside() const
{
    if (m_rules && m_rules->isInside())
        return true;
    if (m_rules && m_rules->isOutside())
        return false;
    return std::nullopt;
}

QString PracticeExchangeGenerator::uncutifyNumber(const QString& text, bool stripLeadingZeros)
{
    QString digits = StringUtilities::decutify(text.toUpper());
    if (!stripLeadingZeros)
        return digits;
    qsizetype i = 0;
    while (i < digits.size() && digits.at(i) == u'0')
        ++i;
    // Only zeros were found, so one is kept. The test i > 0 leaves an empty text empty instead of
    // turning it into "0".
    if (i == digits.size() && i > 0)
        return QStringLiteral("0");
    return digits.mid(i);
}

// The state holds the last number sent, so it is raised before use. With 41 stored, a length of 4
// and cut zeros, 42 is stored and "TT42" returned; without the cut it is "0042". A number already
// wider than the length is sent whole.
QString PracticeExchangeGenerator::getSerialNumberAndIncrement(PracticeExchangeState& state,
                                                              quint64 maxInitialSerialNumber, int stringLength,
                                                              bool cutLeadingZeros)
{
    quint64 n = 0;
    const auto it = state.constFind(PracticeKeys::kSerialNumber);
    if (it != state.constEnd())
        n = it->toULongLong();
    else
        n = quint64(PracticeRandom::shared().between(0, qint64(maxInitialSerialNumber)));
    ++n;
    state.insert(PracticeKeys::kSerialNumber, n);
    QString text = QString::number(n);
    if (text.size() < stringLength)
        text = QString(stringLength - text.size(), cutLeadingZeros ? u'T' : u'0') + text;
    return text;
}

// Zeros are cut only if both the generator allows it and the station wants it. A state without the
// station's keys reads as length 0 and false, which gives the plain number.
QString PracticeExchangeGenerator::nextSerial(PracticeExchangeState& state) const
{
    return getSerialNumberAndIncrement(state, maximumSerialNumber(),
                                       state.value(PracticeKeys::kSerialLength).toInt(),
                                       allowCutifiedExchange() && state.value(PracticeKeys::kSerialCutLeadingZeros).toBool());
}

const Countries& PracticeExchangeGenerator::countries()
{
    const Countries* own = g_countries.load();
    return own ? *own : Countries::sharedCountries();
}

void PracticeExchangeGenerator::setCountriesForTesting(const Countries* countries) { g_countries.store(countries); }
