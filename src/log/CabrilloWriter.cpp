#include "log/CabrilloWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>

#include "contest/CabrilloCategoryLines.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "log/Score.h"
#include "log/CabrilloQtcSource.h"
#include "log/LogContestRules.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace CabrilloWriter {

namespace {

constexpr int kSoapboxWidth = 75;
constexpr int kAddressLines = 4;

void line(QString& text, const QString& keyword, const QString& value)
{
    text += keyword;
    text += QLatin1String(": ");
    text += value;
    text += QLatin1Char('\n');
}

// The pieces of a soapbox line of at most 75 characters, never cutting a surrogate pair.
QStringList cutIntoParts(const QString& piece)
{
    if (piece.size() <= kSoapboxWidth)
        return {piece};
    QStringList parts;
    qsizetype at = 0;
    while (at < piece.size()) {
        qsizetype length = std::min<qsizetype>(kSoapboxWidth, piece.size() - at);
        if (at + length < piece.size() && piece.at(at + length - 1).isHighSurrogate() && length > 1)
            --length;
        parts << piece.mid(at, length);
        at += length;
    }
    return parts;
}

// Lines of an address: every kind of line break ends a line; a final break starts none.
QStringList addressLines(const QString& address)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        const bool isBreak =
            c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028) || c == QChar(0x2029);
        if (!isBreak) {
            current += c;
            continue;
        }
        if (c == u'\r' && i + 1 < address.size() && address.at(i + 1) == u'\n')
            ++i;
        lines << current;
        current.clear();
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

} // namespace

QString cabrilloContestName(const ContestRulesBase* rules)
{
    return rules ? rules->cabrilloContestName() : QString();
}

namespace {

const CabrilloQtcSource* qtcSource(const ContestRulesBase* rules)
{
    if (!rules)
        return nullptr;
    return dynamic_cast<const CabrilloQtcSource*>(rules);
}

} // namespace

QString createdByLine()
{
    // The program has no web page of its own to name, so the line ends with the system.
    return QStringLiteral("CREATED-BY: %1 %2 on %3\n")
        .arg(QString::fromLatin1(AppInfo::applicationName), AppInfo::versionString(),
             QSysInfo::prettyProductName());
}

void appendSummary(QString& text, const Summary& s)
{
    line(text, QStringLiteral("CERTIFICATE"), s.certificate ? QStringLiteral("YES") : QStringLiteral("NO"));
    if (s.soapbox.isNull())
        return;
    for (const QString& piece : s.soapbox.split(QLatin1Char('\n')))
        for (const QString& part : cutIntoParts(piece))
            line(text, QStringLiteral("SOAPBOX"), part);
}

void appendMe(QString& text, const Me& me)
{
    line(text, QStringLiteral("NAME"), me.name);
    if (!me.email.isNull())
        line(text, QStringLiteral("EMAIL"), me.email);
    if (!me.location.isNull())
        line(text, QStringLiteral("LOCATION"), me.location.toUpper());
    if (!me.clubName.isNull())
        line(text, QStringLiteral("CLUB"), me.clubName);
    const QStringList address = addressLines(me.address);
    for (qsizetype i = 0; i < address.size() && i < kAddressLines; ++i)
        line(text, QStringLiteral("ADDRESS"), address.at(i));
    if (!me.city.isNull())
        line(text, QStringLiteral("ADDRESS-CITY"), me.city);
    if (!me.state.isNull())
        line(text, QStringLiteral("ADDRESS-STATE-PROVINCE"), me.state);
    if (!me.postalCode.isNull())
        line(text, QStringLiteral("ADDRESS-POSTALCODE"), me.postalCode);
    if (!me.country.isNull())
        line(text, QStringLiteral("ADDRESS-COUNTRY"), me.country);
}

void appendGridLocator(QString& text, const QString& grid)
{
    // A grid that is no locator gives an empty value rather than the square of 0°, 0°.
    const QString value = QLLocation::isValidLocator(grid) ? QLLocation(grid).subSquare() : QString();
    line(text, QStringLiteral("GRID-LOCATOR"), value);
}

void appendOperators(QString& text, const QList<Operator>& operators, const QString& hostCall)
{
    if (operators.isEmpty())
        return;
    text += QLatin1String("OPERATORS: ");
    for (const Operator& op : operators) {
        text += op.call;
        text += QLatin1Char(' ');
    }
    if (!hostCall.isEmpty())
        text += QLatin1Char('@') + hostCall;
    text += QLatin1Char('\n');
}

QStringList constructStationNamesArray(Log& log)
{
    log.publishFlagContext();
    return log.stationNames();
}

namespace {

// QSO lines come from the contest definition; rules without one write the plain line (made
// into *plain, which must outlive the use).
const ContestRulesBase* qsoLineRules(Log& log, std::shared_ptr<ContestRulesBase>& plain)
{
    if (const ContestRulesBase* rules = log.contestRules())
        return rules;
    plain = ContestRulesBase::create<ContestRulesBase>(&log, QString());
    return plain.get();
}

// The probe's numbers: two digits each, so every column width keeps them whole.
constexpr int kSentProbe = 20;
constexpr int kReceivedProbe = 50;

} // namespace

