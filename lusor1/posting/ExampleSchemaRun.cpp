/*
 * Creates an example posting schema for a data source through three stored procedures called in a
 * fixed order: the account check, the check of journals and document types, then the creation
 * itself. Each check has to answer "1", or "0" with the user's consent; a refusal, a failed
 * statement or another answer ends the run before the creation call.
 */
#include "ExampleSchemaRun.h"

#include "lusor1/common/WindowServices.h"
#include "product/kesta1/MessageList.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

namespace lusor1 {

namespace ui = platform::ui;

namespace {

QString firstValue(const platform::sql::Rows &rows) { return rows.value(0, 0).toString().trimmed(); }

// A question with the warning caption that ends in a blank, "&Nie" the default.
bool askWarning(const QString &text)
{
    ui::MessageRequest request;
    request.kind = ui::MessageKind::Warning;
    request.caption = QStringLiteral("ZQ-Telvo: Ostrzeżenie ");
    request.text = text;
    request.buttons = ui::splitButtons(ui::kButtonsYesNo);
    // Buttons count from 1, so 2 is "&Nie"; only answer 1 is taken as consent, and every other
    // result means no.
    request.defaultButton = 2;
    return ui::Dialogs::instance().message(request) == 1;
}

} // namespace

bool createExampleSchema(qint64 source)
{
    QString accounts;
    if (!ui::sqlGuard([&] { accounts = firstValue(db().call(QStringLiteral("HX_SPR_ZRD_SCHEMAT_KONT"), {source})); }, ui::warning))
        return false;
    if (accounts == QLatin1String("0")) {
        if (!askWarning(QStringLiteral("Istnieją konta przypisane do źródła danych, które mogą być niezgodne z nowym schematem. "
                                       "Czy utworzyć schemat ?")))
            return false;
    } else if (accounts != QLatin1String("1")) {
        // An answer that is neither "0" nor "1" ends the run without a question.
        return false;
    }
    QString dictionaries;
    if (!ui::sqlGuard([&] { dictionaries = firstValue(db().call(QStringLiteral("HX_SPR_ZRD_SCHEMAT"), {source, vessa::DANE_LATA_OBROTOWE})); },
                      ui::warning))
        return false;
    if (dictionaries == QLatin1String("0")) {
        if (!askWarning(QStringLiteral("W bieżącej firmie brakuje dzienników lub typów dokumentów niezbędnych do utworzenia schematu. "
                                       "Brakujące elementy zostaną dodane automatycznie. Czy kontynuować ?")))
            return false;
    } else if (dictionaries != QLatin1String("1")) {
        return false;
    }
    // The user's number lets the server keep the messages of this run apart.
    if (!ui::sqlGuard([&] {
            // The account answer goes along as a number: 1 when the check passed, 0 when the user
            // agreed to go on despite it. Other values have already returned above.
            db().call(QStringLiteral("HX_ZALOZ_ZRD_SCHEMAT"), {source, vessa::DANE_LATA_OBROTOWE, accounts.toInt(), vessa::DANE_ID_UZYTKOWNIKA_NR});
        }))
        return false;
    kesta1::KOMUNIKAT(QStringLiteral("HX_ZAKL_SCH"));
    return true;
}

} // namespace lusor1
