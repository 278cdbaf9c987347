#pragma once

#include "platform/files/ExchangeFile.h"

// The definitions exchange file: the dictionaries of one firm and fiscal year
// (year, chart of accounts, document types, journals, VAT rates and groups,
// VAT automata, user report sets) in thirteen tables.
namespace lusor1::definitionsfile {

using platform::files::ExchangeLayout;

// The family name the container records for these files.
QString family();

const ExchangeLayout &lataObrotowe();          // LAT_EX, for the trade product
const ExchangeLayout &kontaSyntetyczne();      // KOS_EX, for the trade product
const ExchangeLayout &kontaSyntetyczneTelvo(); // KOSF_EX, with the cost-centre flag
const ExchangeLayout &wartosciKont();          // WAK_EX
const ExchangeLayout &typyDokumentow();        // TYP_EX
const ExchangeLayout &paczka();                // PAC_EX
const ExchangeLayout &vatStawki();             // VST_EX
const ExchangeLayout &vatGrupy();              // VGR_EX
const ExchangeLayout &automatyVatNag();        // VAN_EX
const ExchangeLayout &automatyVatPoz();        // VAP_EX
const ExchangeLayout &zestawNag();             // ZEN_EX
const ExchangeLayout &zestawPoz();             // ZEP_EX
const ExchangeLayout &zestawPozFormula();      // ZEF_EX

QList<const ExchangeLayout *> allTables();

// The name an export gets when the user leaves it empty: the folder, "slow_",
// the firm's name fit for a file name cut to 10 characters, "_", the clock
// (hundredths of a second since midnight + 1) and ".exv".
QString defaultExportName(const QString &folder, const QString &firmName, int clock);

} // namespace lusor1::definitionsfile
