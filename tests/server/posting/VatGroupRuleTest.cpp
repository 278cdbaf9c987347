#include "support/Fixtures.h"

#include "server/posting/VatGroupRule.h"

#include "platform/text/Date.h"

using platform::text::Date;

// The group a staged VAT row without one takes, over the demonstration firm's
// dictionary: the register's first group of the period's set that allows the
// rate; before May 2004 the rate's own group first.
class VatGroupRuleTest : public testsupport::DbTest {};

TEST_F(VatGroupRuleTest, GivesTheRegistersGroupOfThePeriodsSet)
{
    useDemoFirm();
    const int march2013 = Date::fromYmd(2013, 3, 2);
    const int march2003 = Date::fromYmd(2003, 3, 2);
    const struct {
        const char *registerType;
        int rate;
        int period;
        int group; // 0: none
    } cases[] = {
        {"S", 11, march2013, 101},          // domestic sales at 23 %
        {"S", 3, march2013, 101},           // at 0 %: still domestic, box 23
        {"S", 4, march2013, 101},           // exempt
        {"Z", 11, march2013, 130},          // other purchases
        {"D", 3, march2013, 151},           // intra-Community supply at 0 %
        {"D", 11, march2013, 0},            // no supply group allows 23 %
        {"N", 11, march2013, 170},          // intra-Community acquisition
        {"S", 1, march2003, 8},             // 22 % before May 2004
        {"S", 2, march2003, 7},             // 7 %
        {"S", 4, march2003, 1},             // exempt
        {"S", 11, march2003, 5},            // a rate without a group of its own
        {"Z", 1, march2003, 11},            //
        {"N", 1, march2003, 0},             // no acquisitions before May 2004
        {"S", 11, server::posting::kVatGroupEraAfter, 5},     // 1 May 2004 still counts as before
        {"S", 11, server::posting::kVatGroupEraAfter + 1, 101}, // the VAT period of May 2004
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.registerType) + " " + std::to_string(c.rate) + " " + std::to_string(c.period));
        const QVariant group = db().scalar(QStringLiteral("SELECT %1 FROM (SELECT CAST(? AS VARCHAR(1)) AS R, CAST(? AS INTEGER) AS S, "
                                                          "CAST(? AS INTEGER) AS P) X")
                                               .arg(server::posting::vatGroupRuleSql(QStringLiteral("X.R"), QStringLiteral("X.S"),
                                                                                     QStringLiteral("X.P"))),
                                           {QString::fromLatin1(c.registerType), c.rate, c.period});
        EXPECT_EQ(group.isNull() ? 0 : group.toInt(), c.group);
    }
}
