/*
 * Checks a contest's rules object against a table of QSOs with GoogleTest. Each row carries one
 * QSO and the expected answers, and `checkRows` puts the same questions to the rules for every
 * row: viability, error texts, points, multiplier codes, multiplier keys and duplicate key. All
 * checks are EXPECTs, so one wrong answer does not hide the others. A separate macro compares two
 * text lines and reports where they part.
 */
#pragma once
// Table checks of the contest test kit (GoogleTest assertions).
#include <gtest/gtest.h>

#include "ContestKit.h"

namespace ContestKit {

// One QSO and what the rules must say of it. Unset expectations are not checked.
struct Row {
    TransientQso qso = {};
    bool viable = true;
    // Null skips the comparison, while a non-null empty string is compared, so an expected empty
    // title is written as "" and not left out. The detail below follows the same rule.
    QString errorTitle = {};   // checked when not viable and set
    QString errorDetail = {};  // checked when not viable and set
    std::optional<qint64> points = {};
    // Per kind: "Country", "Region", "Zone", "Prefix", "Other": the code ("" none).
    QMap<QString, QString> codes = {};
    // Per kind: the key ("" none).
    QMap<QString, QString> keys = {};
    // Optional, so that an expected empty key differs from no expectation.
    std::optional<QString> dupeKey = {};
};

inline void checkRows(const ContestRulesBase& rules, const QList<Row>& rows)
{
    int index = 0;
    for (const Row& row : rows) {
        // Names the row, counted from 0, in every failure until the loop body ends.
        SCOPED_TRACE(QStringLiteral("row %1: %2 %3 %4")
                         .arg(index++)
                         .arg(row.qso.bandName(), row.qso.mode(), row.qso.receivedExchange.call())
                         .toStdString());
        // A new object for each row, so error text from an earlier row cannot satisfy this one.
        QLError error;
        EXPECT_EQ(rules.maybeViable(row.qso, &error), row.viable);
        if (!row.viable && !row.errorTitle.isNull()) {
            EXPECT_EQ(error.description.toStdString(), row.errorTitle.toStdString());
        }
        if (!row.viable && !row.errorDetail.isNull()) {
            EXPECT_EQ(error.recoverySuggestion.toStdString(), row.errorDetail.toStdString());
        }
        if (row.points) {
            EXPECT_EQ(rules.qsoPoints(row.qso), *row.points);
        }
        // The could-be question is asked first, and a "no" gives an empty code without asking for
        // one. Kind names must match this chain exactly, since any other name leaves the code
        // empty.
        for (auto it = row.codes.cbegin(); it != row.codes.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QString code;
            const QString& kind = it.key();
            if (kind == QLatin1String("Country"))
                code = rules.couldBeCountryMultiplier(row.qso) ? rules.countryMultiplierCode(row.qso) : QString();
            else if (kind == QLatin1String("Region"))
                code = rules.couldBeRegionMultiplier(row.qso) ? rules.regionMultiplierCode(row.qso) : QString();
            else if (kind == QLatin1String("Zone"))
                code = rules.couldBeZoneMultiplier(row.qso) ? rules.zoneMultiplierCode(row.qso) : QString();
            else if (kind == QLatin1String("Prefix"))
                code = rules.couldBePrefixMultiplier(row.qso) ? rules.prefixMultiplierCode(row.qso) : QString();
            else if (kind == QLatin1String("Other"))
                code = rules.couldBeOtherMultiplier(row.qso) ? rules.otherMultiplierCode(row.qso) : QString();
            EXPECT_EQ(code.toStdString(), it.value().toStdString());
        }
        // Same selection as for the codes, but through the hash methods.
        for (auto it = row.keys.cbegin(); it != row.keys.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QString key;
            const QString& kind = it.key();
            if (kind == QLatin1String("Country"))
                key = rules.couldBeCountryMultiplier(row.qso) ? rules.countryMultiplierHash(row.qso) : QString();
            else if (kind == QLatin1String("Region"))
                key = rules.couldBeRegionMultiplier(row.qso) ? rules.regionMultiplierHash(row.qso) : QString();
            else if (kind == QLatin1String("Zone"))
                key = rules.couldBeZoneMultiplier(row.qso) ? rules.zoneMultiplierHash(row.qso) : QString();
            else if (kind == QLatin1String("Prefix"))
                key = rules.couldBePrefixMultiplier(row.qso) ? rules.prefixMultiplierHash(row.qso) : QString();
            else if (kind == QLatin1String("Other"))
                key = rules.couldBeOtherMultiplier(row.qso) ? rules.otherMultiplierHash(row.qso) : QString();
            EXPECT_EQ(key.toStdString(), it.value().toStdString());
        }
        if (row.dupeKey) {
            EXPECT_EQ(rules.qsoHash(row.qso).toStdString(), row.dupeKey->toStdString());
        }
    }
}

// The difference is worked out a second time for the message, so pass arguments without side
// effects. "AB" against "AC" reports column 2.
#define EXPECT_GOLDEN(expected, actual)                                                                        \
    EXPECT_TRUE(ContestKit::goldenDifference((expected), (actual)).isEmpty())                                  \
        << ContestKit::goldenDifference((expected), (actual)).toStdString()

} // namespace ContestKit
