#include "ProcedureMenu.h"

#include "kesta4/common/Exports.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/Placeholders.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

namespace {

using Entries = QList<MenuEntry>;

// Templates of the VAT-7 family by the official form version they print.
const QList<QPair<int, int>> kVat7Versions{{1, 6}, {11, 7}, {12, 8}, {13, 9}, {14, 10}, {15, 11}, {16, 12}, {17, 13}};
const QList<QPair<int, int>> kVat7dVersions{{14, 1}, {15, 2}, {16, 3}, {17, 4}};

// One entry per template: the procedure pattern ("VAT_7_%1", template 1 has
// no number) and the title pattern ("Deklaracja VAT-7(%1)", the form version).
Entries perTemplate(const QList<QPair<int, int>> &versions, const QString &procedure, const QString &title,
                    int lastTemplate = 99, const QString &procedureOfTemplate1 = {}, int firstTemplate = 1)
{
    Entries entries;
    for (const auto &[templateId, version] : versions) {
        if (templateId > lastTemplate || templateId < firstTemplate)
            continue;
        const QString name = templateId == 1 ? procedureOfTemplate1 : procedure.arg(templateId);
        if (!name.isEmpty())
            entries.append({name, title.arg(version)});
    }
    return entries;
}

// The savers and loaders of the VAT-7 family, one pair per stored layout.
Entries storageEntries()
{
    const struct {
        const char *suffix;
        const char *versions;
    } layouts[] = {{"", "VAT-7(6) i VAT-7(7)"}, {"_12", "VAT-7(8)"}, {"_13", "VAT-7(9)"},
                   {"_14", "VAT-7(10)"}, {"_15", "VAT-7(11) i VAT-7(12)"}, {"_17", "VAT-7(13)"}};
    Entries entries;
    for (const auto &layout : layouts)
        entries.append({QStringLiteral("ZAPISZ_VAT7") + QLatin1String(layout.suffix),
                        QStringLiteral("Zapis deklaracji ") + QString::fromUtf8(layout.versions)});
    for (const auto &layout : layouts)
        entries.append({QStringLiteral("WCZYTAJ_VAT7") + QLatin1String(layout.suffix),
                        QStringLiteral("Odczyt deklaracji ") + QString::fromUtf8(layout.versions)});
    return entries;
}

QList<MenuGroup> buildGroups()
{
    Entries placeholders;
    for (const lusor1::Placeholder &p : lusor1::placeholders())
        placeholders.append({QString::fromLatin1(p.exportName), QString::fromLatin1(p.registeredName)});

    return {
        {"lusor1", "Import i księgowanie",
         {{"LADUJ_PLIK_TXT", "Import transakcji"},
          {"IMPORT_DOK", "Import dokumentów"},
          {"IMPORT_TEKST", "Import pliku wymiany"},
          {"BRW_IMPNAGDOK", "Dekretacja dokumentów z bufora importu"},
          {"SZYBKI_IMPORT", "Dekretacja dokumentów – generacja dekretów"},
          {"WYKONAJ_IMPORT", "Przeniesienie transakcji do księgi"},
          {"ZRODLADANYCH_BRW", "Źródła danych"},
          {"ZRODLADANYCH_UPD", "Definicja źródła danych"},
          {"ImportDokumentow_Pre", "Dekretacja dokumentów – wybór schematu księgowania"},
          {"FILTROKRESOW_IMP", "Zakres dat wystawienia dokumentów w buforze importu"},
          {"LOGIMPORTU", "Informacje z procesu importu"}}},
        {"lusor1", "Importy z innych programów",
         {{"IMPORT_LUSOR_DOS", "Import z programu w wersji DOS"},
          {"IMPORT_VASPIA", "Import środków trwałych"},
          {"IMPORT_KONTRAHENTA", "Uzgodnienie kontrahentów"},
          {"POKAZ_ILOSC", "Raport uzgodnienia kontrahentów"},
          {"POKAZ_NIP", "Wybór kontrahenta"},
          {"KONTRAHENT", "Kontrahenci transakcji"},
          {"PRACOWNICY_TRANSAKCJA", "Pracownicy transakcji"},
          {"MAJATEK_TRANSAKCJA", "Majątek transakcji"},
          {"TRANSAKCJA_INFO", "Historia transakcji"},
          {"UP_TRANSAKCJA_INFO", "Pozycja historii transakcji"},
          {"EXPIMP_TXT", "Eksport/import definicji"},
          {"KONFIGURACJA_PELT", "Definicja schematów księgowania dokumentów z programu ZQ-PELT"},
          {"DEFINICJE_KSIEG_PELT", "Konfiguracja importu z programu ZQ-PELT"},
          {"SCHEMAT_VAT", "Schemat VAT (Import dokumentów z ZQ-NOX dla DOS)"},
          {"WYNIK_IMPORTU_TXT", "Informacje o zaimportowanych rekordach"},
          {"LOGIMPORTUTXT", "Informacje/błędy w procesie importu"}}},
        {"lusor1", "Schematy księgowań",
         {{"BRW_SCHEMATYKSIEGOWANIA", "Schematy księgowania"},
          {"UPD_SCHEMATKSIEGOWANIA", "Schemat księgowania"},
          {"GENERUJPROCEDURE", "Generowanie procedury dekretującej"},
          {"WYKONANEAKTUALIZACJE", "Ostatnia aktualizacja struktur importowych"},
          {"TYPYDOKUMENTOW_UPD", "Definicja typu dokumentu"},
          {"METALUSOR", "Metadefinicje"},
          {"METAZMIENNE", "Definicje zmiennych"},
          {"METADEFINICJA_UPD", "Metadefinicja"},
          {"FORMULASQL", "Formuła"},
          {"QJSDefinicjaDekretu_Upd", "Definicja dekretu"},
          {"NazwaGrupy_Upd", "Nazwa grupy warunków"},
          {"QJSDefinicjaInne_Upd", "Definicja ustawień parametru księgowania"},
          {"QJDTYPKWOTY_UPD", "Definicja typu kwoty"},
          {"QJDTYPOPISU_UPD", "Definicja typu opisu"},
          {"LISTAWARTOSCI", "Lista wartości"},
          {"WARTOSCI_UPD", "Wartość z listy wartości"},
          {"DEFZMIENNEJ_UPDATE", "Definicja zmiennej"},
          {"DEFWARUNKU_UPDATE", "Definicja warunku"},
          {"QJDMETABAZA", "Metabaza - lista wartości"},
          {"QJDMETABAZA_UPDATE", "Metabaza - wartość"},
          {"EDYTORPROCEDUR", "Edycja procedury dekretującej"},
          {"PODGLADSQLOLD", "Podglad procedury"},
          {"EDYTORFORMUL", "Edytor formuł"},
          {"EDYTORFORMULNOWY", "Edytor formuł z drzewem obiektów"},
          {"QJSSchematMPK_Update", "Lusor 2 - definicja schematu MPK"},
          {"QJSDefinicjaMPK_Update", "Lusor 2 - definicja pozycji MPK"},
          {"GETMPKKODDRZEWA", "Kod drzewa MPK"},
          {"OLD_QJSDEFINICJAMPK_UPD", "Warunki MPK (dawny formularz)"},
          {"QJDTypDokumentu_Upd", "Typ dokumentu"},
          {"LOGSPRSCHEMAT", "Diagnostyka poprawności schematu księgowania"}}},
        {"lusor1", "Dokumenty źródłowe",
         {{"DOKUMENTHANDLOWY_BRW", "Dokumenty handlowe"},
          {"DOKUMENTMAGAZYNOWY_BRW", "Dokumenty magazynowe"},
          {"DOKUMENTFINANSOWY_BRW", "Dokumenty finansowe"},
          {"RAPKASBANK_BRW", "Raporty kasowe i wyciągi bankowe"},
          {"MAGAZYN_BRW", "Magazyny"},
          {"FILTRDOKHANDL", "Filtr dokumentów handlowych"},
          {"FILTRDOKMAG", "Filtr dokumentów magazynowych"},
          {"FILTRDOKFIN", "Filtr dokumentów finansowych"},
          {"PYTAJOZAKRESDAT", "Zakres dat wyświetlanych dokumentów"},
          {"FILTROKRESOW_BRW", "Zakres dat wystawienia dokumentów"},
          {"VQ_ZAZNACZDOKSQL", "Zaznaczenie dokumentu źródłowego"},
          {"VQ_ODZNACZDOKSQL", "Odznaczenie dokumentu źródłowego"},
          {"DODAJKOMPONENTFILTRA", "Dołączenie warunku filtru"}}},
        {"lusor1", "Eksporty i diagnostyka",
         {{"EXPORT_SLOWNIKOW", "Eksport definicji"},
          {"EKSPORTYDOPLIKU", "Eksporty danych do pliku"},
          {"EKSPORTDOZIRMDOS", "Eksport do Zirm"},
          {"EXPORTXMLSPRBUDZET", "Paczka sprawozdań budżetowych w XML"},
          {"DIAGNOSTYKA", "Diagnostyka"},
          {"LOGDIAGNOSTYKI", "Diagnostyka poprawności dokumentów"},
          {"PRN_RAPORT_BLEDNE_DOK", "Raport błędnych dokumentów"},
          {"WALEKSPORTXMLSPRBUDZET", "Eksport XML sprawozdania budżetowego - walidacja"},
          {"EXPORT_LATA", "Eksport roku obrotowego do pliku definicji"},
          {"EXP_IMP_PLAN_KONT", "Eksport/import planu kont"},
          {"EXP_IMP_TYPY_DOK", "Eksport/import typów dokumentów"},
          {"EXP_IMP_PACZKA", "Eksport/import dzienników"},
          {"EXPORT_VAT", "Eksport stawek i grup VAT do pliku definicji"},
          {"EXP_IMP_AUTOMATY_VAT", "Eksport/import automatów VAT"},
          {"EXP_IMP_RAPORTY_UZYTKOWNIKA", "Eksport/import raportów użytkownika"},
          {"EKSPORT_DOK_TEKST", "Zapis transakcji do pliku wymiany dla ZQ-NOX"},
          {"EXPORT_DOKUMENTOW", "Eksport dokumentów do ZQ-NOX"},
          {"PRN_DIAGNOSTYKA", "Raport z diagnostyki poprawności dokumentów"},
          {"LOGEKSPORTUDOPLIKU", "Historia eksportów"},
          {"SPRBUDZETPARAMS", "Paczka sprawozdań"}}},
        {"lusor1", "Ustawienia",
         {{"PARAMGLOFIRMY", "Ustawienia konfiguracyjne firmy"}, {"POBIERZPARAMGLO", "Wartość parametru firmy"}}},
        {"lusor1", "Funkcje pomocnicze",
         {{"SQL2XMLWRITER", "Zapis dokumentu XML do pliku"},
          {"SQLXMLWRITERSTRING", "Dokument XML jako tekst"},
          {"EXECXML", "Zapytanie dokumentu XML"},
          {"ZAZNACZSQL", "Zaznaczenie elementu"},
          {"ODZNACZSQL", "Odznaczenie elementu"},
          {"ODZNACZALLSQL", "Odznaczenie wszystkich elementów"},
          {"DISPLAYZAZNACZONE", "Licznik zaznaczonych"},
          {"LICZBAREKORDOWBROWSERA", "Liczba dokumentów w buforze importu"},
          {"CLOSESQL", "Zamknięcie wyniku zapytania"},
          {"ZLACZWARUNEKWHERE", "Połączenie warunków"},
          {"PRZYGOTUJFILTR", "Przygotowanie filtru"},
          {"REPLACEINSTRINGNALIKE", "Zamiana INSTRING na LIKE"},
          {"REPLACEMINUSNADESC", "Zamiana „-” na porządek malejący"},
          {"SPLITSTRING", "Pole wiersza tekstu"},
          {"EXPORTQUEUETOFILE", "Zapis kolejki do pliku"},
          {"IMPORTFILETOQUEUE", "Odczyt pliku do kolejki"},
          {"MAZOVIATOWINDOWS", "Zamiana Mazovii na Windows-1250"},
          {"OPUSC_SKOBKI", "Tekst bez apostrofów"},
          {"OPUSC_SPACJE", "Tekst bez spacji"},
          {"DEFORMAT_DATY", "Data z tekstu"},
          {"FORMAT_DATY", "Data jako tekst"},
          {"DODAWANIECIAPKOW", "Podwojenie apostrofów"},
          {"ZMIEN_ZNAKI", "Zamiana znaków"},
          {"REPLACEPROCALL", "Zamiana tekstu od końca"},
          {"REPLACETEXT", "Zamiana tekstu"},
          {"CHARINSTRING", "Pozycja znaku w tekście"},
          {"CONTAINS", "Czy tekst zawiera"}}},
        {"lusor1", kPlaceholderMenuTitle, placeholders},
        {"kesta4", "Deklaracje",
         {{"DEKLARACJE_BROWSER", "Rejestr deklaracji"},
          {"UP_DEKLARACJA_INFO", "Informacje o deklaracji"},
          {"WYDRUK_DEKLARACJI", "Wydruk deklaracji"},
          {"WYBIERZ_ADRES_DEKLAR", "Adresy siedziby firmy"},
          {"WYBIERZ_URZAD_DEKLAR", "Urzędy skarbowe firmy"},
          {"DELETEEDECLARATIONDOCUMENT", "Usunięcie dokumentu e-deklaracji"},
          {"VAT_ZT", "VAT-ZT: wniosek o przyspieszenie terminu zwrotu podatku"},
          {"VAT_ZZ", "VAT-ZZ: wniosek o zwrot podatku VAT"},
          {"VAT_ZZ_16", "VAT-ZZ: wniosek o zwrot podatku VAT (wzory 16 i 17)"},
          {"ORD_ZU", "ORD-ZU: uzasadnienie przyczyn korekty deklaracji"},
          {"VAT_ZD", "Zawiadomienie VAT-ZD"},
          {"PRN_VAT_ZT", "Wydruk VAT-ZT"},
          {"PRN_VAT_ZZ", "Wydruk VAT-ZZ"},
          {"PRN_ORD_ZU", "Wydruk ORD-ZU"},
          {"PRN_VAT_ZD", "Wydruk załącznika VAT-ZD"}}},
        {"kesta4", "VAT-7",
         Entries{{"PARAM_VAT7", "Deklaracja VAT-7, VAT-7D, VAT-7K"},
                 {"DANE_POCZ_VAT_7", "Dane początkowe deklaracji VAT-7"},
                 {"OBLICZ_KWOTE_ZWROTU", "Wyliczanie sumy zapłat"}}
             + perTemplate(kVat7Versions, "VAT_7_%1", "Deklaracja VAT-7(%1)", 17, "VAT_7")},
        {"kesta4", "Obliczenie, zapis i odczyt VAT-7",
         Entries{{"OBLICZ_VAT7", "Obliczenie deklaracji VAT-7(6) i VAT-7(7)"}}
             + perTemplate(kVat7Versions, "OBLICZ_VAT7_%1", "Obliczenie deklaracji VAT-7(%1)", 17, QString(), 12)
             + perTemplate(kVat7Versions, "OBLICZ_VAT7K_%1", "Obliczenie deklaracji kwartalnej do wzoru VAT-7(%1)", 17, QString(), 11)
             + storageEntries()},
        {"kesta4", "Wydruki VAT-7",
         Entries{{"PRN_PROBNY_DEKLARACJI", "Wydruk próbny deklaracji"}, {"PRN_PROBNY_ZALACZNIKA", "Wydruk próbny załącznika"}}
             + perTemplate(kVat7Versions, "PRN_VAT7_%1", "Wydruk VAT-7(%1)", 17, "PRN_VAT7")
             + perTemplate(kVat7Versions, "PRN_VAT7_NADRUK_%1", "Nadruk VAT-7(%1)", 16, "PRN_VAT7_NADRUK")},
        {"kesta4", "VAT-7D",
         perTemplate(kVat7dVersions, "VAT_7D_%1", "Deklaracja VAT-7D(%1)")
             + Entries{{"DEKLARACJA_ZALICZKA", "Zaliczki na podatek"}}
             + perTemplate(kVat7dVersions, "PRN_VAT7D_%1", "Wydruk VAT-7D(%1)")
             + perTemplate(kVat7dVersions, "PRN_VAT7D_NADRUK_%1", "Nadruk VAT-7D(%1)", 16)},
        {"kesta4", "VAT-UE i VAT-UEK",
         {{"VAT_UE", "VAT-UE(1)"},
          {"VAT_UE_A_B", "Załączniki VAT-UE(1)"},
          {"VAT_UEK", "VAT-UEK(1)"},
          {"VAT_UE_42", "VAT-UE(2)"},
          {"VAT_UE_ABC_42", "Załączniki VAT-UE(2)"},
          {"VAT_UEK_42", "VAT-UEK(2)"},
          {"USTAL_LICZBE_ZALACZNIKOW", "Liczba stron załączników VAT-UE"},
          {"USTAL_LICZBE_DEKLARACJI_VATUE", "Liczba formularzy VAT-UEK"},
          {"OBLICZ_VATUE_41", "Obliczenie VAT-UE(1) z rejestru VAT"},
          {"OBLICZ_VATUE_42", "Obliczenie VAT-UE(2) z rejestru VAT"},
          {"OBLICZ_VATUEK_41", "Obliczenie korekty VAT-UEK(1)"},
          {"OBLICZ_VATUEK_42", "Obliczenie korekty VAT-UEK(2)"},
          {"ZAPISZ_VATUE_41", "Zapis deklaracji VAT-UE(1)"},
          {"ZAPISZ_VATUEK_41", "Zapis deklaracji VAT-UEK(1)"},
          {"ZAPISZ_VATUE_42", "Zapis deklaracji VAT-UE(2)"},
          {"ZAPISZ_VATUEK_42", "Zapis deklaracji VAT-UEK(2)"},
          {"WCZYTAJ_VATUE_41", "Odczyt deklaracji VAT-UE(1)"},
          {"WCZYTAJ_VATUEK_41", "Odczyt deklaracji VAT-UEK(1)"},
          {"WCZYTAJ_VATUE_42", "Odczyt deklaracji VAT-UE(2)"},
          {"WCZYTAJ_VATUEK_42", "Odczyt deklaracji VAT-UEK(2)"},
          {"PRN_VATUE_41", "Wydruk VAT-UE(1)"},
          {"PRN_VATUE_NADRUK_41", "Nadruk VAT-UE(1)"},
          {"PRN_VATUE_A_B_41", "Wydruk załączników VAT-UE(1)"},
          {"PRN_VATUE_A_B_NADRUK_41", "Nadruk załączników VAT-UE(1)"},
          {"PRN_VATUEK_41", "Wydruk VAT-UEK(1)"},
          {"PRN_VATUEK_NADRUK_41", "Nadruk VAT-UEK(1)"},
          {"PRN_VATUE_42", "Wydruk VAT-UE(2)"},
          {"PRN_VATUE_NADRUK_42", "Nadruk VAT-UE(2)"},
          {"PRN_VATUE_A_B_C_42", "Wydruk załączników VAT-UE(2)"},
          {"PRN_VATUE_A_B_C_NADRUK_42", "Nadruk załączników VAT-UE(2)"},
          {"PRN_VATUEK_42", "Wydruk VAT-UEK(2)"},
          {"PRN_VATUEK_NADRUK_42", "Nadruk VAT-UEK(2)"}}},
    };
}

// One small form with an entry per text the procedure takes.
bool askArguments(const QString &procedure, const QStringList &parameters, QStringList *values)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(menuTitle(procedure));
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
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(360);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (const QLineEdit *entry : entries)
        values->append(entry->text());
    return true;
}

