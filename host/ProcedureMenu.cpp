/*
 * Holds the table of menu entries and turns an entry, or a bare procedure name, into a call of an
 * exported procedure. An entry with arguments goes through menuArguments, which replaces its "%"
 * words by what the user picks; an entry without them goes through openProcedure, which asks for
 * the parameters the procedure declares, if it has any. Both routes set GLOBALREQUEST to 0 just
 * before the call and pass the result on only where the procedure marks it as meant for the user.
 * The parameter form and the row picker can be replaced, and the replacement stays in force for
 * later calls.
 */
#include "ProcedureMenu.h"

#include "kesta4/common/Exports.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/Placeholders.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/DemoExchangeFile.h"
#include "lusor1/import/ImportHub.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace host {

namespace {

using Entries = QList<MenuEntry>;

// Templates of the VAT-7 family by the official form version they print.
const QList<QPair<int, int>> kVat7Versions{{1, 6}, {11, 7}, {12, 8}, {13, 9}, {14, 10}, {15, 11}, {16, 12}, {17, 13}};
// There is no template 1 here, so perTemplate needs no special name for it. The pair {14, 1} gives
// PRN_VAT7D_14 with the title "Wydruk VAT-7D(1)".
const QList<QPair<int, int>> kVat7dVersions{{14, 1}, {15, 2}, {16, 3}, {17, 4}};

// One entry per template: the procedure pattern ("VAT_7_%1", template 1 has
// no number) and the title pattern ("Deklaracja VAT-7(%1)", the form version).
Entries perTemplate(const QList<QPair<int, int>> &versions, const QString &procedure, const QString &title,
                    int lastTemplate = 99, const QString &procedureOfTemplate1 = {}, int firstTemplate = 1)
{
    // The procedure name takes the template number and the title takes the form version: {12, 8}
    // with "VAT_7_%1" and "Deklaracja VAT-7(%1)" gives VAT_7_12, titled "Deklaracja VAT-7(8)". The
    // order of the pairs becomes the order in the menu.
    Entries entries;
    for (const auto &[templateId, version] : versions) {
        // Both limits are inclusive. A last template of 17 keeps {17, 13}; a last template of 16,
        // as for the "NADRUK" procedures, drops it.
        if (templateId > lastTemplate || templateId < firstTemplate)
            continue;
        // Template 1 takes the name the caller gives, such as VAT_7. If the caller gives none, the
        // name is empty and the template gets no entry.
        const QString name = templateId == 1 ? procedureOfTemplate1 : procedure.arg(templateId);
        if (!name.isEmpty())
            entries.append({name, title.arg(version)});
    }
    return entries;
}

// The same arguments for every entry (a procedure that takes fewer gets the first ones).
Entries withArguments(Entries entries, const QStringList &arguments)
{
    // The list came in by value, so the caller's entries stay as they were. Arguments an entry
    // already had are replaced, not extended.
    for (MenuEntry &entry : entries)
        entry.arguments = arguments;
    return entries;
}

QList<MenuGroup> buildGroups()
{
    // These entries get no arguments, so choosing one goes through openProcedure and its parameter
    // form.
    Entries placeholders;
    for (const lusor1::Placeholder &p : lusor1::placeholders())
        placeholders.append({QString::fromLatin1(p.exportName), QString::fromLatin1(p.registeredName)});

    // Arguments that menuArguments knows as "%" words are replaced; others, such as "VAT-7" or
    // "0", are passed as written. "%nazwa", "%data", "%kontekst" and "%zrodlo" are filled by the
    // transaction pick, so an entry that uses one must also list "%transakcja"; likewise
    // "%schemat" and "%tytul" need "%procedura". A procedure may appear twice with different
    // arguments, as EXPIMP_TXT does. Lookups by name take the first such entry, so the order of
    // groups and entries matters beyond the look of the menu.
    return {
        {"lusor1", "Import i księgowanie",
         {{"LADUJ_PLIK_TXT", "Import transakcji"},
          {"IMPORT_DOK", "Import dokumentów", {"0"}},
          {"IMPORT_TEKST", "Import pliku wymiany", {"%plik"}},
          {"BRW_IMPNAGDOK", "Dekretacja dokumentów z bufora importu", {"%bufor"}},
          {"SZYBKI_IMPORT", "Dekretacja dokumentów – generacja dekretów"},
          {"WYKONAJ_IMPORT", "Przeniesienie transakcji do księgi", {"%transakcja", "%data", "%nazwa", "%kontekst"}},
          {"ZRODLADANYCH_BRW", "Źródła danych", {"0"}},
          {"ZRODLADANYCH_UPD", "Definicja źródła danych"},
          {"FILTROKRESOW_IMP", "Zakres dat wystawienia dokumentów w buforze importu", {"0", "0"}},
          {"LOGIMPORTU", "Informacje z procesu importu"}}},
        {"lusor1", "Importy z innych programów",
         {{"IMPORT_LUSOR_DOS", "Import z programu w wersji DOS", {"%katalog"}},
          {"IMPORT_VASPIA", "Import środków trwałych", {"%plik"}},
          {"IMPORT_KONTRAHENTA", "Uzgodnienie kontrahentów", {"%transakcja"}},
          {"POKAZ_ILOSC", "Raport uzgodnienia kontrahentów", {"%transakcja"}},
          {"KONTRAHENT", "Kontrahenci transakcji", {"%transakcja", "%kontekst"}},
          {"PRACOWNICY_TRANSAKCJA", "Pracownicy transakcji", {"%transakcja"}},
          {"MAJATEK_TRANSAKCJA", "Majątek transakcji", {"%transakcja"}},
          {"TRANSAKCJA_INFO", "Historia transakcji"},
          {"UP_TRANSAKCJA_INFO", "Pozycja historii transakcji"},
          {"EXPIMP_TXT", "Eksport do plików tekstowych", {"eksport"}},
          {"EXPIMP_TXT", "Import z plików tekstowych", {"import"}},
          {"DEFINICJE_KSIEG_PELT", "Konfiguracja importu z programu ZQ-PELT"},
          {"SCHEMAT_VAT", "Schemat VAT (Import dokumentów z ZQ-NOX dla DOS)", {"%transakcja", "%kontekst", "%nazwa"}},
          {"WYNIK_IMPORTU_TXT", "Informacje o zaimportowanych rekordach", {"import_txt_kontrah"}},
          {"LOGIMPORTUTXT", "Informacje/błędy w procesie importu", {"import_txt_kontrah"}}}},
        {"lusor1", "Schematy księgowań",
         {{"BRW_SCHEMATYKSIEGOWANIA", "Schematy księgowania"},
          {"WYKONANEAKTUALIZACJE", "Ostatnia aktualizacja struktur importowych", {"0"}},
          {"METALUSOR", "Metadefinicje"},
          {"METAZMIENNE", "Definicje zmiennych"},
          {"AUTORZYTEKSTOW", "Autorzy tekstów schematów", {"0"}},
          {"NazwaGrupy_Upd", "Nazwa grupy warunków"},
          {"DEFZMIENNEJ_UPDATE", "Definicja zmiennej"},
          {"DEFWARUNKU_UPDATE", "Definicja warunku"},
          {"QJDMETABAZA_UPDATE", "Metabaza - wartość"},
          {"EDYTORPROCEDUR", "Edycja procedury dekretującej", {"%procedura", "%schemat", "%tytul"}},
          {"PODGLADSQLOLD", "Podglad procedury", {"%procedura", "%schemat"}},
          {"QJDTypDokumentu_Upd", "Typ dokumentu"},
          {"LOGSPRSCHEMAT", "Diagnostyka poprawności schematu księgowania", {"LUSOR_SCHEMAT"}}}},
        {"lusor1", "Dokumenty źródłowe",
         {{"DOKUMENTHANDLOWY_BRW", "Dokumenty handlowe"},
          {"DOKUMENTMAGAZYNOWY_BRW", "Dokumenty magazynowe"},
          {"DOKUMENTFINANSOWY_BRW", "Dokumenty finansowe"},
          {"RAPKASBANK_BRW", "Raporty kasowe i wyciągi bankowe"},
          {"MAGAZYN_BRW", "Magazyny"},
          {"FILTRDOKHANDL", "Filtr dokumentów handlowych", {"0"}},
          {"FILTRDOKMAG", "Filtr dokumentów magazynowych", {"0"}},
          {"FILTRDOKFIN", "Filtr dokumentów finansowych", {"0"}},
          {"PYTAJOZAKRESDAT", "Zakres dat wyświetlanych dokumentów", {"0"}},
          {"FILTROKRESOW_BRW", "Zakres dat wystawienia dokumentów", {"0", "0"}}}},
        {"lusor1", "Eksporty i diagnostyka",
         {{"EXPORT_SLOWNIKOW", "Eksport definicji", {"eksport"}},
          {"EXPORT_SLOWNIKOW", "Import definicji", {"import"}},
          {"EKSPORTYDOPLIKU", "Eksporty danych do pliku"},
          {"EKSPORTDOZIRMDOS", "Eksport do Zirm", {"%transakcja", "%zrodlo"}},
          {"DIAGNOSTYKA", "Diagnostyka", {"%transakcja", "%nazwa"}},
          {"LOGDIAGNOSTYKI", "Diagnostyka poprawności dokumentów", {"LUSOR"}},
          {"WALEKSPORTXMLSPRBUDZET", "Eksport XML sprawozdania budżetowego - walidacja"},
          {"EKSPORT_DOK_TEKST", "Zapis transakcji do pliku wymiany dla ZQ-NOX", {"%plik_zapisu", "%transakcja"}},
          {"EXPORT_DOKUMENTOW", "Eksport dokumentów do ZQ-NOX"},
          {"PRN_DIAGNOSTYKA", "Raport z diagnostyki poprawności dokumentów"}}},
        {"lusor1", "Ustawienia",
         {{"PARAMGLOFIRMY", "Ustawienia konfiguracyjne firmy"}}},
        {"lusor1", kPlaceholderMenuTitle, placeholders},
        {"kesta4", "Deklaracje",
         {{"DEKLARACJE_BROWSER", "Rejestr deklaracji VAT-7", {"VAT-7", "0"}},
          {"DEKLARACJE_BROWSER", "Rejestr deklaracji VAT-UE", {"VAT-UE", "0"}},
          {"WYBIERZ_ADRES_DEKLAR", "Adresy siedziby firmy"},
          {"WYBIERZ_URZAD_DEKLAR", "Urzędy skarbowe firmy"},
          {"VAT_ZT", "VAT-ZT: wniosek o przyspieszenie terminu zwrotu podatku", {"%okres", "VAT-7"}},
          {"VAT_ZZ", "VAT-ZZ: wniosek o zwrot podatku VAT", {"%okres", "VAT-7"}},
          {"VAT_ZZ_16", "VAT-ZZ: wniosek o zwrot podatku VAT (wzory 16 i 17)", {"%okres", "VAT-7"}},
          {"ORD_ZU", "ORD-ZU: uzasadnienie przyczyn korekty deklaracji", {"%okres"}},
          {"VAT_ZD", "Zawiadomienie VAT-ZD", {"%okres"}},
          {"PRN_VAT_ZT", "Wydruk VAT-ZT"},
          {"PRN_VAT_ZZ", "Wydruk VAT-ZZ"},
          {"PRN_ORD_ZU", "Wydruk ORD-ZU"},
          {"PRN_VAT_ZD", "Wydruk załącznika VAT-ZD", {"1", "1"}}}},
        {"kesta4", "VAT-7",
         Entries{{"PARAM_VAT7", "Deklaracja VAT-7, VAT-7D, VAT-7K", {"VAT-7", "0"}},
                 {"DANE_POCZ_VAT_7", "Dane początkowe deklaracji VAT-7"},
                 {"OBLICZ_KWOTE_ZWROTU", "Wyliczanie sumy zapłat", {"%okres"}}}
             + withArguments(perTemplate(kVat7Versions, "VAT_7_%1", "Deklaracja VAT-7(%1)", 17, "VAT_7"), {"%okres", "VAT-7", "0"})},
        {"kesta4", "Wydruki VAT-7",
         Entries{{"PRN_PROBNY_DEKLARACJI", "Wydruk próbny deklaracji", {"VAT-7"}}, {"PRN_PROBNY_ZALACZNIKA", "Wydruk próbny załącznika"}}
             + withArguments(perTemplate(kVat7Versions, "PRN_VAT7_%1", "Wydruk VAT-7(%1)", 17, "PRN_VAT7"), {"VAT-7"})
             + withArguments(perTemplate(kVat7Versions, "PRN_VAT7_NADRUK_%1", "Nadruk VAT-7(%1)", 16, "PRN_VAT7_NADRUK"), {"VAT-7"})},
        {"kesta4", "VAT-7D",
         Entries{{"PARAM_VAT7", "Deklaracja VAT-7D", {"VAT-7D", "0"}}, {"DEKLARACJA_ZALICZKA", "Zaliczki na podatek", {"VAT-7D", "%okres"}}}
             + perTemplate(kVat7dVersions, "PRN_VAT7D_%1", "Wydruk VAT-7D(%1)")
             + perTemplate(kVat7dVersions, "PRN_VAT7D_NADRUK_%1", "Nadruk VAT-7D(%1)", 16)},
        {"kesta4", "VAT-UE i VAT-UEK",
         {{"VAT_UE", "VAT-UE(1)", {"%okres", "0"}},
          {"VAT_UE_A_B", "Załączniki VAT-UE(1)", {"A", "1"}},
          {"VAT_UEK", "VAT-UEK(1)", {"%okres", "0"}},
          {"VAT_UE_42", "VAT-UE(2)", {"%okres", "0"}},
          {"VAT_UE_ABC_42", "Załączniki VAT-UE(2)", {"A", "1"}},
          {"VAT_UEK_42", "VAT-UEK(2)", {"%okres", "0"}},
          {"PRN_VATUE_41", "Wydruk VAT-UE(1)"},
          {"PRN_VATUE_NADRUK_41", "Nadruk VAT-UE(1)"},
          {"PRN_VATUE_A_B_41", "Wydruk załączników VAT-UE(1)", {"A", "1"}},
          {"PRN_VATUE_A_B_NADRUK_41", "Nadruk załączników VAT-UE(1)", {"A", "1"}},
          {"PRN_VATUEK_41", "Wydruk VAT-UEK(1)", {"1", "1"}},
          {"PRN_VATUEK_NADRUK_41", "Nadruk VAT-UEK(1)", {"1", "1"}},
          {"PRN_VATUE_42", "Wydruk VAT-UE(2)"},
          {"PRN_VATUE_NADRUK_42", "Nadruk VAT-UE(2)"},
          {"PRN_VATUE_A_B_C_42", "Wydruk załączników VAT-UE(2)", {"A", "1"}},
          {"PRN_VATUE_A_B_C_NADRUK_42", "Nadruk załączników VAT-UE(2)", {"A", "1"}},
          {"PRN_VATUEK_42", "Wydruk VAT-UEK(2)", {"1", "1"}},
          {"PRN_VATUEK_NADRUK_42", "Nadruk VAT-UEK(2)", {"1", "1"}}}},
    };
}

// One small form with an entry per text the procedure takes, named as the
// procedure names it.
bool askArguments(const QString &procedure, const QStringList &parameters, QStringList *values)
{
    QDialog dialog(QApplication::activeWindow());
    // For a procedure that is not in the menu table, menuTitle gives back the name itself, so the
    // form still has a title.
    dialog.setWindowTitle(menuTitle(procedure));
    auto *about = new QLabel(QStringLiteral("Procedura %1 przyjmuje argumenty, których menu nie podaje.|Proszę je wpisać:")
                                 .arg(procedure)
                                 .replace(QLatin1Char('|'), QLatin1Char('\n')),
                             &dialog);
    auto *form = new QFormLayout;
    QList<QLineEdit *> entries;
    for (const QString &parameter : parameters) {
        entries << new QLineEdit(&dialog);
        form->addRow(parameter + QLatin1Char(':'), entries.last());
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(360);
    // On cancel the caller's list is left untouched, since the texts are added only after the form
    // is accepted.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The texts follow the order of the parameters, which is how the procedure receives them. A
    // field left blank goes in as an empty text, so the count still matches.
    for (const QLineEdit *entry : entries)
        values->append(entry->text());
    return true;
}

// Returns a reference to one shared object, so that setArgumentPrompt can assign through it and
// openProcedure sees the change. As a local static it is created on first use, with askArguments
// as the default.
ArgumentPrompt &prompt()
{
    static ArgumentPrompt p = askArguments;
    return p;
}

// A list to pick one row from; Enter or a double click takes the row.
int pickRow(const QString &title, const QStringList &headers, const QList<QStringList> &rows, int proposed)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    auto *list = new QTreeWidget(&dialog);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    for (const QStringList &row : rows)
        list->addTopLevelItem(new QTreeWidgetItem(row));
    // The proposed row is set after the rows are added, because topLevelItem gives null for an
    // index that does not exist yet. A proposed index outside the rows leaves no row selected by
    // this call.
    list->setCurrentItem(list->topLevelItem(proposed));
    // The widths are fitted to the contents, so this has to follow the filling of the list.
    for (int column = 0; column < headers.size(); ++column)
        list->resizeColumnToContents(column);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Wybierz"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemActivated, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    // Accepting with no current row counts as a cancel. Callers take -1 as "nothing chosen" and
    // stop.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return -1;
    // The list is not sorted, so the position of the item is also the index in the caller's rows,
    // which callers use to look up data that is not displayed.
    return list->indexOfTopLevelItem(list->currentItem());
}

// The shared picker behind the transaction, schema and data source lists. It works like prompt():
// setMenuPicker replaces it in place, and pickRow is the default.
MenuPicker &picker()
{
    static MenuPicker p = pickRow;
    return p;
}

// The import transaction the user picks: its id, name, context and source.
bool pickTransaction(QHash<QString, QString> *values)
{
    const QList<lusor1::HubTransaction> transactions = lusor1::ImportHub(false).transactions();
    if (transactions.isEmpty()) {
        // A transaction goes once all of its documents are in the ledger: a
        // firm that has imported before may have none left.
        platform::ui::information(QStringLiteral("Firma nie ma transakcji importu w buforze.|Transakcja, której wszystkie dokumenty "
                                                 "przeniesiono do księgi, znika z bufora; nową dodaje się w oknie „Import dokumentów”."));
        return false;
    }
    // Row n shows transaction n. Keep both lists in the same order and length, as the index picked
    // from the rows is used on the transactions.
    QList<QStringList> rows;
    for (const lusor1::HubTransaction &t : transactions)
        rows << QStringList{t.stamp, t.name};
    // The newest transaction, listed last.
    const int index = picker()(QStringLiteral("Wybór transakcji"), {QStringLiteral("Data"), QStringLiteral("Nazwa transakcji")}, rows,
                               int(rows.size()) - 1);
    // The upper bound is checked as well, because the picker can be replaced and its answer need
    // not come from pickRow.
    if (index < 0 || index >= transactions.size())
        return false;
    const lusor1::HubTransaction &t = transactions[index];
    // One pick fills five words at once, so an entry that uses several of them asks the user a
    // single time. Ids are turned into text because procedures take their arguments as texts.
    values->insert(QStringLiteral("%transakcja"), QString::number(t.id));
    values->insert(QStringLiteral("%nazwa"), t.name);
    values->insert(QStringLiteral("%data"), t.stamp);
    values->insert(QStringLiteral("%kontekst"), QString::number(t.context));
    values->insert(QStringLiteral("%zrodlo"), QString::number(t.source));
    return true;
}

// The posting schema of the current year the user picks, among those whose
// procedure was generated.
bool pickSchema(QHash<QString, QString> *values)
{
    // Without a current database the pick fails quietly, and the menu choice ends as if the user
    // had cancelled.
    platform::sql::Database *db = platform::sql::Database::current();
    if (!db)
        return false;
    // The two lists run in parallel: rows holds the name and procedure for display, found also
    // keeps the schema's id in front of them.
    QList<QStringList> rows;
    QList<QStringList> found;
    try {
        // COALESCE turns a null procedure name into an empty one, so schemas with either are left
        // out. The id as second sort key keeps schemas of the same name in a fixed order.
        const auto schemas = db->select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_SCHEMATU, NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA "
                                                       "WHERE ID_LATA_OBROT = ? AND COALESCE(NAZWA_PROCEDURY_SQL, '') <> '' "
                                                       "ORDER BY NAZWA_SCHEMATU, ID_SCHEMATU"),
                                        {vessa::DANE_LATA_OBROTOWE});
        for (const auto &row : schemas.rows) {
            found << QStringList{row[0].toString(), row[1].toString().trimmed(), row[2].toString().trimmed()};
            rows << QStringList{found.last()[1], found.last()[2]};
        }
    } catch (const platform::sql::SqlError &e) {
        // The database's message is shown here, so callers get a plain false and need not tell an
        // error from a cancel.
        platform::ui::warning(e.text());
        return false;
    }
    if (found.isEmpty()) {
        platform::ui::information(QStringLiteral("Żaden schemat księgowania bieżącego roku nie ma jeszcze procedury dekretującej.|"
                                                 "Procedurę generuje się w oknie „Schematy księgowania”."));
        return false;
    }
    // The proposed row is the last one. As the rows are sorted by name, this is the last schema in
    // the alphabet and not the newest.
    const int index = picker()(QStringLiteral("Wybór schematu księgowania"),
                               {QStringLiteral("Schemat księgowania"), QStringLiteral("Procedura dekretująca")}, rows,
                               int(rows.size()) - 1);
    if (index < 0 || index >= found.size())
        return false;
    // The positions are those filled in above: 0 the id, 1 the name, 2 the procedure. The trimmed
    // procedure name is what the called procedure receives.
    values->insert(QStringLiteral("%schemat"), found[index][0]);
    values->insert(QStringLiteral("%tytul"), found[index][1]);
    values->insert(QStringLiteral("%procedura"), found[index][2]);
    return true;
}

