#include "server/Procedures.h"

#include "platform/sql/SqlError.h"

// Marks of the source-document browsers: the element description tells the
// quick posting which module a marked id belongs to. A mark is stored only
// for a document that exists; each call answers how many marks the element
// then has, so the window can check what the server holds.
namespace server {

namespace {

struct SourceBrowser {
    int id;
    const char *description;
    const char *table;
    const char *key;
};

const SourceBrowser kBrowsers[] = {
    {201, "DH", "DOKUMENT_HANDLOWY", "ID_DOKUMENTU_HANDLOWEGO"},
    {202, "DM", "DOKUMENT_MAGAZYNOWY", "ID_DOK_MAGAZYNOWEGO"},
    {203, "DF", "DOKUMENT_FINANSOWY", "ID_DOKUMENTU_FINANSOWEGO"},
    {204, "RKWB", "RAPORT_KAS_BANK", "ID_RAP"},
};

const QStringList kParameters{QStringLiteral("ID_UZYTKOWNIKA"), QStringLiteral("ID_BROWSERA"), QStringLiteral("ID_ELEMENTU")};

const SourceBrowser *browserOf(qint64 id)
{
    for (const SourceBrowser &b : kBrowsers)
        if (b.id == id)
            return &b;
    return nullptr;
}

void requireArguments(const ProcedureCall &call)
{
    for (int i = 0; i < 3; ++i)
        if (call.isNull(i))
            throw platform::sql::SqlError(QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                                              .arg(call.name(), kParameters[i]));
}

Rows marksNow(ProcedureCall &call)
{
    const int count = call.db()
                          .scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=? AND ID_ELEMENTU=?"),
                                  {call.integer(0), call.integer(1), call.integer(2)})
                          .toInt();
    return singleRow({QStringLiteral("ZAZNACZONE")}, {count});
}

Rows mark(ProcedureCall &call)
{
    requireArguments(call);
    const SourceBrowser *browser = browserOf(call.integer(1));
    if (!browser)
        throw platform::sql::SqlError(QStringLiteral("Nieznany identyfikator przeglądarki dokumentów: %1.").arg(call.integer(1)));
    const bool exists = call.db()
                            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(QLatin1String(browser->table),
                                                                                            QLatin1String(browser->key)),
                                    {call.integer(2)})
                            .toInt()
        > 0;
    if (exists)
        call.db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) "
                                      "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                       {call.integer(0), call.integer(1), call.integer(2), QString::fromLatin1(browser->description)});
    return marksNow(call);
}

Rows unmark(ProcedureCall &call)
{
    requireArguments(call);
    call.db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=? AND ID_ELEMENTU=?"),
                   {call.integer(0), call.integer(1), call.integer(2)});
    return marksNow(call);
}

const ProcedureRegistrar markProcedure({QStringLiteral("VQ_TlvZaznacz"), kParameters, mark});
const ProcedureRegistrar unmarkProcedure({QStringLiteral("VQ_TlvOdznacz"), kParameters, unmark});

} // namespace

} // namespace server
