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
    // One statement stores the mark of a document that exists; only when it
    // stores nothing is there a question what the element has.
    const int added = call.db().execCount(
        QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) SELECT ?, ?, %2, ? FROM %1 "
                       "WHERE %2=? ON CONFLICT DO NOTHING")
            .arg(QLatin1String(browser->table), QLatin1String(browser->key)),
        {call.integer(0), call.integer(1), QString::fromLatin1(browser->description), call.integer(2)});
    return added > 0 ? singleRow({QStringLiteral("ZAZNACZONE")}, {1}) : marksNow(call);
}

Rows unmark(ProcedureCall &call)
{
    requireArguments(call);
    call.db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=? AND ID_ELEMENTU=?"),
                   {call.integer(0), call.integer(1), call.integer(2)});
    return singleRow({QStringLiteral("ZAZNACZONE")}, {0});
}

const ProcedureRegistrar markProcedure({QStringLiteral("VQ_TlvZaznacz"), kParameters, mark});
const ProcedureRegistrar unmarkProcedure({QStringLiteral("VQ_TlvOdznacz"), kParameters, unmark});

} // namespace

} // namespace server
