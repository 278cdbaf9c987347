#pragma once

#include "product/LibraryFrame.h"

#include "platform/settings/INIClass.h"
#include "platform/text/Decimal.h"
#include "platform/ui/ClassLibrary.h"
#include "platform/ui/ErrorClass.h"
#include "platform/ui/Window.h"

#include <QList>
#include <QString>

// What the host sees of kesta4 at start and stop, the objects every window of
// the library shares, and the library-wide data through which the declaration
// procedures hand values to one another. The box set of the form in hand, the
// ids of the declaration and its template, the firm's settlement flags, the
// rate lists, the annex fields and the VAT-ZD rows are the return in hand
// (kesta4/vat7/ReturnInHand.h); the rest lives here.
namespace kesta4 {

#include "product/LibraryNames.h"

// The taxpayer block: who files the declaration, filled by USTAL_DANE_PODATNIKA
// for a firm and period and copied by every form and annex window.
struct TaxpayerBlock {
    QString GLO_PODATNIK_NIP;            // 13
    int GLO_PODATNIK_RODZAJ = 0;         // 2 natural person, 1 any other taxpayer
    QString GLO_PODATNIK_OPIS;           // 150, the identification line
    QString GLO_PODATNIK_NAZWA_PELNA;    // 200, companies
    QString GLO_PODATNIK_NAZWA_SKROCONA; // 50, companies
    QString GLO_PODATNIK_REGON;          // 20, companies
    QString GLO_PODATNIK_NAZWISKO;       // 50, natural persons, upper case
    QString GLO_PODATNIK_IMIE;           // 50
    QString GLO_PODATNIK_DATA_UR;        // 20, dd-mm-yyyy
    QString GLO_PODATNIK_PESEL;          // 20
    qint64 GLO_PODATNIK_ID_WLASC = 0;    // the owner row used
    QString GLO_PODATNIK_KRAJ;           // 30, "POLSKA" after a fill
    QString GLO_PODATNIK_WOJEWODZTWO;    // 40, upper case
    QString GLO_PODATNIK_POWIAT;         // 40
    QString GLO_PODATNIK_GMINA;          // 40
    QString GLO_PODATNIK_ULICA;          // 40
    QString GLO_PODATNIK_NR_DOMU;        // 10, as stored
    QString GLO_PODATNIK_NR_LOKALU;      // 10, as stored
    QString GLO_PODATNIK_MIEJSCOWOSC;    // 40, upper case
    QString GLO_PODATNIK_KOD_POCZTOWY;   // 10, as stored
    QString GLO_PODATNIK_POCZTA;         // 40, upper case
    QString GLO_PODATNIK_URZAD;          // 150, the tax office in force for the period
    bool operator==(const TaxpayerBlock &other) const = default;
};
TaxpayerBlock &taxpayer();

// One row of a VAT-UE part (supplies, acquisitions, services); the rows of the
// statement being corrected take the same shape, a correction's rows a status first.
struct EuStatementRow {
    QString KOD; // 2, country code
    QString NIP; // 19
    platform::text::Decimal KWOTA;
    bool CZY_TROJSTRONNA = false; // supplies and acquisitions only
    bool operator==(const EuStatementRow &other) const = default;
};
struct EuCorrectionRow {
    QString STATUS; // 19
    EuStatementRow row;
    bool operator==(const EuCorrectionRow &other) const = default;
};
struct EuStatementRows {
    QList<EuStatementRow> GWDT, GWNT, GWSU;        // the statement
    QList<EuStatementRow> GWDTB, GWNTB, GWSUB;     // the statement being corrected
    QList<EuCorrectionRow> GWDTK, GWNTK, GWSUK;    // the correction
    void clear() { *this = {}; }
};
EuStatementRows &euStatementRows();

// What the e-declaration export and the document-library bridge share.
struct EDeclarationExport {
    QString EDEK_PLIK_EXPORT_XML; // 300, the file written
    QString EDEK_KOD_URZEDU;      // 19, the tax office's code
    bool G_DOLACZ_VAT_ZT = false;
    bool G_DOLACZ_VAT_ZZ = false;
    bool G_DOLACZ_ORD_ZU = false;
    bool G_DOLACZ_VAT_ZD = false;
    void clear() { *this = {}; }
};
EDeclarationExport &edeclarationExport();

// The declarations register: the thread of the open browser (0 = none; one
// browser at a time) and, per family, the year and period shown when a
// browser of that family was last closed (0 = none).
struct RegisterMemory {
    qint64 openBrowserThread = 0;
    int vat7Year = 0;
    int vat7Period = 0;
    int vatUeYear = 0;
    int vatUePeriod = 0;
    void clear() { *this = {}; }
};
RegisterMemory &registerMemory();

// What every window of the library stands on, with this library's managers.
platform::ui::Window::Services windowServices();

// The start and stop entries; either manager may be null.
void KESTA4_INIT(ErrorClass *errors, INIClass *settings);
void KESTA4_KILL();

} // namespace kesta4
