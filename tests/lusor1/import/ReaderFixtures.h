#pragma once

#include "platform/text/Decimal.h"

#include <QByteArray>
#include <QString>

// Realistic files of the payroll product and of the text-file set, written
// from a seed so that every run sees the same files. The shape of each file
// is documented here and nowhere else; the tests and bench_readers use it.
namespace fixtures {

// Polish letters in the DOS (Mazovia) code page, every other character as Latin-1.
QByteArray toMazovia(const QString &text);

// A month's payroll, Mazovia-coded, ";" after every field:
//   zqpeltli.trw  list postings, 3 lines per list employee:
//                 "404;<gross>;231-<code>;<gross>;Wynagrodzenie <surname> <name>;"
//                 "231-<code>;<zus>;229-1;<zus>;Składki ZUS <surname>;"
//                 "231-<code>;<tax>;225;<tax>;Zaliczka PIT <surname>;"
//   Zqpeltpl.trw  list employees, 15 fields: code;sex 0/1;surname;family surname;
//                 first name;second name;father;mother;birthplace;DD-MM-YYYY or
//                 DD.MM.YYYY;town;street;PESEL;NIP;telephone;
//   zqpeltum.trw  contract postings, 2 lines per contract employee ("Umowa zlecenie", "Podatek od umowy")
//   Zqpeltpu.trw  contract employees, same 15 fields; the first `overlap` of
//                 them also stand in the list file under the same code
// Names carry Polish letters; one list surname holds an apostrophe (O'Brien).
struct PayrollShape {
    int listEmployees = 40;
    int contractEmployees = 6;
    int overlap = 2;
    unsigned seed = 17;
};
struct PayrollFixture {
    QString listPostings;
    QString contractPostings;
    int listLines = 0;
    int contractLines = 0;
    int employees = 0; // distinct codes over both files
    platform::text::Decimal listDebit;     // sum of the list's debit amounts (= credit)
    platform::text::Decimal contractDebit; // the same for the contracts
};
PayrollFixture writePayroll(const QString &folder, const PayrollShape &shape = {});

// A folder of the text-file set (Windows-1250):
//   ver.txt        one line "2;" (so rozrach.txt is read)
//   nag_dok.txt    13 fields; document i: id i, contractor 1 + i % contractors,
//                  "FV/<i>/2013" or "FZ/<i>/2013", dates in 2013, description
//                  (every 10th with an apostrophe), type FS/FZ, journal SPR/ZAK
//   poz_dok.txt    12 fields; 3 lines per document (net, VAT, gross), line ids 1…
//   vat.txt        one line per document: sales "23" (new layout, group blank)
//                  and purchases "8%" (old layout, 23 fields)
//   kontrah.txt    13 fields; every 7th with an empty country, NIP "123-456-32-18"
//   prac.txt       16 fields, 10 employees, sex written "0", "1" or blank
//   rozrach.txt    14 fields, one settlement per document
struct TextFolderShape {
    int documents = 200;
    int contractors = 40;
    unsigned seed = 29;
};
struct TextFolderFixture {
    int documents = 0;
    int postingLines = 0;
    int vatRows = 0;
    int contractors = 0;
    int employees = 0;
    qint64 lines = 0; // all lines of all files
};
TextFolderFixture writeTextFolder(const QString &folder, const TextFolderShape &shape = {});

} // namespace fixtures