ArgumentPrompt &prompt()
{
    static ArgumentPrompt p = askArguments;
    return p;
}

} // namespace

const QList<MenuGroup> &menuGroups()
{
    static const QList<MenuGroup> groups = buildGroups();
    return groups;
}

QStringList allMenuProcedures()
{
    QStringList names;
    for (const MenuGroup &group : menuGroups())
        for (const MenuEntry &entry : group.entries)
            names << entry.procedure;
    return names;
}

QString menuTitle(const QString &procedure)
{
    for (const MenuGroup &group : menuGroups())
        for (const MenuEntry &entry : group.entries)
            if (entry.procedure.compare(procedure, Qt::CaseInsensitive) == 0)
                return entry.title;
    return procedure;
}

const platform::runtime::ExportedProcedure *findExport(const QString &name)
{
    if (const platform::runtime::ExportedProcedure *procedure = lusor1::exports().find(name))
        return procedure;
    return kesta4::exports().find(name);
}

void setArgumentPrompt(ArgumentPrompt p) { prompt() = std::move(p); }

QString openProcedure(const QString &name, platform::ui::ErrorClass &errors)
{
    const platform::runtime::ExportedProcedure *procedure = findExport(name);
    if (!procedure) {
        errors.throwMessage(platform::ui::ErrorClass::ProcedureNotDefined, name);
        platform::runtime::setKeyCode(0);
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
        return {};
    }
    QStringList arguments;
    if (!procedure->parameters.isEmpty() && !prompt()(procedure->name, procedure->parameters, &arguments))
        return {};
    vessa::GLOBALREQUEST = 0;
    return procedure->call(arguments);
}

} // namespace host