// The data source whose buffered documents the user posts next: among those
// with documents waiting in the import buffer. It becomes the current source.
bool pickBufferSource()
{
    platform::sql::Database *db = platform::sql::Database::current();
    if (!db)
        return false;
    // ids[n] belongs to rows[n]; the id is not displayed, so the index is the only link between
    // the chosen row and its source.
    QList<qint64> ids;
    QList<QStringList> rows;
    try {
        // Counted as the buffer browser's "Wszystkie typy dokumentów" counts them.
        const auto sources = db->select(QStringLiteral("SELECT Z.ID_QJ_ZRDANYCH, Z.NAZWA, COUNT(*) FROM QJ_ZRDANYCH Z "
                                                       "JOIN IMP_TRANSAKCJA T ON T.ID_QJ_ZRDANYCH = Z.ID_QJ_ZRDANYCH AND T.ZAIMPORTOWANY = 0 "
                                                       "JOIN IMP_NAG_DOK A ON A.ID_TRANSAKCJI = T.ID_TRANSAKCJI AND A.TYP_DOKUMENTU <> '' "
                                                       "WHERE Z.ID_FIRMY = ? GROUP BY Z.ID_QJ_ZRDANYCH, Z.NAZWA ORDER BY Z.NAZWA, Z.ID_QJ_ZRDANYCH"),
                                        {vessa::DANE_ID_FIRMY});
        for (const auto &row : sources.rows) {
            ids << row[0].toLongLong();
            rows << QStringList{row[1].toString().trimmed(), row[2].toString()};
        }
    } catch (const platform::sql::SqlError &e) {
        platform::ui::warning(e.text());
        return false;
    }
    if (ids.isEmpty()) {
        platform::ui::information(QStringLiteral("W buforze importu nie ma dokumentów do zadekretowania.|"
                                                 "Dokumenty trafiają do bufora w oknie „Import dokumentów” (tryb podstawowy)."));
        return false;
    }
    const int index =
        picker()(QStringLiteral("Wybór źródła danych"), {QStringLiteral("Źródło danych"), QStringLiteral("Dokumenty w buforze")}, rows, 0);
    if (index < 0 || index >= ids.size())
        return false;
    // The choice is handed on through this global and not as an argument, so "%bufor" gets no
    // value in menuArguments. It is set after a valid pick, so a cancel keeps the former source;
    // nothing here restores it after the procedure has run.
    lusor1::GLO_ID_ZRODLA = int(ids[index]);
    return true;
}

} // namespace

