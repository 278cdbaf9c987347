#pragma once

#include <QString>

// The VAT group of a staged register row that no reader or schema named: one
// rule for every road into the register (the posting run, quick posting, the
// DOS import), so that each row lands in a box of the VAT-7.
namespace server::posting {

// Periods after this day (1 May 2004) take the groups numbered from 100; the
// VAT-7 skips rows of the other set with its group-era warning.
constexpr int kVatGroupEraAfter = 74269;

// A scalar expression giving the group for a row of register `registerType`
// (S, Z, D, N) at rate `rate` in the VAT period `period` (SQL expressions,
// each read more than once): the register's first group of the period's set
// whose required rate is the row's or any rate; in the set before May 2004 a
// group of the row's own rate comes first. NULL when the dictionary has none.
QString vatGroupRuleSql(const QString &registerType, const QString &rate, const QString &period);

} // namespace server::posting