QList<QsoLineWord> qsoLineWords(Log& log)
{
    PersistentQso probe;
    probe.timeStamp = QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    probe.setTransmitFrequency(14000000);
    probe.setModeKeepingReports(QStringLiteral("CW"));
    for (int i = 0; i < Exchange::kFieldCount; ++i) {
        probe.sentExchange.setText(Exchange::Field(i), QString::number(kSentProbe + i));
        probe.receivedExchange.setText(Exchange::Field(i), QString::number(kReceivedProbe + i));
    }
    std::shared_ptr<ContestRulesBase> plain;
    const ContestRulesBase* rules = qsoLineRules(log, plain);
    // The words after the time word of the line written for a QSO, with where each starts
    // (counted from the end of the time word).
    struct Words {
        QStringList texts;
        QList<qsizetype> starts;
    };
    const auto wordsOf = [rules](const PersistentQso& q) {
        QString line;
        rules->appendCabrillo(line, q);
        static const QRegularExpression wordPattern(QStringLiteral("\\S+"));
        Words all;
        for (const QRegularExpressionMatch& m : wordPattern.globalMatch(line.mid(line.indexOf(u':') + 1))) {
            all.texts << m.captured(0);
            all.starts << m.capturedStart(0);
        }
        Words out;
        if (all.texts.size() < 4)
            return out;
        const qsizetype timeEnd = all.starts.at(3) + all.texts.at(3).size();
        for (qsizetype i = 4; i < all.texts.size(); ++i) {
            out.texts << all.texts.at(i);
            out.starts << all.starts.at(i) - timeEnd;
        }
        return out;
    };
    const Words words = wordsOf(probe);
    QList<QsoLineWord> out;
    QList<int> seen;
    for (qsizetype i = 0; i < words.texts.size(); ++i) {
        bool ok = false;
        const int n = words.texts.at(i).toInt(&ok);
        QsoLineWord word;
        word.column = words.starts.at(i);
        word.width = words.texts.at(i).size();
        if (ok && !seen.contains(n)) {
            if (n >= kSentProbe && n < kSentProbe + Exchange::kFieldCount) {
                word.sent = true;
                word.field = n - kSentProbe;
            } else if (n >= kReceivedProbe && n < kReceivedProbe + Exchange::kFieldCount) {
                word.field = n - kReceivedProbe;
            }
            if (word.field >= 0)
                seen << n;
        }
        out << word;
    }
    learnColumnExtents(out, [&](const QsoLineWord& longWord, const QString& value) {
        PersistentQso q = probe;
        (longWord.sent ? q.sentExchange : q.receivedExchange).setText(Exchange::Field(longWord.field), value);
        return wordsOf(q).starts;
    });
    return out;
}

void learnColumnExtents(QList<QsoLineWord>& layout,
                        const std::function<QList<qsizetype>(const QsoLineWord&, const QString&)>& startsWith)
{
    // Longer than any column, and a number every line builder writes as it is; and a value
    // shorter than any column, which shows a column that is only as wide as its value.
    const QString longValue = QStringLiteral("1234567890123456"), shortValue = QStringLiteral("7");
    const qsizetype longSize = longValue.size();
    const auto unknown = [&layout] {
        for (QsoLineWord& w : layout)
            w.fieldWidth = -1;
    };
    for (qsizetype k = 0; k < layout.size(); ++k) {
        QsoLineWord& w = layout[k];
        w.fieldStart = w.column;
        w.fieldWidth = -1;
        w.rightAligned = false;
        if (w.field < 0)
            continue;
        const QList<qsizetype> starts = startsWith(w, longValue);
        if (starts.size() != layout.size() || starts.at(k) > w.column) {
            unknown();
            return;
        }
        const bool last = k + 1 == layout.size();
        if (starts.at(k) < w.column) {
            // Written whole from where the column starts, ending past where a short value ends.
            w.rightAligned = true;
            w.fieldStart = starts.at(k);
            w.fieldWidth = w.column + w.width - w.fieldStart;
        } else if (!last) {
            const QList<qsizetype> shortStarts = startsWith(w, shortValue);
            if (shortStarts.size() == layout.size() && shortStarts.at(k + 1) < layout.at(k + 1).column) {
                w.fieldWidth = 0;
                // With the value empty its word is gone: the next column's word is word k.
                const QList<qsizetype> emptyStarts = startsWith(w, QString());
                if (emptyStarts.size() != layout.size() - 1) {
                    unknown();
                    return;
                }
                w.emptyWidth = std::max<qsizetype>(0, emptyStarts.at(k) - (layout.at(k + 1).column - w.width));
            } else
                w.fieldWidth = longSize - (starts.at(k + 1) - layout.at(k + 1).column);
        } else {
            w.fieldWidth = w.width;
        }
    }
    // The words the builder writes on its own (the own call, a transmitter digit) stand at the
    // left of their columns, which reach to one blank before the next.
    for (qsizetype k = 0; k < layout.size(); ++k) {
        QsoLineWord& w = layout[k];
        if (w.fieldWidth < 0)
            w.fieldWidth = k + 1 < layout.size() ? layout.at(k + 1).fieldStart - 1 - w.fieldStart : w.width;
    }
    for (qsizetype k = 0; k < layout.size(); ++k) {
        QsoLineWord& w = layout[k];
        const qsizetype taken = w.fieldWidth == 0 ? w.width : w.fieldWidth;
        w.gapAfter = k + 1 < layout.size() ? layout.at(k + 1).fieldStart - w.fieldStart - taken : 1;
        if ((w.fieldWidth != 0 && w.fieldWidth < w.width) || w.gapAfter < 1) {
            unknown();
            return;
        }
    }
}