bool worksOnAWindowsData(const QString &procedure)
{
    // The computations, savers and loaders of a return, the count of its forms and
    // the VAT-7D forms act on the return in hand; the schema's form on the schema
    // its list passes; CLOSESQL closes a query a window opened.
    static const QRegularExpression names(QStringLiteral("^((OBLICZ|ZAPISZ|WCZYTAJ)_VAT.*|VAT_7D_1[4-7]|USTAL_LICZBE_DEKLARACJI_VATUE|"
                                                         "UPD_SCHEMATKSIEGOWANIA|CLOSESQL)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at both ends and ignores case. VAT_7D_14 to VAT_7D_17 match and
    // VAT_7D_18 does not; OBLICZ_VAT matches with any ending, while OBLICZ_KWOTE_ZWROTU, which the
    // menu offers, does not.
    return names.match(procedure).hasMatch();
}

// The table is built on the first call and then kept for the life of the program, so references to
// its groups and entries stay valid. Placeholders are read at that moment as well; later changes
// to them would not appear.
const QList<MenuGroup> &menuGroups()
{
    static const QList<MenuGroup> groups = buildGroups();
    return groups;
}

QStringList allMenuProcedures()
{
    // A procedure with several entries is listed once for each of them, so EXPIMP_TXT comes twice.
    // A caller that needs distinct names must remove the repeats.
    QStringList names;
    for (const MenuGroup &group : menuGroups())
        for (const MenuEntry &entry : group.entries)
            names << entry.procedure;
    return names;
}

QString menuTitle(const QString &procedure)
{
    // The first entry in table order wins, whatever its arguments. DEKLARACJE_BROWSER therefore
    // gives "Rejestr deklaracji VAT-7", although a second entry opens the VAT-UE register.
    for (const MenuGroup &group : menuGroups())
        for (const MenuEntry &entry : group.entries)
            if (entry.procedure.compare(procedure, Qt::CaseInsensitive) == 0)
                return entry.title;
    return procedure;
}

// lusor1 is asked first, so a name exported by both libraries resolves to its procedure there. The
// result is null when neither library knows the name, and callers must check for that.
const platform::runtime::ExportedProcedure *findExport(const QString &name)
{
    if (const platform::runtime::ExportedProcedure *procedure = lusor1::exports().find(name))
        return procedure;
    return kesta4::exports().find(name);
}

// An empty function restores the built-in form, so prompt() is not left without something to call.
// The setter below does the same for the picker.
void setArgumentPrompt(ArgumentPrompt p) { prompt() = p ? std::move(p) : ArgumentPrompt(askArguments); }
void setMenuPicker(MenuPicker p) { picker() = p ? std::move(p) : MenuPicker(pickRow); }

namespace {

// The menu's file and folder dialogs open where the user last chose for the
// entry, and before that where the demonstration files are, not in the
// program's working folder.
const QString kChosenFolders = QStringLiteral("Katalogi_menu");

// The folder is stored under the procedure's name, not the entry's title, so entries that share a
// procedure also share the folder.
QString dialogStart(const MenuEntry &entry)
{
    return lusor1::dialogStartFolder(lusor1::windowServices().settings, kChosenFolders, entry.procedure);
}

// The flag tells whether the chosen path is itself a folder, as for "%katalog", or a file, as for
// "%plik" and "%plik_zapisu". It must match the dialog the path came from.
void rememberFolder(const MenuEntry &entry, const QString &chosen, bool isFolder)
{
    lusor1::rememberDialogFolder(lusor1::windowServices().settings, kChosenFolders, entry.procedure, chosen, isFolder);
}

} // namespace

// Asks for what the entry's "%" words need, one dialog after another, and returns false at the
// first one that is cancelled or cannot offer a choice. The values are appended at the very end,
// so a false return leaves the list as it was. The buffer source and the remembered folders do
// keep what was chosen before the cancel.
bool menuArguments(const MenuEntry &entry, QStringList *values)
{
    // The period comes from the session without asking, so "%okres" needs no dialog.
    QHash<QString, QString> picked{{QStringLiteral("%okres"), QString::number(vessa::DANE_DATA_OKRESU)}};
    // This compares whole arguments, not parts of them, so an entry with "%plik_zapisu" does not
    // also open the dialog for "%plik".
    const auto uses = [&entry](const char *name) { return entry.arguments.contains(QLatin1String(name)); };
    if (uses("%transakcja") && !pickTransaction(&picked))
        return false;
    if (uses("%procedura") && !pickSchema(&picked))
        return false;
    if (uses("%bufor") && !pickBufferSource())
        return false;
    if (uses("%katalog")) {
        const QString folder = platform::ui::directoryName(entry.title, dialogStart(entry));
        if (folder.isEmpty())
            return false;
        // The folder is remembered as soon as it is chosen, before the procedure runs, so a later
        // failure of the procedure does not lose it.
        rememberFolder(entry, folder, true);
        picked.insert(QStringLiteral("%katalog"), folder);
    }
    if (uses("%plik")) {
        const QString file = platform::ui::openFileName(entry.title, dialogStart(entry));
        if (file.isEmpty())
            return false;
        rememberFolder(entry, file, false);
        picked.insert(QStringLiteral("%plik"), file);
    }
    if (uses("%plik_zapisu")) {
        const QString file = platform::ui::saveFileName(entry.title, dialogStart(entry));
        if (file.isEmpty())
            return false;
        rememberFolder(entry, file, false);
        picked.insert(QStringLiteral("%plik_zapisu"), file);
    }
    // A word with a picked value is replaced and anything else stands for itself, in the entry's
    // order. If the period is 80000, {"%okres", "VAT-7", "0"} becomes "80000", "VAT-7", "0".
    for (const QString &argument : entry.arguments)
        values->append(picked.value(argument, argument));
    // Surplus arguments are cut from the end: with three arguments and two parameters the third
    // goes. Missing ones are not filled up. The count covers the whole list, so the caller must
    // pass it in empty. For a name no library exports nothing is cut.
    if (const platform::runtime::ExportedProcedure *procedure = findExport(entry.procedure))
        while (values->size() > procedure->parameters.size())
            values->removeLast();
    return true;
}

namespace {
// Runs the procedure; its result only where it is a text for the user.
QString toldTheUser(const platform::runtime::ExportedProcedure &procedure, const QStringList &arguments)
{
    // The procedure runs in either case; the flag decides only whether its answer is passed on. An
    // empty text therefore means "nothing to show", not that the call failed.
    const QString result = procedure.call(arguments);
    return procedure.tellsTheUser ? result : QString();
}
} // namespace

QString openByName(const QString &name, platform::ui::ErrorClass &errors)
{
    // An entry from the table brings its arguments along, so the name "expimp_txt" runs EXPIMP_TXT
    // with "eksport", its first entry. A name outside the table falls through to openProcedure and
    // the parameter form.
    for (const MenuGroup &group : menuGroups())
        for (const MenuEntry &entry : group.entries)
            if (entry.procedure.compare(name, Qt::CaseInsensitive) == 0)
                return openMenuEntry(entry, errors);
    return openProcedure(name, errors);
}

QString openMenuEntry(const MenuEntry &entry, platform::ui::ErrorClass &errors)
{
    const platform::runtime::ExportedProcedure *procedure = findExport(entry.procedure);
    // An unknown procedure is sent on as well, so that the error is reported in one place, in
    // openProcedure. Past this line the pointer is not null.
    if (!procedure || entry.arguments.isEmpty())
        return openProcedure(entry.procedure, errors);
    QStringList arguments;
    // A cancelled pick returns the same empty text as a procedure with nothing to tell, so the
    // main window shows no box for either.
    if (!menuArguments(entry, &arguments))
        return {};
    // Cleared after the dialogs and right before the call, so that the procedure does not start
    // with a request left over from earlier work.
    vessa::GLOBALREQUEST = 0;
    return toldTheUser(*procedure, arguments);
}

QString openProcedure(const QString &name, platform::ui::ErrorClass &errors)
{
    const platform::runtime::ExportedProcedure *procedure = findExport(name);
    if (!procedure) {
        // Besides the message, the key code is cleared and the response set to cancelled, so code
        // that looks at GLOBALRESPONSE afterwards sees that nothing was carried out.
        errors.throwMessage(platform::ui::ErrorClass::ProcedureNotDefined, name);
        platform::runtime::setKeyCode(0);
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
        return {};
    }
    QStringList arguments;
    // The form opens only for a procedure that declares parameters; others run at once with an
    // empty list. A cancel here returns before GLOBALREQUEST is touched and leaves GLOBALRESPONSE
    // as it was, unlike the unknown name above.
    if (!procedure->parameters.isEmpty() && !prompt()(procedure->name, procedure->parameters, &arguments))
        return {};
    vessa::GLOBALREQUEST = 0;
    return toldTheUser(*procedure, arguments);
}

} // namespace host
