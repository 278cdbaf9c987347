#include "ImportGlobals.h"

#include "platform/files/ExchangeFile.h"

namespace lusor1 {

int GLO_ID_SCHEMATU = 0;
QString GLO_NAZWA_TRANSAKCJI;
int GLO_TRYB_UPROSZCZONY = 0;
QString GLO_HASLO_PLIKU_WYMIANY = platform::files::defaultExchangePassword();

} // namespace lusor1
