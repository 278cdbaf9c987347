/*
 * Saves a VAT return to the database and loads it back, following a storage layout chosen by
 * procedure name or by template. A layout says which boxes and annexes are stored and how the
 * header is treated. Saving builds and measures all rows first, then writes header, boxes and
 * annexes in one transaction, and updates the caller's return after the commit. Loading fills a
 * separate copy and replaces the return once every read has succeeded. The functions that touch
 * the tables only return results; the messages are shown by the runSaver and runLoader layer above
 * them.
 */
#include "DeclarationStorage.h"

#include "FormTemplates.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/QueryService.h"
#include "product/ormit/Ormit.h"



namespace kesta4::vat7 {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;

namespace {

// The widest value a row of DEKLARACJE_POZ holds (box 23).
constexpr int kFormValueWidth = 264;
// Limits a joined VAT-ZD row, separators included; other annex fields are measured against their
// own definitions.
constexpr int kAnnexValueWidth = 3000;
// VAT-ZD rows are stored under 10000 + their position.
constexpr int kVatZdRowBase = 10000;
// Stored rows are split by this text, so changing it would make the existing ones unreadable. The
// VAT-ZD row editor has a constant of its own with the same text, and the two must stay equal.
const QString kVatZdSeparator = QStringLiteral("!.:!");

// Both ends are included: numbers(4, 6) gives 4, 5 and 6. An end below the start gives an empty
// list.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int n = from; n <= to; ++n)
        list << QString::number(n);
    return list;
}

// The boxes are 1, 4 to 20, 20a, 22, 24 to 72 and 41a to 48a. Letters have to be lower case here,
// because loadReturn lowers the stored names before it looks them up.
QStringList oldestFields()
{
    QStringList fields = QStringList{QStringLiteral("1")} + numbers(4, 20);
    fields << QStringLiteral("20a") << QStringLiteral("22");
    fields += numbers(24, 72);
    for (int n = 41; n <= 48; ++n)
        fields << QStringLiteral("%1a").arg(n);
    return fields;
}

// Boxes 2 and 3 are left out, so fieldsUpTo(72) gives 70 names: box 1 and the 69 from 4 to 72.
QStringList fieldsUpTo(int last) { return QStringList{QStringLiteral("1")} + numbers(4, last); }

// The saver and loader names must match the strings passed by the ZAPISZ_ and WCZYTAJ_ procedures
// below, which find their layout by them. Templates sharing a row, such as 15 and 16, can be saved
// and loaded by the same pair.
QList<StorageLayout> buildLayouts()
{
    const QString oldCaption = QStringLiteral("Zapisywanie deklaracji");
    return {
        {QStringLiteral("ZAPISZ_VAT7"), QStringLiteral("WCZYTAJ_VAT7"), {1, 11}, oldestFields(), AnnexSet::None,
         CorrectionRule::Never, false, DateRule::Today, false, oldCaption},
        {QStringLiteral("ZAPISZ_VAT7_12"), QStringLiteral("WCZYTAJ_VAT7_12"), {12}, fieldsUpTo(72), AnnexSet::None,
         CorrectionRule::WhenNew, true, DateRule::Today, false, oldCaption},
        {QStringLiteral("ZAPISZ_VAT7_13"), QStringLiteral("WCZYTAJ_VAT7_13"), {13}, fieldsUpTo(72), AnnexSet::None,
         CorrectionRule::Always, true, DateRule::Today, false, oldCaption},
        {QStringLiteral("ZAPISZ_VAT7_14"), QStringLiteral("WCZYTAJ_VAT7_14"), {14}, fieldsUpTo(80), AnnexSet::ZtZzZu,
         CorrectionRule::Always, true, DateRule::Today, true, QString()},
        {QStringLiteral("ZAPISZ_VAT7_15"), QStringLiteral("WCZYTAJ_VAT7_15"), {15, 16}, fieldsUpTo(84), AnnexSet::ZtZzZu,
         CorrectionRule::Always, true, DateRule::Today, true, QString()},
        {QStringLiteral("ZAPISZ_VAT7_17"), QStringLiteral("WCZYTAJ_VAT7_17"), {17}, fieldsUpTo(86), AnnexSet::ZtZzZuZd,
         CorrectionRule::Always, true, DateRule::Today, true, QString()},
    };
}

// Leading spaces stay; a text of nothing but spaces becomes empty.
QString trimmedRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

struct AnnexRow {
    QString annex;
    QString field;
    QString value;
};

// Everything one save will insert, gathered in memory so that a value too long is refused before
// the database is touched.
struct Rows {
    QList<std::pair<QString, QString>> form; // field, value
    QList<AnnexRow> annexes;
};

// "Za długi tekst w polu 70 deklaracji (długość 31, dopuszczalna 30)."
QString tooLong(const QString &where, qsizetype length, int width)
{
    return QStringLiteral("Za długi tekst %1 (długość %2, dopuszczalna %3).").arg(where).arg(length).arg(width);
}

// The rows of one save, or the message refusing a value that does not fit.
std::optional<QString> buildRows(const ReturnInHand &hand, const StorageLayout &layout, Rows &rows)
{
    // Every field named in a layout must be known to boxDefinition, since its answer is used at
    // once.
    for (const QString &field : layout.fields) {
        const BoxDefinition *box = boxDefinition(field);
        const QString value = hand.text(field);
        // An amount may fill the whole column; any other box has its own width, capped at 264. A
        // box 30 wide refuses 31 characters, and one defined as 300 wide would refuse 265.
        const int width = box->type == BoxType::Amount ? kFormValueWidth : std::min(box->width, kFormValueWidth);
        if (value.size() > width)
            return tooLong(QStringLiteral("w polu %1 deklaracji").arg(field), value.size(), width);
        rows.form.append({field, value});
    }
    for (const QString &annex : layout.annexNames())
        for (const AnnexFieldDefinition &definition : annexFields(annex)) {
            const QString value = hand.annex(annex, definition.field);
            if (value.size() > definition.width)
                return tooLong(QStringLiteral("w polu %1 załącznika %2").arg(definition.field).arg(annex), value.size(),
                               definition.width);
            rows.annexes.append({annex, QString::number(definition.field), value});
        }
    // No value means success here, as the function returns the refusal. Layouts without VAT-ZD end
    // at this point, so their rows never include entries of GVZDQ.
    if (layout.annexes != AnnexSet::ZtZzZuZd)
        return std::nullopt;
    for (qsizetype i = 0; i < hand.GVZDQ.size(); ++i) {
        const VatZdEntry &entry = hand.GVZDQ[i];
        const QString position = QStringLiteral("w pozycji %1 załącznika VAT-ZD").arg(i + 1);
        const struct {
            QString text;
            const char *what;
            int width;
        } texts[] = {{trimmedRight(entry.NAZWA_PODATNIKA), "nazwa podatnika", kVatZdNameWidth},
                     {trimmedRight(entry.NIP), "NIP", kVatZdNipWidth},
                     {trimmedRight(entry.NR_DOK), "numer dokumentu", kVatZdDocumentWidth}};
        QStringList parts;
        for (const auto &t : texts) {
            // A separator inside a text would move every later value one place on when
            // parseVatZdRow splits the row.
            if (t.text.contains(kVatZdSeparator))
                return QStringLiteral("Tekst %1 (%2) nie może zawierać znaków \"%3\".")
                    .arg(position, QString::fromUtf8(t.what), kVatZdSeparator);
            if (t.text.size() > t.width)
                return tooLong(QStringLiteral("%1 (%2)").arg(position, QString::fromUtf8(t.what)), t.text.size(), t.width);
            parts << t.text;
        }
        // Dates go in as plain integers and amounts with two decimals. With the three texts this
        // makes seven values, whose order parseVatZdRow relies on.
        parts << QString::number(entry.DATA_DOK) << QString::number(entry.TERMIN_PLATNOSCI)
              << entry.KWOTA_KOREKTY_PODSTAWY.toString(2) << entry.KWOTA_KOREKTY_PODATKU.toString(2);
        // The row ends with a separator as well, so splitting it gives an eighth, empty part that
        // the parser leaves alone.
        const QString value = parts.join(kVatZdSeparator) + kVatZdSeparator;
        if (value.size() > kAnnexValueWidth)
            return tooLong(position, value.size(), kAnnexValueWidth);
        // The first entry is stored under 10001 and the second under 10002, which keeps them apart
        // from the annex's ordinary fields, such as 8 and 9.
        rows.annexes.append({kAnnexZD, QString::number(kVatZdRowBase + i + 1), value});
    }
    return std::nullopt;
}

// Reads the seven values by position. A missing part comes back as an empty string, so a short row
// gives empty texts and zero dates instead of an error. LP is not in the stored text; loadReturn
// assigns it.
VatZdEntry parseVatZdRow(const QString &value)
{
    const QStringList parts = value.split(kVatZdSeparator);
    VatZdEntry entry;
    entry.NAZWA_PODATNIKA = parts.value(0);
    entry.NIP = parts.value(1);
    entry.NR_DOK = parts.value(2);
    entry.DATA_DOK = parts.value(3).trimmed().toInt();
    entry.TERMIN_PLATNOSCI = parts.value(4).trimmed().toInt();
    entry.KWOTA_KOREKTY_PODSTAWY = Decimal::fromText(parts.value(5).trimmed()).rounded(2);
    entry.KWOTA_KOREKTY_PODATKU = Decimal::fromText(parts.value(6).trimmed()).rounded(2);
    return entry;
}

// Gives 1 when box 7 holds exactly 2, and 0 for any other amount.
int correctionFlag(const ReturnInHand &hand) { return hand.amount(QStringLiteral("7")) == Decimal(2) ? 1 : 0; }

SaveResult refused(SaveOutcome outcome, QString message) { return {outcome, std::move(message)}; }

} // namespace