QString ownCall(const Log& log)
{
    const QString call = log.category().sentExchange.call().trimmed();
    if (!call.isEmpty())
        return call;
    return UserDefaults::standard().string(QStringLiteral("MyCall")).trimmed();
}

bool refuseWithoutOwnCall(const Log& log)
{
    if (!ownCall(log).isEmpty())
        return false;
    Alert alert;
    alert.messageText = QStringLiteral("Cannot export Cabrillo file.");
    alert.informativeText =
        QStringLiteral("The log has no own call. Type your call in Edit \u25B8 Preferences \u25B8 New Log "
                       "(\"My call\") or in the log's Sent Exchange window, then export again.");
    AlertPresenter::shared().runModal(alert);
    return true;
}

QString constructCabrilloContent(Log& log)
{
    constructStationNamesArray(log);
    const ContestRulesBase* rules = log.contestRules();
    // The own call stands on the CALLSIGN line, and in the QSO lines of QSOs logged before it
    // was set (the others carry the call they were logged with).
    const QString call = ownCall(log);
    ContestCategory category = log.category();
    category.sentExchange.setCall(call);
    const QList<PersistentQso>& qsos = log.persistentQsos();

    QString text;
    text.reserve(1024 + qsos.size() * 96);
    text += QLatin1String("START-OF-LOG: 3.0\n");
    text += createdByLine();
    const QString contest = cabrilloContestName(rules);
    line(text, QStringLiteral("CONTEST"), contest.isEmpty() ? QStringLiteral("Undefined") : contest);
    CabrilloCategoryLines::append(text, LogContestRules::cabrilloCategoryOf(category));
    if (category.operatorType != QLatin1String("Checklog"))
        line(text, QStringLiteral("CLAIMED-SCORE"),
             QString::number(log.score() ? log.score()->totalScore() : 0));
    appendMe(text, log.me());
    appendGridLocator(text, UserDefaults::standard().string(QStringLiteral("SentExchangeGrid")));
    appendOperators(text, log.operators(), category.hostCall);
    appendSummary(text, log.summary());
    log.timeTracker().appendOfftimesToCabrillo(text);

    std::shared_ptr<ContestRulesBase> plain;
    const ContestRulesBase* lineRules = qsoLineRules(log, plain);
    for (const PersistentQso& q : qsos) {
        if (!q.sentExchange.call().trimmed().isEmpty()) {
            lineRules->appendCabrillo(text, q);
            continue;
        }
        TransientQso t = q;
        t.sentExchange.setCall(call);
        lineRules->appendCabrillo(text, t);
    }

    if (const CabrilloQtcSource* source = qtcSource(rules))
        source->appendCabrilloQtcs(text);
    text += QLatin1String("END-OF-LOG: \n");
    return text;
}

QString silentFileName(const QString& stationCall)
{
    QString name;
    name.reserve(stationCall.size() + 4);
    for (const QChar c : stationCall) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        name += plain ? c : QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("Cabrillo");
    return name + QStringLiteral(".cbr");
}

bool exportCabrillo(Log& log)
{
    if (refuseWithoutOwnCall(log))
        return false;
    if (log.score())
        log.score()->update(log);
    QString path =
        LogExportFile::chooseSaveFile(log, QStringLiteral("Export Cabrillo"), QStringLiteral("cbr"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".cbr");
    return LogExportFile::writeAtomically(path, constructCabrilloContent(log).toUtf8(),
                                          QStringLiteral("Cabrillo"));
}

bool silentlyExportCabrillo(Log& log, QString* path, QLError* error)
{
    if (refuseWithoutOwnCall(log)) {
        if (error)
            *error = QLError::make(QStringLiteral("Cannot export Cabrillo file."),
                                   QStringLiteral("The log has no own call."), 0);
        return false;
    }
    const QDir folder(AppFolders::applicationSupportFolder());
    const QString target = folder.filePath(silentFileName(ownCall(log)));
    // The name holds no separator, so the file is always directly inside the folder.
    Q_ASSERT(QFileInfo(target).absolutePath() == QFileInfo(folder.absolutePath()).absoluteFilePath());
    if (path)
        *path = target;
    return LogExportFile::writeAtomically(target, constructCabrilloContent(log).toUtf8(),
                                          QStringLiteral("Cabrillo"), error);
}

} // namespace CabrilloWriter
