// The trade product on a separate database, handing its documents over in an
// exchange file: the demonstration exchange file (written beside the user's
// data by the host) is imported from this source, and its contractors can be
// reconciled with the firm's own right after.
#include "Demo.h"

#include "server/posting/SourceKinds.h"

namespace server::demo {

namespace {

void fillExchangeSource(platform::sql::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA, "
                           "CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) VALUES (?, ?, 'Plik wymiany', "
                           "'Dokumenty z pliku wymiany programu handlowego', 1, 0, 0, 0, 0)"),
            {int(posting::KindNW), kDemoFirm});
}

const DemoStepRegistrar exchangeSourceStep({700, QStringLiteral("Źródło danych pliku wymiany programu handlowego"), fillExchangeSource});

} // namespace

} // namespace server::demo