// Decides both what buildRows writes and what loadReturn accepts. For a layout with annexes,
// saveReturn first deletes all annex rows of the return, so rows of an annex not listed here do
// not survive the next save.
QStringList StorageLayout::annexNames() const
{
    switch (annexes) {
    case AnnexSet::None:
        return {};
    case AnnexSet::ZtZzZu:
        return {kAnnexZT, kAnnexZZ, kAnnexZU};
    case AnnexSet::ZtZzZuZd:
        return {kAnnexZT, kAnnexZZ, kAnnexZU, kAnnexZD};
    }
    return {};
}

// Built once and kept until the program ends, so the pointers given out by layoutOfTemplate and
// layoutNamed stay valid.
const QList<StorageLayout> &storageLayouts()
{
    static const QList<StorageLayout> layouts = buildLayouts();
    return layouts;
}

// Takes the first layout that serves the template, and gives null when there is none;
// saveByItsTemplate turns that into a refusal.
const StorageLayout *layoutOfTemplate(int templateId)
{
    for (const StorageLayout &layout : storageLayouts())
        if (layout.serves(templateId))
            return &layout;
    return nullptr;
}

const StorageLayout *layoutNamed(const QString &saverOrLoader)
{
    for (const StorageLayout &layout : storageLayouts())
        if (layout.saver == saverOrLoader || layout.loader == saverOrLoader)
            return &layout;
    return nullptr;
}

