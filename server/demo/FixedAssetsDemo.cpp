// The demonstration firm's fixed assets, which the text exchange writes out
// and reads back.
#include "Demo.h"

#include "platform/text/Date.h"

namespace server::demo {

namespace {

using platform::sql::Database;
using platform::text::Date;

// Calendar parts are held as plain numbers and converted by Date::fromYmd as each row is bound.
// The inventory number goes through fromLatin1 because it is ASCII, the name through fromUtf8
// because it may hold Polish letters.
void fillFixedAssets(Database &db)
{
    const struct {
        const char *number;
        int type;
        const char *name;
        int takenYear, takenMonth, takenDay;
        int boughtYear, boughtMonth, boughtDay;
    } assets[] = {
        {"ST/2012/1", 1, "Budynek magazynu, Radom", 2012, 6, 1, 2012, 5, 20},
        {"ST/2013/1", 2, "Samochód dostawczy", 2013, 2, 11, 2013, 2, 8},
        {"ST/2013/2", 3, "Zestaw komputerowy – biuro", 2013, 3, 4, 2013, 3, 4},
    };
    for (const auto &a : assets)
        db.exec(QStringLiteral("INSERT INTO MAJATEK (ID_FIRMY, NRINWENT, TYP, NAZWA, DPRZYJ, DZAKUP) VALUES (?, ?, ?, ?, ?, ?)"),
                {kDemoFirm, QString::fromLatin1(a.number), a.type, QString::fromUtf8(a.name),
                 Date::fromYmd(a.takenYear, a.takenMonth, a.takenDay), Date::fromYmd(a.boughtYear, a.boughtMonth, a.boughtDay)});
}

// The rows belong to kDemoFirm, which step 10 creates, so the order must stay above 10; the insert
// refers to no other demonstration rows.
const DemoStepRegistrar fixedAssetsStep({710, QStringLiteral("Środki trwałe"), fillFixedAssets});

} // namespace

} // namespace server::demo
