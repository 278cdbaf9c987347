/*
 * Collects the demonstration steps and runs them to fill a database that has no firm. Each
 * registrar object, here or in another source file, adds its step to one shared list during static
 * initialisation and re-sorts it by order. Later ensureDemoFirm checks for a firm and, finding
 * none, has createDemoFirm run the whole list in one transaction. The step defined here writes the
 * firm, its year and its user under fixed ids that later steps refer to.
 */
#include "Demo.h"

#include "platform/text/Date.h"
#include "server/schema/Schema.h"

#include <algorithm>

namespace server::demo {

using platform::sql::Database;
using platform::text::Date;

namespace {
// A function-local static is constructed on first call, so a registrar in another source file can
// append before this file's own statics are initialised.
QList<DemoStep> &steps()
{
    static QList<DemoStep> list;
    return list;
}

const char *const kMonths[] = {"Styczeń", "Luty", "Marzec", "Kwiecień", "Maj", "Czerwiec", "Lipiec",
                               "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};

void fillFirmAndYear(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA, NAZWA_PELNA, NIP, REGON, RODZAJ_PLATNIKA, STRUKT_WL_FIRMY, "
                           "KWARTALNY_VAT, MP, METODA_KASOWA, NOX, KORD2000, PELT) VALUES (?,?,?,?,?,?,?,0,0,0,1,1,1)"),
            {kDemoFirm, QStringLiteral("Kowalski Handel"), QStringLiteral("Jan Kowalski Handel Hurtowy"),
             QStringLiteral("1234563218"), QStringLiteral("123456785"), QStringLiteral("osoba fizyczna"),
             QStringLiteral("działalność gospodarcza")});
    const int first = Date::fromYmd(2013, 1, 1);
    const int last = Date::fromYmd(2013, 12, 31);
    db.exec(QStringLiteral("INSERT INTO LATA_OBROTOWE (ID_LATA_OBROT, ID_FIRMY, ROK_OBROTOWY, POCZATEK_ROKU, KONIEC_ROKU, "
                           "DATA_ZAMKNIECIA, ZAMKNIETY_OKRES, ZAMKNIETE_BO, STATUS) VALUES (?,?,?,?,?,0,0,0,'O')"),
            {kDemoYear, kDemoFirm, QStringLiteral("2013"), first, last});
    for (int month = 1; month <= 12; ++month)
        db.exec(QStringLiteral("INSERT INTO OKRESY_OBROTOWE (ID_LATA_OBROT, NR_OKRESU, NAZWA, DATA_OKRESU) VALUES (?,?,?,?)"),
                {kDemoYear, month, QStringLiteral("%1 2013").arg(QString::fromUtf8(kMonths[month - 1])),
                 Date::fromYmd(2013, month, 1)});
    // A thirteenth period for the closing balance, dated 31 December, while period 12 carries 1
    // December.
    db.exec(QStringLiteral("INSERT INTO OKRESY_OBROTOWE (ID_LATA_OBROT, NR_OKRESU, NAZWA, DATA_OKRESU) VALUES (?,13,?,?)"),
            {kDemoYear, QStringLiteral("Bilans zamknięcia"), last});
    db.exec(QStringLiteral("INSERT INTO UZYTKOWNIK_XV (ID_UZYTKOWNIKA, IDENTYFIKATOR, NAZWA, HASLO_SKROT, CZY_AKTYWNY) "
                           "VALUES (?, 'ADM', 'Administrator', NULL, 1)"),
            {kDemoUser});
    // These rows were inserted with explicit ids, which need not advance an identity generator;
    // without the resync the next generated id could collide with 1.
    for (const auto &[table, column] : {std::pair{"FIRMA", "ID_FIRMY"}, std::pair{"LATA_OBROTOWE", "ID_LATA_OBROT"},
                                        std::pair{"UZYTKOWNIK_XV", "ID_UZYTKOWNIKA"}})
        for (const QString &sql : schema::resyncIdentitySql(db.engine(), QString::fromLatin1(table), QString::fromLatin1(column)))
            db.exec(sql);
}

const DemoStepRegistrar firmStep({10, QStringLiteral("Firma, rok obrotowy, użytkownik"), fillFirmAndYear});
} // namespace

DemoStepRegistrar::DemoStepRegistrar(DemoStep step)
{
    steps().append(std::move(step));
    // Equal orders stay in registration sequence, which C++ leaves open across source files, so a
    // step that needs another's rows must have a higher order.
    std::stable_sort(steps().begin(), steps().end(), [](const DemoStep &a, const DemoStep &b) { return a.order < b.order; });
}

bool hasAnyFirm(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM FIRMA")).toInt() > 0;
}

void createDemoFirm(Database &db)
{
    platform::sql::Transaction transaction(db);
    for (const DemoStep &step : steps())
        step.fill(db);
    transaction.commit();
}

bool ensureDemoFirm(Database &db)
{
    if (hasAnyFirm(db))
        return false;
    createDemoFirm(db);
    return true;
}

} // namespace server::demo