// Inserts a new return or rewrites a stored one. The period and kind are written only for a new
// return; an update leaves those header columns as they are. On any refusal or database error the
// caller's return is unchanged.
SaveResult saveReturn(Database &db, ReturnInHand &hand, const StorageLayout &layout, int period, const QString &kind,
                      const SaveContext &context)
{
    const QString kindText = trimmedRight(kind);
    if (!layout.serves(hand.GLO_ID_DEKLARACJE_WZORZEC))
        return refused(SaveOutcome::Refused, savedElsewhere(hand.kind.isEmpty() ? kindText : hand.kind, hand.GLO_ID_DEKLARACJE_WZORZEC,
                                                            layout.templates, {kindText}));
    // An id of 0 marks a return not stored yet. Kind and firm are checked only in that case,
    // because only the insert uses them.
    const bool isNew = hand.GLO_ID_DEKLARACJE_NAG == 0;
    if (isNew && kindText != kKindVat7 && kindText != kKindVat7K && kindText != kKindVat7D)
        return refused(SaveOutcome::Refused, QStringLiteral("Nieznany rodzaj deklaracji: \"%1\".").arg(kindText));
    if (isNew && context.firm == 0)
        return refused(SaveOutcome::Refused, QStringLiteral("Nie wybrano firmy."));

    // All changes go to a copy, which replaces the caller's return after the commit.
    ReturnInHand saved = hand;
    if (layout.annexes == AnnexSet::ZtZzZuZd) {
        // Fields 8 and 9 of VAT-ZD repeat boxes 8 and 9 of the return. They are overwritten at
        // each save, before the rows are built, so a different value put there does not last.
        saved.setAnnex(kAnnexZD, 8, saved.text(QStringLiteral("8")));
        saved.setAnnex(kAnnexZD, 9, saved.text(QStringLiteral("9")));
    }
    Rows rows;
    if (const auto message = buildRows(saved, layout, rows))
        return refused(SaveOutcome::Refused, *message);

    const int date = layout.dates == DateRule::WorkingDate ? context.workingDate : context.today;
    try {
        Transaction transaction(db);
        qint64 id = hand.GLO_ID_DEKLARACJE_NAG;
        if (isNew) {
            // The query numbers returns within one firm, period and kind. With 1, 2 and 4 stored
            // the next LP is 5; with none stored COALESCE turns the missing maximum into 0 and the
            // first gets 1. The three parameters follow the order of the question marks.
            NewHeader header{saved.GLO_ID_DEKLARACJE_WZORZEC, period, kindText,
                             layout.correction == CorrectionRule::Never ? 0 : correctionFlag(saved), date,
                             QStringLiteral("SELECT COALESCE(MAX(LP), 0) + 1 FROM DEKLARACJE_NAG "
                                            "WHERE ID_FIRMY = ? AND DATA_OKRESU = ? AND INFO_2 = ?"),
                             {context.firm, period, kindText}};
            id = insertHeader(db, header, context);
            if (layout.logged)
                logDeclaration(id, "D", QStringLiteral("Dodanie deklaracji, id:"));
        } else {
            // A refusal leaves here, before the header is updated and the old rows are deleted.
            if (auto refusal = takeStoredHeader(db, id))
                return *refusal;
            // The column list and the values grow in step, and the id comes last for the WHERE
            // clause. With both options taken there are five question marks and five values: date,
            // user, template, flag, id.
            QString set = QStringLiteral("DATA_SYSTEMOWA_P = ?, ID_UZYT_P = ?");
            QVariantList values{date, context.user};
            if (layout.templateRewritten) {
                set += QStringLiteral(", ID_DEKLARACJE_WZORZEC = ?");
                values << saved.GLO_ID_DEKLARACJE_WZORZEC;
            }
            // Only Always refreshes the flag of a stored return; WhenNew sets it at the insert and
            // then leaves it, and Never inserts 0.
            if (layout.correction == CorrectionRule::Always) {
                set += QStringLiteral(", STATUS_2 = ?");
                values << correctionFlag(saved);
            }
            values << id;
            db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET %1 WHERE ID_DEKLARACJE_NAG = ?").arg(set), values);
            // Boxes are replaced as a whole: the old rows go and the new ones are inserted below.
            // Both steps share the transaction, so a failure between them does not leave the
            // return without its rows.
            db.exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ?"), {id});
            // A layout without annexes leaves the annex table alone.
            if (layout.annexes != AnnexSet::None)
                db.exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALACZNIK WHERE ID_DEKLARACJE_NAG = ?"), {id});
            if (layout.logged)
                logDeclaration(id, "P", QStringLiteral("Aktualizacja deklaracji, id:"));
        }
        for (const auto &[field, value] : rows.form)
            insertFormRow(db, id, field, value);
        // COALESCE stores a value bound as NULL as empty text.
        for (const AnnexRow &row : rows.annexes)
            db.exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) "
                                   "VALUES (?, ?, ?, COALESCE(?, ''))"),
                    {id, row.annex, row.field, row.value});
        transaction.commit();
        // The id reaches the caller only through this copy, so after a failed insert the return
        // still has id 0 and the next attempt inserts again.
        saved.GLO_ID_DEKLARACJE_NAG = id;
    } catch (const SqlError &e) {
        return refused(SaveOutcome::Failed, QStringLiteral("Błąd zapisu do bazy. ") + e.text());
    }
    hand = saved;
    // Comes after the assignment, so that it marks the content that has just been written.
    hand.markStored();
    return {SaveOutcome::Saved, QString()};
}

