#pragma once

#include "VatUeDeclaration.h"

#include "kesta4/common/DeclarationStore.h"

#include <optional>

// Storing a VAT-UE or VAT-UEK as a declaration: a header in DEKLARACJE_NAG and
// one DEKLARACJE_POZ row per header box ("1", "4" …) and per contractor row of
// each part ("z1…" deliveries, "z5…" acquisitions, "z8…" services), the value
// "code!number!amount!flag". The four savers and loaders are rows of one table.
namespace kesta4::vatue {

struct VatUeLayout {
    QString saver;
    QString loader;
    int templateId = 0;
    Kind kind = Kind::Statement;
    bool logged = false; // activity-log entries of adding and changing
};

const QList<VatUeLayout> &vatUeLayouts();
const VatUeLayout *vatUeLayoutNamed(const QString &saverOrLoader);

// A part's rows are numbered from its base: z10001, z50001, z80001; at most
// 9,999 rows a part come back.
int partBase(Part part);
inline constexpr int kMostRowsInPart = 9999;

// The amount as stored: plain, point before the decimals, no trailing zeros ("150", "-12.25").
QString amountText(const Decimal &amount);
// "code!number!amount!flag"; a services row always ends in "!0".
QString rowValue(const EuStatementRow &row, bool withFlag);
// A stored value back into a row; nullopt when its three separators or its amount are missing.
std::optional<EuStatementRow> parseRowValue(const QString &value);

// Saves in one transaction: a new declaration (GLO_ID_DEKLARACJE_NAG 0) gets
// its header numbered among the firm's VAT-UE and VAT-UEK of the period; a
// stored one is refused when locked, else its header is stamped and all its
// rows replaced. Only a successful save changes the declaration (its id, and
// contractor codes and numbers cut to their widths, which the message tells).
SaveResult saveVatUe(platform::sql::Database &db, VatUeDeclaration &declaration, const VatUeLayout &layout, int period,
                     const SaveContext &context);

// Reads the declaration GLO_ID_DEKLARACJE_NAG: the template's header boxes by
// their field numbers and the rows of the kind's part lists in their stored
// order (a correction's rows get their "Było"/"Jest" by position). Rows of a
// wrong format are passed over and named in the message. On failure the
// declaration stays as it was.
LoadResult loadVatUe(platform::sql::Database &db, VatUeDeclaration &declaration, const VatUeLayout &layout);

// The exported savers and loaders, on the declaration in hand and the current
// database; they show their messages.
SaveResult ZAPISZ_VATUE_41(int period);
SaveResult ZAPISZ_VATUEK_41(int period);
SaveResult ZAPISZ_VATUE_42(int period);
SaveResult ZAPISZ_VATUEK_42(int period);
LoadResult WCZYTAJ_VATUE_41();
LoadResult WCZYTAJ_VATUEK_41();
LoadResult WCZYTAJ_VATUE_42();
LoadResult WCZYTAJ_VATUEK_42();

} // namespace kesta4::vatue
