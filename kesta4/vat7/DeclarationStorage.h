#pragma once

#include "ReturnInHand.h"

#include "kesta4/common/DeclarationStore.h"

#include "platform/sql/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Storing a return in hand as a declaration (header in DEKLARACJE_NAG, one row
// per box in DEKLARACJE_POZ, annex rows in DEKLARACJE_ZALACZNIK) and reading it
// back. Every template's saver and loader is one row of a table of layouts.
namespace kesta4::vat7 {

enum class AnnexSet {
    None,
    ZtZzZu,   // VAT-ZT, VAT-ZZ, ORD-ZU
    ZtZzZuZd, // and VAT-ZD with its rows
};

// Whether a save takes the correction flag (status_2) from box 7.
enum class CorrectionRule {
    Never,   // always 0
    WhenNew, // on the first save only
    Always,
};

enum class DateRule {
    WorkingDate, // the signed-in working date
    Today,       // the computer's date
};

struct StorageLayout {
    QString saver;
    QString loader;
    QList<int> templates;
    QStringList fields; // form fields in the order written
    AnnexSet annexes = AnnexSet::None;
    CorrectionRule correction = CorrectionRule::Always;
    bool templateRewritten = true; // a later save writes the template id again
    DateRule dates = DateRule::Today;
    bool logged = true;            // activity-log entries of adding and changing
    QString errorCaption;          // of the write-error box; empty = the usual warning

    QStringList annexNames() const;
    bool serves(int templateId) const { return templates.contains(templateId); }
};

const QList<StorageLayout> &storageLayouts();
const StorageLayout *layoutOfTemplate(int templateId);
const StorageLayout *layoutNamed(const QString &saverOrLoader);

using kesta4::LoadResult;
using kesta4::SaveContext;
using kesta4::SaveOutcome;
using kesta4::SaveResult;

// Saves the return in one transaction. A new return (GLO_ID_DEKLARACJE_NAG 0)
// gets its header with the next order number of its firm, period and kind; a
// stored one is refused when locked, else its header is changed and all its
// rows replaced. Only a successful save changes the return in hand (its id,
// the VAT-ZD fields 8 and 9 copied from boxes 8 and 9, and what it holds as
// stored).
SaveResult saveReturn(platform::sql::Database &db, ReturnInHand &hand, const StorageLayout &layout, int period,
                      const QString &kind, const SaveContext &context);

// Reads the declaration GLO_ID_DEKLARACJE_NAG into the return in hand: every
// box, annex field and VAT-ZD row of the layout by its field number, the rest
// empty, and it is what the return holds as stored. On failure the return in
// hand stays as it was.
LoadResult loadReturn(platform::sql::Database &db, ReturnInHand &hand, const StorageLayout &layout);

// The warning for a refund request (VAT-ZZ, VAT-ZT) going with a VAT-7 or
// VAT-7K of templates 15 to 17 that shows tax to pay (box 58) and no refund
// (boxes 60 to 64 empty); empty when there is nothing to warn of. `box`
// gives a stored box by its number.
QString refundRequestWarning(int templateId, const QString &kind, bool zz, bool zt, const std::function<QString(int)> &box);
// The same for the return in hand, whose boxes 71 and 72 say which requests go with it.
QString refundRequestWarning(const ReturnInHand &hand, const QString &kind);

// The outcome of a save as the user is told it; a stored return whose
// e-declaration would be refused for its answers (a box filled that another
// box's answer leaves empty) is said to be so, in the export's words.
void showVat7SaveResult(platform::sql::Database &db, const SaveResult &result, const StorageLayout &layout, const ReturnInHand &hand);

// The exported savers and loaders: they work on returnInHand() and the current
// database, show their messages and return their outcome.
SaveResult ZAPISZ_VAT7(int period, const QString &kind);
SaveResult ZAPISZ_VAT7_12(int period, const QString &kind);
SaveResult ZAPISZ_VAT7_13(int period, const QString &kind);
SaveResult ZAPISZ_VAT7_14(int period, const QString &kind);
SaveResult ZAPISZ_VAT7_15(int period, const QString &kind);
SaveResult ZAPISZ_VAT7_17(int period, const QString &kind);
// Stores the return as the saver of its own template does, under its own
// period and kind, with that saver's messages: what a window that edits a part
// of a stored return (an annex opened from the menu) stores it with.
SaveResult saveByItsTemplate(ReturnInHand &hand);
LoadResult WCZYTAJ_VAT7();
LoadResult WCZYTAJ_VAT7_12();
LoadResult WCZYTAJ_VAT7_13();
LoadResult WCZYTAJ_VAT7_14();
LoadResult WCZYTAJ_VAT7_15();
LoadResult WCZYTAJ_VAT7_17();

} // namespace kesta4::vat7
