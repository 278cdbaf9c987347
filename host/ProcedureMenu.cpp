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

QStringList numbered(const QString &pattern, int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names << pattern.arg(i);
    return names;
}

QList<MenuGroup> buildGroups()
{
    QStringList placeholders;
    for (const lusor1::Placeholder &p : lusor1::placeholders())
        placeholders << QString::fromLatin1(p.exportName);

    return {
        {"lusor1", "Import i księgowanie",
         {"IMPORT_DOK", "WYKONAJ_IMPORT", "IMPORT_TEKST", "LADUJ_PLIK_TXT", "SZYBKI_IMPORT", "BRW_IMPNAGDOK", "ZRODLADANYCH_BRW",
          "ZRODLADANYCH_UPD"}},
        {"lusor1", "Importy z innych programów",
         {"IMPORT_LUSOR_DOS", "IMPORT_VASPIA", "IMPORT_KONTRAHENTA", "EXPIMP_TXT", "KONFIGURACJA_PELT"}},
        {"lusor1", "Schematy księgowań",
         {"BRW_SCHEMATYKSIEGOWANIA", "UPD_SCHEMATKSIEGOWANIA", "GENERUJPROCEDURE", "WYKONANEAKTUALIZACJE",
          "TYPYDOKUMENTOW_UPD", "METALUSOR", "METAZMIENNE", "METADEFINICJA_UPD", "FORMULASQL", "QJDTYPKWOTY_UPD", "QJDTYPOPISU_UPD",
          "LISTAWARTOSCI", "WARTOSCI_UPD",
          "DEFZMIENNEJ_UPDATE", "DEFWARUNKU_UPDATE", "QJDMETABAZA", "QJDMETABAZA_UPDATE", "EDYTORPROCEDUR",
          "PODGLADSQLOLD", "EDYTORFORMUL", "EDYTORFORMULNOWY", "GETMPKKODDRZEWA", "OLD_QJSDEFINICJAMPK_UPD"}},
        {"lusor1", "Dokumenty źródłowe",
         {"DOKUMENTHANDLOWY_BRW", "DOKUMENTMAGAZYNOWY_BRW", "DOKUMENTFINANSOWY_BRW", "RAPKASBANK_BRW", "MAGAZYN_BRW"}},
        {"lusor1", "Eksporty i diagnostyka",
         {"EXPORT_SLOWNIKOW", "EKSPORTYDOPLIKU", "EKSPORTDOZIRMDOS", "DIAGNOSTYKA", "LOGDIAGNOSTYKI", "EXPORTXMLSPRBUDZET"}},
        {"lusor1", "Konfiguracja i narzędzia",
         {"PARAMGLOFIRMY", "POBIERZPARAMGLO", "SQL2XMLWRITER", "SQLXMLWRITERSTRING", "EXECXML", "ZAZNACZSQL",
          "ODZNACZSQL", "ODZNACZALLSQL", "DISPLAYZAZNACZONE", "ZLACZWARUNEKWHERE", "CLOSESQL", "LICZBAREKORDOWBROWSERA",
          "PRZYGOTUJFILTR", "REPLACEINSTRINGNALIKE", "REPLACEMINUSNADESC", "SPLITSTRING", "EXPORTQUEUETOFILE",
          "IMPORTFILETOQUEUE", "MAZOVIATOWINDOWS", "OPUSC_SKOBKI", "OPUSC_SPACJE", "DEFORMAT_DATY", "DODAWANIECIAPKOW",
          "ZMIEN_ZNAKI", "REPLACEPROCALL", "REPLACETEXT", "CHARINSTRING", "CONTAINS", "FORMAT_DATY"}},
        {"lusor1", "Procedury niezdefiniowane", placeholders},
        {"kesta4", "Deklaracje",
         {"DEKLARACJE_BROWSER", "UP_DEKLARACJA_INFO", "WYDRUK_DEKLARACJI", "WYBIERZ_ADRES_DEKLAR", "WYBIERZ_URZAD_DEKLAR",
          "DELETEEDECLARATIONDOCUMENT", "VAT_ZT", "VAT_ZZ", "ORD_ZU", "VAT_ZD"}},
        {"kesta4", "VAT-7",
         QStringList{"PARAM_VAT7", "DANE_POCZ_VAT_7", "OBLICZ_KWOTE_ZWROTU", "VAT_7"} + numbered("VAT_7_%1", 11, 17)},
        {"kesta4", "Wydruki VAT-7",
         QStringList{"PRN_VAT7", "PRN_VAT7_NADRUK"} + numbered("PRN_VAT7_%1", 11, 17) + numbered("PRN_VAT7_NADRUK_%1", 11, 16)},
        {"kesta4", "VAT-7D",
         numbered("VAT_7D_%1", 14, 17) + QStringList{"DEKLARACJA_ZALICZKA"} + numbered("PRN_VAT7D_%1", 14, 17)
             + numbered("PRN_VAT7D_NADRUK_%1", 14, 16)},
        {"kesta4", "VAT-UE i VAT-UEK",
         {"VAT_UE", "VAT_UE_A_B", "VAT_UEK", "VAT_UE_42", "VAT_UEK_42", "VAT_UE_ABC_42", "USTAL_LICZBE_ZALACZNIKOW",
          "USTAL_LICZBE_DEKLARACJI_VATUE", "PRN_VATUE_41", "PRN_VATUE_NADRUK_41", "PRN_VATUE_A_B_41",
          "PRN_VATUE_A_B_NADRUK_41", "PRN_VATUEK_41", "PRN_VATUEK_NADRUK_41", "PRN_VATUE_42", "PRN_VATUE_NADRUK_42",
          "PRN_VATUE_A_B_C_42", "PRN_VATUE_A_B_C_NADRUK_42", "PRN_VATUEK_42", "PRN_VATUEK_NADRUK_42"}},
    };
}

// One small form with an entry per text the procedure takes.
bool askArguments(const QString &procedure, const QStringList &parameters, QStringList *values)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("ZQ-Telvo: %1").arg(procedure));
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
        names << group.procedures;
    return names;
}

void setArgumentPrompt(ArgumentPrompt p) { prompt() = std::move(p); }

QString openProcedure(const QString &name, platform::ui::ErrorClass &errors)
{
    const platform::runtime::ExportedProcedure *procedure = lusor1::exports().find(name);
    if (!procedure)
        procedure = kesta4::exports().find(name);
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
