#pragma once

#include "platform/files/ExchangeFile.h"

// The trade product's document exchange file: the seventeen tables in which a
// firm keeping its own trade books hands a period of documents, settlements
// and master data to the ledger.
namespace lusor1::tradefile {

using platform::files::ExchangeLayout;

// The family name the container records for these files.
QString family();

const ExchangeLayout &transakcja();
const ExchangeLayout &rozliczenie();
const ExchangeLayout &nagDok();
const ExchangeLayout &pozDok();
const ExchangeLayout &vat();
const ExchangeLayout &kontrahent();
const ExchangeLayout &kontakt();
const ExchangeLayout &rachunekKontr();
const ExchangeLayout &banki();
const ExchangeLayout &urzedy();
const ExchangeLayout &rachunekUrzedu();
const ExchangeLayout &pracownik();
const ExchangeLayout &urzedyPrac();
const ExchangeLayout &rachunekPracownika();
const ExchangeLayout &adresyPracownika();
const ExchangeLayout &waluty();
const ExchangeLayout &kraje();

// All seventeen, in the order the reader opens them.
QList<const ExchangeLayout *> allTables();

// A writer of such a file with the given tables made empty; append the
// records, then commit().
std::unique_ptr<platform::files::ExchangeFileWriter> newFile(const QString &path, const QString &password,
                                                             const QList<const ExchangeLayout *> &tables = allTables());

} // namespace lusor1::tradefile
