/*
 * Stores VAT-UE declarations and their corrections as one header row in DEKLARACJE_NAG plus
 * field/value rows in DEKLARACJE_POZ, and reads them back. A table of layouts ties each exported
 * saver and loader to a template and a kind, so eight procedures share one save path and one load
 * path. Saving copies the declaration in hand, turns it into checked rows, then writes header and
 * rows in one transaction. Loading checks the header against the layout, sorts the rows and
 * rebuilds boxes and parts. Both work on copies, and the declaration in hand is replaced only
 * after success.
 */
#include "VatUeStorage.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/QueryService.h"
#include "product/ormit/Ormit.h"

#include <algorithm>

namespace kesta4::vatue {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;

namespace {

// A header box is stored in at most 255 characters; box 23 holds more and is cut.
constexpr int kStoredBoxWidth = 255;
// Splits the four pieces of a stored row value. Nothing escapes it, so buildRows refuses a code or
// number that contains it; otherwise parseRowValue would split the row in the wrong place.
const QChar kSeparator = QLatin1Char('!');

// The closing flag of each entry is `logged`: only the template 42 layouts write a log entry when
// they save.
QList<VatUeLayout> buildLayouts()
{
    return {
        {QStringLiteral("ZAPISZ_VATUE_41"), QStringLiteral("WCZYTAJ_VATUE_41"), kTemplate41, Kind::Statement, false},
        {QStringLiteral("ZAPISZ_VATUEK_41"), QStringLiteral("WCZYTAJ_VATUEK_41"), kTemplate41, Kind::Correction, false},
        {QStringLiteral("ZAPISZ_VATUE_42"), QStringLiteral("WCZYTAJ_VATUE_42"), kTemplate42, Kind::Statement, true},
        {QStringLiteral("ZAPISZ_VATUEK_42"), QStringLiteral("WCZYTAJ_VATUEK_42"), kTemplate42, Kind::Correction, true},
    };
}

QString partName(Part part)
{
    switch (part) {
    case Part::Deliveries:
        return QStringLiteral("C (dostawy)");
    case Part::Acquisitions:
        return QStringLiteral("D (nabycia)");
    case Part::Services:
        return QStringLiteral("E (usługi)");
    }
    return {};
}

// The rows a layout stores for a part: the statement's, or the correction's pairs.
QList<EuStatementRow> storedRows(const VatUeDeclaration &declaration, const VatUeLayout &layout, Part part)
{
    if (layout.kind == Kind::Statement)
        return declaration.statement(part);
    // Only the row of each pair is stored, not its status. The loader works the status out again
    // from the row's position, so the order here must be kept.
    QList<EuStatementRow> rows;
    for (const EuCorrectionRow &row : declaration.correction(part))
        rows << row.row;
    return rows;
}

struct FormRow {
    QString field;
    QString value;
};

// The rows of one save, or the message refusing it. Codes and numbers that do
// not fit are cut in `saved` and named in `warnings`.
std::optional<QString> buildRows(VatUeDeclaration &saved, const VatUeLayout &layout, QList<FormRow> &rows, QStringList &warnings)
{
    // vat7 has to define every box that headerBoxes lists, because the definition is used without
    // a null check.
    for (int n : headerBoxes(layout.templateId)) {
        QString value = saved.box(n);
        // Cutting comes before the length check, so 300 characters in box 23 become 255 without a
        // warning, while any other box that is too long refuses the save. Only the stored value is
        // cut: `saved`, and later the declaration in hand, keep the full text.
        if (n == 23)
            value = value.left(kStoredBoxWidth);
        const vat7::BoxDefinition *box = vat7::boxDefinition(QString::number(n));
        if (value.size() > std::min(box->width, kStoredBoxWidth))
            return QStringLiteral("Za długi tekst w polu %1 deklaracji (długość %2, dopuszczalna %3).")
                .arg(n)
                .arg(value.size())
                .arg(std::min(box->width, kStoredBoxWidth));
        rows.append({QString::number(n), value});
    }
    for (Part part : partsOf(layout.templateId)) {
        const QList<EuStatementRow> list = storedRows(saved, layout, part);
        if (list.size() > kMostRowsInPart)
            return QStringLiteral("Część %1 ma %2 pozycji; deklaracja mieści najwyżej %3 pozycji w części.")
                .arg(partName(part))
                .arg(list.size())
                .arg(kMostRowsInPart);
        // `list` is a copy of the rows, so writing cut rows back into `saved` inside the loop does
        // not disturb it.
        for (qsizetype i = 0; i < list.size(); ++i) {
            bool cut = false;
            const EuStatementRow row = fitted(list[i], &cut);
            // Checked after fitting, so a separator in the part that was cut away does not refuse
            // the save.
            if (row.KOD.contains(kSeparator) || row.NIP.contains(kSeparator))
                return QStringLiteral("Kod kraju i numer NIP w części %1 (pozycja %2) nie mogą zawierać znaku \"!\".")
                    .arg(partName(part))
                    .arg(i + 1);
            if (cut) {
                // The code and number go in through one two-argument call, which replaces both in
                // a single pass; a percent sign typed in the code cannot be taken for the next
                // placeholder.
                warnings << QStringLiteral("Część %1, pozycja %2: kod kraju skrócono do %3, a NIP do %4 znaków (%5 %6).")
                                .arg(partName(part))
                                .arg(i + 1)
                                .arg(kCountryWidth)
                                .arg(kNipWidth)
                                .arg(row.KOD, row.NIP);
                // The cut row replaces the full one, so after a save the declaration in hand shows
                // what the database holds.
                if (layout.kind == Kind::Statement)
                    saved.statement(part)[i] = row;
                else
                    saved.correction(part)[i].row = row;
            }
            // Rows are numbered from 1 above the part's base: the third delivery is z10003, the
            // first service z80001.
            rows.append({QStringLiteral("z%1").arg(partBase(part) + i + 1), rowValue(row, hasTriangularFlag(part))});
        }
    }
    return std::nullopt;
}

} // namespace

// Built on first use and kept for the life of the program, so pointers from vatUeLayoutNamed stay
// valid.
const QList<VatUeLayout> &vatUeLayouts()
{
    static const QList<VatUeLayout> layouts = buildLayouts();
    return layouts;
}

// Matches either the saver's or the loader's name; null when no layout has it.
const VatUeLayout *vatUeLayoutNamed(const QString &saverOrLoader)
{
    for (const VatUeLayout &layout : vatUeLayouts())
        if (layout.saver == saverOrLoader || layout.loader == saverOrLoader)
            return &layout;
    return nullptr;
}

// The first digit identifies the part when loading (z1, z5, z8), and five digits for every row
// make text order equal number order. Both hold only while a part has at most 9999 rows: delivery
// 10000 would become z20000 and match no part.
int partBase(Part part) { return part == Part::Deliveries ? 10000 : part == Part::Acquisitions ? 50000 : 80000; }

// Drops trailing zeros only after a decimal point: 12.50 gives 12.5 and 100.00 gives 100, but a
// plain 100 stays whole. A negative zero such as -0.00 shrinks to -0 and is written as 0.
QString amountText(const Decimal &amount)
{
    QString text = amount.toString();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Joins code, number, amount and flag, for example DE!123456789!1500.5!1. A part without the
// triangular flag stores 0 even if the row has it set, so it reads back as unset.
QString rowValue(const EuStatementRow &row, bool withFlag)
{
    const QString flag = withFlag && row.CZY_TROJSTRONNA ? QStringLiteral("1") : QStringLiteral("0");
    return QStringList{row.KOD, row.NIP, amountText(row.KWOTA), flag}.join(kSeparator);
}

// Reverses rowValue. All three separators must be there, or the value is rejected; each search
// starts after the previous hit, and a miss passes -1 down to the last one.
std::optional<EuStatementRow> parseRowValue(const QString &value)
{
    const qsizetype p1 = value.indexOf(kSeparator);
    const qsizetype p2 = p1 < 0 ? -1 : value.indexOf(kSeparator, p1 + 1);
    const qsizetype p3 = p2 < 0 ? -1 : value.indexOf(kSeparator, p2 + 1);
    if (p3 < 0)
        return std::nullopt;
    QString amount = value.mid(p2 + 1, p3 - p2 - 1).trimmed();
    // An amount below one may have been written without its leading zero.
    if (amount.startsWith(QLatin1Char('.')))
        amount.prepend(QLatin1Char('0'));
    else if (amount.startsWith(QLatin1String("-.")))
        amount.insert(1, QLatin1Char('0'));
    // An empty amount counts as zero; text that is not a number rejects the whole row.
    const std::optional<Decimal> kwota = amount.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(amount);
    if (!kwota)
        return std::nullopt;
    EuStatementRow row;
    row.KOD = value.left(p1);
    row.NIP = value.mid(p1 + 1, p2 - p1 - 1);
    row.KWOTA = kwota->rounded(2);
    // Only the first character after the third separator is read, so whatever follows it is
    // ignored.
    row.CZY_TROJSTRONNA = value.mid(p3 + 1, 1) == QLatin1String("1");
    return row;
}

// Every check that needs no database runs first. `period` counts only for a new declaration, where
// it goes into the header and the numbering; an update does not use it.
SaveResult saveVatUe(Database &db, VatUeDeclaration &declaration, const VatUeLayout &layout, int period, const SaveContext &context)
{
    if (declaration.templateId() != layout.templateId)
        return {SaveOutcome::Refused,
                kesta4::vat7::savedElsewhere(declaration.form.kind.isEmpty() ? kindText(layout.kind) : declaration.form.kind,
                                             declaration.templateId(), {layout.templateId}, {kindText(layout.kind)})};
    // Id 0 marks a declaration not yet stored. It needs a firm for its numbering, while an update
    // finds its header by id.
    const bool isNew = declaration.form.GLO_ID_DEKLARACJE_NAG == 0;
    if (isNew && context.firm == 0)
        return {SaveOutcome::Refused, QStringLiteral("Nie wybrano firmy.")};

    // buildRows may shorten rows, so it gets a copy; a refusal then leaves the caller's
    // declaration as it was.
    VatUeDeclaration saved = declaration;
    QList<FormRow> rows;
    QStringList warnings;
    if (const auto message = buildRows(saved, layout, rows, warnings))
        return {SaveOutcome::Refused, *message};

    const QString kind = kindText(layout.kind);
    try {
        Transaction transaction(db);
        qint64 id = saved.form.GLO_ID_DEKLARACJE_NAG;
        // The numbering query takes period and firm in that order. With no earlier declaration it
        // gives 1, and after a highest LP of 4 it gives 5.
        if (isNew) {
            // A statement and its corrections share one numbering per firm and period.
            const NewHeader header{layout.templateId,
                                   period,
                                   kind,
                                   layout.kind == Kind::Correction ? 1 : 0,
                                   context.today,
                                   QStringLiteral("SELECT COALESCE(MAX(LP), 0) + 1 FROM DEKLARACJE_NAG_VIEW "
                                                  "WHERE TYP = 'VAT-UE' AND DATA_OKRESU = ? AND ID_FIRMY = ?"),
                                   {period, context.firm}};
            id = insertHeader(db, header, context);
            if (layout.logged)
                logDeclaration(id, "D", QStringLiteral("Dodanie deklaracji %1, id:").arg(kind));
        } else {
            // A refusal here leaves before the old rows are deleted, with nothing committed.
            if (auto refusal = takeStoredHeader(db, id))
                return *refusal;
            db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET DATA_SYSTEMOWA_P = ?, ID_UZYT_P = ? WHERE ID_DEKLARACJE_NAG = ?"),
                    {context.today, context.user, id});
            // Rows are replaced as a whole, not compared, so positions removed from the
            // declaration do not linger under their old field numbers.
            db.exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ?"), {id});
            if (layout.logged)
                logDeclaration(id, "P", QStringLiteral("Aktualizacja deklaracji %1, id:").arg(kind));
        }
        for (const FormRow &row : rows)
            insertFormRow(db, id, row.field, row.value);
        transaction.commit();
        saved.form.GLO_ID_DEKLARACJE_NAG = id;
    } catch (const SqlError &e) {
        return {SaveOutcome::Failed, QStringLiteral("Błąd zapisu do bazy. ") + e.text()};
    }
    // Reached only after the commit. After a failed insert the caller's declaration still has id
    // 0, so another attempt inserts again instead of updating a header that was not committed.
    declaration = saved;
    return {SaveOutcome::Saved, warnings.join(QLatin1Char('\n'))};
}

// The id to read comes from the declaration passed in, which is overwritten only once both queries
// have succeeded.
LoadResult loadVatUe(Database &db, VatUeDeclaration &declaration, const VatUeLayout &layout)
{
    const qint64 id = declaration.form.GLO_ID_DEKLARACJE_NAG;
    const QString readError = QStringLiteral("Błąd odczytu deklaracji. ");
    const QueryAnswer header =
        query(db, QStringLiteral("SELECT ID_DEKLARACJE_WZORZEC, STATUS_2 FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id});
    if (header.failed())
        return {false, readError + header.error()};
    if (!header.hasRow())
        return {false, QStringLiteral("Deklaracja nr %1 nie istnieje.").arg(id)};
    // Any STATUS_2 other than 0 counts as a correction. Template and kind must both match, since
    // they decide which boxes and parts are filled below.
    if (header.integer(0) != layout.templateId || (header.integer(1) != 0) != (layout.kind == Kind::Correction))
        return {false, QStringLiteral("Deklaracja nr %1 nie jest deklaracją %2 wzorca %3; procedura %4 jej nie wczytuje.")
                           .arg(id)
                           .arg(kindText(layout.kind))
                           .arg(layout.templateId)
                           .arg(layout.loader)};
    const QueryAnswer stored =
        query(db, QStringLiteral("SELECT NR_POLA, WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_ZALACZNIKA = 0"),
              {id});
    if (stored.failed())
        return {false, readError + stored.error()};

    // Field numbers compared as text: a part's rows come back in the order they were numbered.
    QList<FormRow> rows;
    for (qsizetype i = 0; i < stored.size(); ++i)
        rows.append({stored.text(0, i).trimmed(), stored.text(1, i)});
    // Order matters because rows are appended as they come, and a correction's status follows from
    // its position. Two rows with the same field number have no fixed order, as std::sort is not
    // stable.
    std::sort(rows.begin(), rows.end(), [](const FormRow &a, const FormRow &b) { return a.field < b.field; });

    // Starting from the current declaration keeps what is not stored here. Boxes and parts are
    // emptied first, so a box with no stored row ends up blank instead of showing its previous
    // text.
    VatUeDeclaration loaded = declaration;
    const QList<int> boxes = headerBoxes(layout.templateId);
    for (int n : boxes)
        loaded.setBox(n, QString());
    const QList<Part> parts = partsOf(layout.templateId);
    for (Part part : parts) {
        if (layout.kind == Kind::Statement)
            loaded.statement(part).clear();
        else
            loaded.correction(part).clear();
    }
    QStringList skipped;
    for (const FormRow &row : rows) {
        bool isNumber = false;
        const int n = row.field.toInt(&isNumber);
        // Header boxes are stored under bare numbers and positions under a leading z, so a
        // successful conversion tells them apart. A number that is not a header box of this
        // template is dropped without a message.
        if (isNumber) {
            if (boxes.contains(n))
                loaded.setBox(n, row.value);
            continue;
        }
        // Only the template's own parts are searched, so a row of another part is passed over
        // silently.
        const auto part = std::find_if(parts.begin(), parts.end(), [&](Part p) {
            return row.field.startsWith(QStringLiteral("z%1").arg(partBase(p) / 10000));
        });
        if (part == parts.end())
            continue;
        const std::optional<EuStatementRow> value = parseRowValue(row.value);
        // An unreadable position does not fail the load; it is quoted in the message returned with
        // the loaded declaration.
        if (!value) {
            skipped << QStringLiteral("%1: \"%2\"").arg(row.field, row.value);
            continue;
        }
        if (layout.kind == Kind::Statement) {
            loaded.statement(*part).append(*value);
        } else {
            QList<EuCorrectionRow> &pairs = loaded.correction(*part);
            // The size is read before the append, so the first row gets the status for index 0,
            // the second for index 1, and so on.
            pairs.append({statusAt(pairs.size()), *value});
        }
    }
    declaration = loaded;
    if (skipped.isEmpty())
        return {true, QString()};
    return {true, QStringLiteral("Pominięto pozycje deklaracji nr %1 w nieprawidłowym formacie:\n%2").arg(id).arg(skipped.join(QLatin1Char('\n')))};
}

namespace {

// `name` must be in the layout table, as the lookup is dereferenced unchecked. Keeping the saved
// copy in hand brings over the new id and any cut codes; the result is shown whether or not the
// save succeeded.
SaveResult runSaver(const QString &name, int period)
{
    const VatUeLayout &layout = *vatUeLayoutNamed(name);
    VatUeDeclaration declaration = declarationInHand();
    const SaveResult result =
        saveOnCurrentDatabase([&](Database &db) { return saveVatUe(db, declaration, layout, period, SaveContext::signedIn()); });
    if (result.saved())
        keepInHand(declaration);
    showSaveResult(result);
    return result;
}

LoadResult runLoader(const QString &name)
{
    VatUeDeclaration declaration = declarationInHand();
    const LoadResult result = loadFromCurrentDatabase([&](Database &db) { return loadVatUe(db, declaration, *vatUeLayoutNamed(name)); });
    if (result.loaded)
        keepInHand(declaration);
    // A successful load can carry a message too, listing the skipped positions, so this does not
    // depend on `loaded`.
    if (!result.message.isEmpty())
        ormit::MSG_OST(result.message);
    return result;
}

} // namespace

SaveResult ZAPISZ_VATUE_41(int period) { return runSaver(QStringLiteral("ZAPISZ_VATUE_41"), period); }
SaveResult ZAPISZ_VATUEK_41(int period) { return runSaver(QStringLiteral("ZAPISZ_VATUEK_41"), period); }
SaveResult ZAPISZ_VATUE_42(int period) { return runSaver(QStringLiteral("ZAPISZ_VATUE_42"), period); }
SaveResult ZAPISZ_VATUEK_42(int period) { return runSaver(QStringLiteral("ZAPISZ_VATUEK_42"), period); }
LoadResult WCZYTAJ_VATUE_41() { return runLoader(QStringLiteral("WCZYTAJ_VATUE_41")); }
LoadResult WCZYTAJ_VATUEK_41() { return runLoader(QStringLiteral("WCZYTAJ_VATUEK_41")); }
LoadResult WCZYTAJ_VATUE_42() { return runLoader(QStringLiteral("WCZYTAJ_VATUE_42")); }
LoadResult WCZYTAJ_VATUEK_42() { return runLoader(QStringLiteral("WCZYTAJ_VATUEK_42")); }

namespace {

// A saver takes the period's day number and answers with its message.
ExportRegistrar saverExport(const QString &name, SaveResult (*saver)(int))
{
    // A missing or non-numeric argument becomes period 0. The function pointer is captured by
    // value because the lambda outlives this call.
    return ExportRegistrar(name, {QStringLiteral("Okres")},
                           [saver](const QStringList &arguments) { return platform::runtime::UserMessage{saver(arguments.value(0).toInt()).message}; });
}

ExportRegistrar loaderExport(const QString &name, LoadResult (*loader)())
{
    // The result can be dropped, since runLoader has already shown its message.
    return ExportRegistrar(name, [loader] { loader(); });
}

// These objects are constructed during static initialization and only hand over the procedures.
// The layout table is looked up when a procedure runs, so it does not depend on initialization
// order.
const ExportRegistrar zapiszVatUe41 = saverExport(QStringLiteral("ZAPISZ_VATUE_41"), ZAPISZ_VATUE_41);
const ExportRegistrar zapiszVatUek41 = saverExport(QStringLiteral("ZAPISZ_VATUEK_41"), ZAPISZ_VATUEK_41);
const ExportRegistrar zapiszVatUe42 = saverExport(QStringLiteral("ZAPISZ_VATUE_42"), ZAPISZ_VATUE_42);
const ExportRegistrar zapiszVatUek42 = saverExport(QStringLiteral("ZAPISZ_VATUEK_42"), ZAPISZ_VATUEK_42);
const ExportRegistrar wczytajVatUe41 = loaderExport(QStringLiteral("WCZYTAJ_VATUE_41"), WCZYTAJ_VATUE_41);
const ExportRegistrar wczytajVatUek41 = loaderExport(QStringLiteral("WCZYTAJ_VATUEK_41"), WCZYTAJ_VATUEK_41);
const ExportRegistrar wczytajVatUe42 = loaderExport(QStringLiteral("WCZYTAJ_VATUE_42"), WCZYTAJ_VATUE_42);
const ExportRegistrar wczytajVatUek42 = loaderExport(QStringLiteral("WCZYTAJ_VATUEK_42"), WCZYTAJ_VATUEK_42);

} // namespace

} // namespace kesta4::vatue
