#pragma once

// Money as a reader of the printed page sees it: the figures of a line of text, in cents, and the
// check that a printed table of labor, material and total adds up across and down.
#include <QRegularExpression>
#include <QString>

#include <vector>

#include <gtest/gtest.h>

namespace costrel::reports::test {

// Cents of every money text ("$1,234.56", "($3.00)") in a printed line, left to right; prices
// with four decimals are not money here.
inline std::vector<qint64> CentsIn(const QString& line)
{
    static const QRegularExpression money(R"(\(?\$([\d,]+)\.(\d{2})(?!\d)\)?)");
    std::vector<qint64> found;
    for (auto it = money.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qint64 cents = (m.captured(1).remove(',') + m.captured(2)).toLongLong();
        found.push_back(m.captured(0).startsWith('(') ? -cents : cents);
    }
    return found;
}

// Rows of (labor, material, total) with the totals row last: each row's total is its two figures,
// each column's total the sum of the column.
inline void ExpectRowsAndColumnsAddUp(std::vector<std::vector<qint64>> rows)
{
    ASSERT_GE(rows.size(), 2u);
    const std::vector<qint64> totals = rows.back();
    rows.pop_back();
    std::vector<qint64> columns(3, 0);
    for (const std::vector<qint64>& row : rows) {
        EXPECT_EQ(row[0] + row[1], row[2]);
        for (std::size_t c = 0; c < 3; ++c)
            columns[c] += row[c];
    }
    EXPECT_EQ(columns, totals);
}

} // namespace costrel::reports::test