// The id of the return to read must already be in hand, which also receives the result. A database
// error, an unknown id or a template of another layout gives a message and leaves hand as it was.
LoadResult loadReturn(Database &db, ReturnInHand &hand, const StorageLayout &layout)
{
    const qint64 id = hand.GLO_ID_DEKLARACJE_NAG;
    const QString readError = QStringLiteral("Błąd odczytu deklaracji. ");
    const QueryAnswer header =
        query(db, QStringLiteral("SELECT ID_DEKLARACJE_WZORZEC FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id});
    if (header.failed())
        return {false, readError + header.error()};
    if (!header.hasRow())
        return {false, QStringLiteral("Deklaracja nr %1 nie istnieje.").arg(id)};
    // Another template's rows read with this list would lose what only that template stores at the next save.
    if (!layout.serves(int(header.integer(0))))
        return {false, QStringLiteral("Deklaracja nr %1 jest zapisana według wzorca %2; procedura %3 jej nie wczytuje.")
                           .arg(id)
                           .arg(header.integer(0))
                           .arg(layout.loader)};

    const QueryAnswer form = query(db,
                                   QStringLiteral("SELECT NR_POLA, WARTOSC_POLA FROM DEKLARACJE_POZ "
                                                  "WHERE ID_DEKLARACJE_NAG = ? AND NR_ZALACZNIKA = 0"),
                                   {id});
    if (form.failed())
        return {false, readError + form.error()};
    // Filled apart from hand, so an error while reading the annexes does not leave a half-loaded
    // return.
    ReturnInHand loaded = hand.emptied();
    for (qsizetype row = 0; row < form.size(); ++row) {
        // A stored "20A" is found as "20a"; a box the layout does not list is skipped.
        const QString field = form.text(0, row).trimmed().toLower();
        if (layout.fields.contains(field))
            loaded.setText(field, form.text(1, row));
    }

    const QStringList annexes = layout.annexNames();
    // NR_POLA is sorted as text, so the query orders by length first: plain text order would put
    // 10 before 9, while this gives 9, 10, 10001.
    if (!annexes.isEmpty()) {
        // VAT-ZD rows come back in the order they were saved: their numbers grow with the position.
        const QueryAnswer rows = query(db,
                                       QStringLiteral("SELECT TYP, NR_POLA, WARTOSC_POLA FROM DEKLARACJE_ZALACZNIK "
                                                      "WHERE ID_DEKLARACJE_NAG = ? ORDER BY TYP, LENGTH(NR_POLA), NR_POLA"),
                                       {id});
        if (rows.failed())
            return {false, readError + rows.error()};
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QString annex = rows.text(0, row).trimmed();
            if (!annexes.contains(annex))
                continue;
            // A row whose number does not read as an integer is skipped without a message.
            bool isNumber = false;
            const int field = rows.text(1, row).trimmed().toInt(&isNumber);
            if (!isNumber)
                continue;
            // Numbers from 10001 up are entries; 10000 and below are ordinary fields of the annex.
            if (annex == kAnnexZD && field > kVatZdRowBase) {
                VatZdEntry entry = parseVatZdRow(rows.text(2, row));
                // Positions are counted anew, so rows 10001 and 10003 become LP 1 and 2 and the
                // next save closes the gap.
                entry.LP = int(loaded.GVZDQ.size()) + 1;
                loaded.GVZDQ.append(entry);
            } else {
                loaded.setAnnex(annex, field, rows.text(2, row));
            }
        }
    }
    hand = loaded;
    hand.markStored();
    return {true, QString()};
}

namespace {


// Warns, saves and reports, in that order. The name must belong to a layout, since the lookup
// result is used directly.
SaveResult runSaver(const QString &name, ReturnInHand &hand, int period, const QString &kind)
{
    const StorageLayout &layout = *layoutNamed(name);
    // The warning only informs; the save goes on after it.
    if (const QString warning = refundRequestWarning(hand, kind); !warning.isEmpty())
        ormit::MSG_OST(warning);
    const SaveResult result =
        saveOnCurrentDatabase([&](Database &db) { return saveReturn(db, hand, layout, period, kind, SaveContext::signedIn()); });
    // The check of the stored return needs a database, so without one only the outcome is shown.
    if (Database *db = Database::current())
        showVat7SaveResult(*db, result, layout, hand);
    else
        showSaveResult(result, layout.errorCaption);
    return result;
}

SaveResult runSaver(const QString &name, int period, const QString &kind) { return runSaver(name, returnInHand(), period, kind); }

// Loads into the shared return in hand, and shows a message only when that fails.
LoadResult runLoader(const QString &name)
{
    const LoadResult result =
        loadFromCurrentDatabase([&](Database &db) { return loadReturn(db, returnInHand(), *layoutNamed(name)); });
    if (!result.loaded)
        ormit::MSG_OST(result.message);
    return result;
}

} // namespace

// Reports the outcome and, for a saved return, asks a database procedure for objections to its
// boxes. The first column of each answer row becomes one part of the message. This runs after the
// commit, so an objection does not undo the save.
void showVat7SaveResult(Database &db, const SaveResult &result, const StorageLayout &layout, const ReturnInHand &hand)
{
    showSaveResult(result, layout.errorCaption);
    if (!result.saved())
        return;
    QStringList refusals;
    try {
        for (const QVariantList &row : db.call(QStringLiteral("pr_xml_sprawdz_pola_zalezne"), {hand.GLO_ID_DEKLARACJE_NAG}).rows)
            refusals << row.value(0).toString();
    } catch (const SqlError &) {
        // The return is stored; the e-declaration's export says the same when it is made.
        return;
    }
    if (!refusals.isEmpty())
        ormit::MSG_OST(QStringLiteral("Deklarację zapisano, ale w tej postaci nie można jej złożyć elektronicznie:|")
                       + refusals.join(QLatin1Char('|')));
}

// Gives a text only when every condition holds: template 15 to 17, kind VAT-7 or VAT-7K, at least
// one request attached, box 58 above zero and boxes 60 to 64 zero. With 500 in box 58 and the rest
// empty, an attached VAT-ZZ brings the warning; 100 in box 62 silences it. The boxes come through
// a function, so the rule does not depend on where they are kept.
QString refundRequestWarning(int templateId, const QString &kind, bool zz, bool zt, const std::function<QString(int)> &box)
{
    // Templates 15 to 17 share the numbers of the settlement boxes.
    const bool numbered = templateId >= 15 && templateId <= 17
                          && (kind.trimmed() == QLatin1String("VAT-7") || kind.trimmed() == QLatin1String("VAT-7K"));
    if (!numbered || !(zz || zt))
        return {};
    const auto amount = [&box](int n) { return platform::text::Decimal::fromText(box(n).trimmed()); };
    if (amount(58).sign() <= 0)
        return {};
    for (int n = 60; n <= 64; ++n)
        if (!amount(n).isZero())
            return {};
    const QString requests = zz && zt ? QStringLiteral("wnioski VAT-ZZ i VAT-ZT") : zz ? QStringLiteral("wniosek VAT-ZZ")
                                                                                      : QStringLiteral("wniosek VAT-ZT");
    return QStringLiteral("Do deklaracji dołączono %1, a deklaracja wykazuje podatek do wpłaty (poz. 58) i nie wykazuje zwrotu "
                          "(poz. 60-64 są puste). Wniosek o zwrot nie ma podstawy w tej deklaracji.")
        .arg(requests);
}

// Boxes 71 and 72 mark an attached VAT-ZZ and VAT-ZT, and only "1" counts, spaces aside. The kind
// is the one the caller passes, not the one in hand.
QString refundRequestWarning(const ReturnInHand &hand, const QString &kind)
{
    const auto box = [&hand](int n) { return hand.text(QString::number(n)); };
    return refundRequestWarning(hand.GLO_ID_DEKLARACJE_WZORZEC, kind, box(71).trimmed() == QLatin1String("1"),
                                box(72).trimmed() == QLatin1String("1"), box);
}

// These six work on the shared return in hand. Calling one whose layout does not serve the
// return's template ends in a refusal from saveReturn.
SaveResult ZAPISZ_VAT7(int period, const QString &kind) { return runSaver(QStringLiteral("ZAPISZ_VAT7"), period, kind); }
SaveResult ZAPISZ_VAT7_12(int period, const QString &kind) { return runSaver(QStringLiteral("ZAPISZ_VAT7_12"), period, kind); }
SaveResult ZAPISZ_VAT7_13(int period, const QString &kind) { return runSaver(QStringLiteral("ZAPISZ_VAT7_13"), period, kind); }
SaveResult ZAPISZ_VAT7_14(int period, const QString &kind) { return runSaver(QStringLiteral("ZAPISZ_VAT7_14"), period, kind); }
SaveResult ZAPISZ_VAT7_15(int period, const QString &kind) { return runSaver(QStringLiteral("ZAPISZ_VAT7_15"), period, kind); }
SaveResult ZAPISZ_VAT7_17(int period, const QString &kind) { return runSaver(QStringLiteral("ZAPISZ_VAT7_17"), period, kind); }
// Saves the return it is given, not the shared one, with that return's own period and kind, and
// picks the layout by its template.
SaveResult saveByItsTemplate(ReturnInHand &hand)
{
    const StorageLayout *layout = layoutOfTemplate(hand.GLO_ID_DEKLARACJE_WZORZEC);
    if (!layout) {
        const SaveResult refusal{SaveOutcome::Refused, QStringLiteral("Brak zapisu deklaracji tego wzorca.")};
        showSaveResult(refusal);
        return refusal;
    }
    return runSaver(layout->saver, hand, hand.period, hand.kind);
}
// The id has to be set in the shared return in hand before any of these is called.
LoadResult WCZYTAJ_VAT7() { return runLoader(QStringLiteral("WCZYTAJ_VAT7")); }
LoadResult WCZYTAJ_VAT7_12() { return runLoader(QStringLiteral("WCZYTAJ_VAT7_12")); }
LoadResult WCZYTAJ_VAT7_13() { return runLoader(QStringLiteral("WCZYTAJ_VAT7_13")); }
LoadResult WCZYTAJ_VAT7_14() { return runLoader(QStringLiteral("WCZYTAJ_VAT7_14")); }
LoadResult WCZYTAJ_VAT7_15() { return runLoader(QStringLiteral("WCZYTAJ_VAT7_15")); }
LoadResult WCZYTAJ_VAT7_17() { return runLoader(QStringLiteral("WCZYTAJ_VAT7_17")); }

namespace {

// A saver takes the period's day number and the kind, and answers with its
// message when it did not save.
ExportRegistrar saverExport(const QString &name, SaveResult (*saver)(int, const QString &))
{
    // The message is empty after a successful save, so an empty answer means success. Missing
    // arguments become period 0 and an empty kind, which a new return is refused for.
    return ExportRegistrar(name, {QStringLiteral("Okres"), QStringLiteral("Rodzaj")}, [saver](const QStringList &arguments) {
        return platform::runtime::UserMessage{saver(arguments.value(0).toInt(), arguments.value(1)).message};
    });
}

ExportRegistrar loaderExport(const QString &name, LoadResult (*loader)())
{
    // The result can be dropped because runLoader has already shown any failure.
    return ExportRegistrar(name, [loader] { loader(); });
}

// Registration happens while these constants are initialized. A further layout needs its row in
// buildLayouts, its own pair of procedures and a line for each of them here.
const ExportRegistrar zapiszVat7 = saverExport(QStringLiteral("ZAPISZ_VAT7"), ZAPISZ_VAT7);
const ExportRegistrar zapiszVat7_12 = saverExport(QStringLiteral("ZAPISZ_VAT7_12"), ZAPISZ_VAT7_12);
const ExportRegistrar zapiszVat7_13 = saverExport(QStringLiteral("ZAPISZ_VAT7_13"), ZAPISZ_VAT7_13);
const ExportRegistrar zapiszVat7_14 = saverExport(QStringLiteral("ZAPISZ_VAT7_14"), ZAPISZ_VAT7_14);
const ExportRegistrar zapiszVat7_15 = saverExport(QStringLiteral("ZAPISZ_VAT7_15"), ZAPISZ_VAT7_15);
const ExportRegistrar zapiszVat7_17 = saverExport(QStringLiteral("ZAPISZ_VAT7_17"), ZAPISZ_VAT7_17);
const ExportRegistrar wczytajVat7 = loaderExport(QStringLiteral("WCZYTAJ_VAT7"), WCZYTAJ_VAT7);
const ExportRegistrar wczytajVat7_12 = loaderExport(QStringLiteral("WCZYTAJ_VAT7_12"), WCZYTAJ_VAT7_12);
const ExportRegistrar wczytajVat7_13 = loaderExport(QStringLiteral("WCZYTAJ_VAT7_13"), WCZYTAJ_VAT7_13);
const ExportRegistrar wczytajVat7_14 = loaderExport(QStringLiteral("WCZYTAJ_VAT7_14"), WCZYTAJ_VAT7_14);
const ExportRegistrar wczytajVat7_15 = loaderExport(QStringLiteral("WCZYTAJ_VAT7_15"), WCZYTAJ_VAT7_15);
const ExportRegistrar wczytajVat7_17 = loaderExport(QStringLiteral("WCZYTAJ_VAT7_17"), WCZYTAJ_VAT7_17);

} // namespace

} // namespace kesta4::vat7
