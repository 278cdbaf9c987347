// Returns in the declarations register of both firms: several periods and
// templates, one locked and sent, a correction beside its return, one whose
// e-declaration is kept in the document library, a VAT-UE with its VAT-UEK,
// and an old-form return of 2003.
#include "Demo.h"

#include "platform/text/Date.h"

namespace server::demo {

namespace {

using platform::sql::Database;
using platform::text::Date;

struct DemoReturn {
    int firm;
    int templateId;
    int year;
    int month;
    int lp;
    const char *kind;
    int correction;
    int createdDay;     // day of the month after the period
    int sentDay;        // 0 = not sent
    bool locked;
    const char *description;
    const char *documentStatus; // non-empty: an e-declaration is stored
};

const DemoReturn kReturns[] = {
    {kDemoFirm, 17, 2013, 1, 1, "VAT-7", 0, 18, 20, true, "Złożona w terminie", ""},
    {kDemoFirm, 17, 2013, 2, 1, "VAT-7", 0, 19, 22, false, "", ""},
    {kDemoFirm, 17, 2013, 2, 2, "VAT-7", 1, 28, 0, false, "Korekta - zmiana kwoty w poz. 45", ""},
    {kDemoFirm, 17, 2013, 3, 1, "VAT-7", 0, 15, 18, false, "Wysłana elektronicznie",
     "Dokument został przyjęty przez urząd (200). Potwierdzenie odbioru pobrane."},
    {kDemoFirm, 17, 2013, 12, 1, "VAT-7", 0, 20, 0, false, "", ""},
    {kDemoFirm, 42, 2013, 3, 1, "VAT-UE", 0, 10, 0, false, "Informacja za I kwartał", ""},
    {kDemoFirm, 42, 2013, 3, 2, "VAT-UEK", 1, 25, 0, false, "Korekta numeru NIP kontrahenta", ""},
    {kDemoFirm, 11, 2003, 12, 1, "VAT-7", 0, 21, 23, false, "", ""},
    {kCashMethodFirm, 17, 2013, 3, 1, "VAT-7K", 0, 22, 0, false, "", ""},
};

int nextMonthDay(int year, int month, int day)
{
    return month == 12 ? Date::fromYmd(year + 1, 1, day) : Date::fromYmd(year, month + 1, day);
}

void fillDeclarationRegister(Database &db)
{
    for (const DemoReturn &r : kReturns) {
        qint64 document = 0;
        if (*r.documentStatus)
            document = db.insertReturningId(
                QStringLiteral("INSERT INTO EDEKLARACJE_DOKUMENT (ID_FIRMY, NAZWA_PLIKU, TRESC_XML, STATUS, STATUS_OPIS, "
                               "CZY_MOZNA_MODYFIKOWAC, CZY_MOZNA_USUWAC, DATA, CZAS, ID_UZYTKOWNIKA) "
                               "VALUES (?, ?, '', '200', ?, 0, 0, ?, 0, ?) RETURNING ID_DOKUMENTU"),
                {r.firm, QStringLiteral("VAT-7_%1_%2.xml").arg(r.year).arg(r.month, 2, 10, QLatin1Char('0')),
                 QString::fromUtf8(r.documentStatus), nextMonthDay(r.year, r.month, r.sentDay), kDemoUser});
        const int created = nextMonthDay(r.year, r.month, r.createdDay);
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2, STATUS_2, "
                           "DATA_SYSTEMOWA, ID_UZYT, DATA_SYSTEMOWA_P, ID_UZYT_P, BLOKADA, STATUS_1, STATUS_1_DATA, INFO_1, "
                           "ID_DOKUMENTU_PODSTAWOWEGO) VALUES (?, ?, ?, ?, ?, ?, ?, 'ADM', ?, ?, ?, ?, ?, ?, ?) "
                           "RETURNING ID_DEKLARACJE_NAG"),
            {r.templateId, r.firm, Date::fromYmd(r.year, r.month, 2), r.lp, QString::fromLatin1(r.kind), r.correction, created,
             r.sentDay ? created : 0, r.sentDay ? QStringLiteral("ADM") : QString(), r.locked ? QStringLiteral("ADM") : QString(),
             r.sentDay ? 1 : 0, r.sentDay ? nextMonthDay(r.year, r.month, r.sentDay) : 0, QString::fromUtf8(r.description), document});
        // The identification boxes: the firm's NIP and the period. A VAT-7 has the month and the year in
        // boxes 4 and 5 and its purpose in 7; a quarterly VAT-UE no month, the quarter in 5 and the year in 6.
        const QString nip = db.scalar(QStringLiteral("SELECT NIP FROM FIRMA WHERE ID_FIRMY = ?"), {r.firm}).toString();
        struct Box {
            const char *field;
            QString value;
        };
        const QList<Box> boxes = r.templateId == 42
                                     ? QList<Box>{{"1", nip},
                                                  {"4", QStringLiteral("  ")},
                                                  {"5", QStringLiteral("%1").arg((r.month + 2) / 3, 2, 10, QLatin1Char('0'))},
                                                  {"6", QString::number(r.year)}}
                                     : QList<Box>{{"1", nip},
                                                  {"4", QStringLiteral("%1").arg(r.month, 2, 10, QLatin1Char('0'))},
                                                  {"5", QString::number(r.year)},
                                                  {"7", r.correction ? QStringLiteral("2") : QStringLiteral("1")}};
        for (const auto &box : boxes)
            db.exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) "
                                   "VALUES (?, 0, ?, ?)"),
                    {id, QString::fromLatin1(box.field), box.value});
    }
}

const DemoStepRegistrar registerStep({520, QStringLiteral("Rejestr deklaracji: deklaracje VAT-7, VAT-7K, VAT-UE i VAT-UEK obu firm"),
                                      fillDeclarationRegister});

} // namespace

} // namespace server::demo
