#pragma once

#include "platform/files/ExchangeFile.h"

// The document exchange file handed to the trade product: a batch of staged
// documents with their settlements, contractors and employees, in five tables.
namespace lusor1::documentfile {

using platform::files::ExchangeLayout;

const ExchangeLayout &transakcja();  // TRA_EX
const ExchangeLayout &nagDok();      // QJ_DOK_EX
const ExchangeLayout &rozliczenie(); // QJ_RZL_EX
const ExchangeLayout &kontrahent();  // QJ_KON_EX
const ExchangeLayout &pracownik();   // QJ_PRAC_EX

// The five in the order they are written.
QList<const ExchangeLayout *> allTables();

} // namespace lusor1::documentfile
