// Budget reports as XML rows, built from the budget classification of the
// firm's ledger lines (BT_DANE: "dział-rozdział-paragraf" with the paragraph's
// fourth digit, optionally "-subanalityka"; type 'w' expense or 'd' revenue;
// one flag per kind of amount the line counts as).
//
// After the firm and the user, a report takes the seven values the host
// passes to the export, in this order:
//   id_lata_obrot  the firm's fiscal year
//   nr_okresu      the last period of the report (1-12); sums run from the start of the year
//   formularz      "Rb-27S", "Rb-27ZZ", "Rb-28S", "Rb-50D", "Rb-50W", "Rb-N" or "Rb-Z"
//   korekta        1 for a correction
//   nr_korekty     the correction's number, 1 and up
//   subanalityka   1 lists sub-analytic positions apart; 0 sums them into their paragraph
//   sporzadzil     who prepared the report
//
//   pr_xv_WalidujSprBudzet(firm, user, ...): replaces the user's messages of
//     the context "SprBtXML" with its findings ("Błąd", "Ostrzeżenie", "Informacja").
//   pr_xml_SprBudzet(firm, user, ...): one report; refuses a header the
//     validation reports as wrong (form, year, period, correction number).
//   pr_xml_PaczkaSprBudzet_1_0(firm, Rb-27S, Rb-27ZZ, Rb-28S, Rb-50D, Rb-50W,
//     Rb-N, Rb-Z flags): the ticked reports for the whole of the firm's latest
//     fiscal year, no correction, sub-analytic positions apart.
//
// The document of one report (amounts with a dot and two decimals):
//   <Sprawozdanie>
//     <Naglowek>
//       <Formularz>Rb-28S</Formularz><Rok>2013</Rok><Okres>6</Okres>
//       <DataOd>2013-01-01</DataOd><DataDo>2013-06-30</DataDo>
//       <Korekta>0</Korekta>            or <Korekta>1</Korekta><NrKorekty>2</NrKorekty>
//     </Naglowek>
//     <Jednostka><Nazwa>…</Nazwa><NIP>…</NIP><REGON>…</REGON></Jednostka>
//     <Pozycje>
//       <Pozycja>                       one per classification, in its order
//         <Dzial>750</Dzial><Rozdzial>75023</Rozdzial><Paragraf>4300</Paragraf>
//         <Subanalityka>01</Subanalityka>   only when kept apart and present
//         the form's amounts (forms() below), e.g. <Wydatki>1234.50</Wydatki>
//       </Pozycja>
//     </Pozycje>
//     <Razem>the same amounts summed over the positions</Razem>
//     <Sporzadzil>…</Sporzadzil>
//   </Sprawozdanie>
// The package:
//   <PaczkaSprawozdan><Wersja>1.0</Wersja> one <Sprawozdanie> per ticked form, in the order above </PaczkaSprawozdan>
#include "server/Procedures.h"
#include "XmlRows.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"

#include <QMap>
#include <QRegularExpression>

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;

const QString kContext = QStringLiteral("SprBtXML");

// The amount kinds of BT_DANE in the order they are read.
enum Kind { Expense, Cost, Commitment, Revenue, Receipt, Cash, KindCount };
const char *const kKindColumns[KindCount] = {"RODZAJ_WY", "RODZAJ_K", "RODZAJ_Z", "RODZAJ_D", "RODZAJ_WP", "RODZAJ_X"};

// An amount of a form: the lines flagged plus, less those flagged minus.
struct FormAmount {
    const char *element;
    Kind plus;
    int minus = -1;
};

struct Form {
    const char *name;
    const char *type; // BT_DANE.TYP
    QList<FormAmount> amounts;
};

// The data has no mark of tasks commissioned by the government, so the
// revenue forms read the same lines, as do the expense forms.
const QList<Form> &forms()
{
    static const QList<Form> list{
        {"Rb-27S", "d", {{"Dochody", Revenue}, {"Wplywy", Receipt}, {"SrodkiPieniezne", Cash}}},
        {"Rb-27ZZ", "d", {{"Dochody", Revenue}, {"Wplywy", Receipt}}},
        {"Rb-28S", "w", {{"Wydatki", Expense}, {"Koszty", Cost}, {"Zaangazowanie", Commitment}, {"SrodkiPieniezne", Cash}}},
        {"Rb-50D", "d", {{"Dochody", Revenue}, {"Wplywy", Receipt}}},
        {"Rb-50W", "w", {{"Wydatki", Expense}, {"Zaangazowanie", Commitment}}},
        {"Rb-N", "d", {{"Dochody", Revenue}, {"Wplywy", Receipt}, {"Naleznosci", Revenue, Receipt}}},
        {"Rb-Z", "w", {{"Zaangazowanie", Commitment}, {"Wydatki", Expense}, {"Zobowiazania", Commitment, Expense}}},
    };
    return list;
}

const Form *formNamed(const QString &name)
{
    for (const Form &form : forms())
        if (name.trimmed().compare(QLatin1String(form.name), Qt::CaseInsensitive) == 0)
            return &form;
    return nullptr;
}

struct Request {
    qint64 firm = 0;
    qint64 year = 0;
    qint64 period = 0;
    QString form;
    bool correction = false;
    qint64 correctionNumber = 0;
    bool subAnalytics = false;
    QString preparedBy;
};

Request requestOf(ProcedureCall &call)
{
    Request r;
    r.firm = call.integer(0);
    r.year = call.integer(2);
    r.period = call.integer(3);
    r.form = call.text(4).trimmed();
    r.correction = call.integer(5) != 0;
    r.correctionNumber = call.integer(6);
    r.subAnalytics = call.integer(7) != 0;
    r.preparedBy = call.text(8).trimmed();
    return r;
}

// What the header of a report needs from the database.
struct Header {
    const Form *form = nullptr;
    QString yearName;
    int firstDay = 0;
    int periodDay = 0; // day 1 of the period's month
    QStringList errors;
};

Header headerOf(Database &db, const Request &r)
{
    Header h;
    h.form = formNamed(r.form);
    if (!h.form)
        h.errors << QStringLiteral("Nieznany formularz sprawozdania „%1”.").arg(r.form);
    const Rows year = db.select(QStringLiteral("SELECT L.ROK_OBROTOWY, L.POCZATEK_ROKU, O.DATA_OKRESU FROM LATA_OBROTOWE L "
                                               "LEFT JOIN OKRESY_OBROTOWE O ON O.ID_LATA_OBROT = L.ID_LATA_OBROT AND O.NR_OKRESU = ? "
                                               "WHERE L.ID_LATA_OBROT = ? AND L.ID_FIRMY = ?"),
                                {r.period, r.year, r.firm});
    if (year.isEmpty()) {
        h.errors << QStringLiteral("Rok obrotowy %1 nie należy do firmy.").arg(r.year);
    } else {
        h.yearName = year.rows[0][0].toString().trimmed();
        h.firstDay = year.rows[0][1].toInt();
        h.periodDay = year.rows[0][2].toInt();
        if (r.period < 1 || r.period > 12 || h.periodDay == 0)
            h.errors << QStringLiteral("Okres sprawozdawczy %1 nie jest miesiącem roku obrotowego %2.").arg(r.period).arg(h.yearName);
    }
    if (r.correction && r.correctionNumber < 1)
        h.errors << QStringLiteral("Korekta sprawozdania wymaga numeru korekty.");
    return h;
}

struct Classification {
    QString section, chapter, paragraph, subAnalytic;
    QString fault; // why it is no classification; empty when it is one
    bool wellFormed() const { return fault.isEmpty(); }
};

Classification classificationOf(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{3})-(\\d{5})-(\\d{4})(?:-(\\w+))?$"));
    Classification c;
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = pattern.match(trimmed);
    if (m.hasMatch()) {
        c = {m.captured(1), m.captured(2), m.captured(3), m.captured(4), {}};
        if (!c.chapter.startsWith(c.section))
            c.fault = QStringLiteral("Rozdział %1 klasyfikacji budżetowej „%2” nie należy do działu %3.").arg(c.chapter, trimmed, c.section);
        return c;
    }
    const QStringList parts = trimmed.split(QLatin1Char('-'));
    c.section = parts.value(0);
    c.chapter = parts.value(1);
    c.paragraph = parts.value(2);
    c.subAnalytic = parts.mid(3).join(QLatin1Char('-'));
    c.fault = QStringLiteral("Klasyfikacja budżetowa „%1” nie ma postaci dział-rozdział-paragraf (np. 750-75023-4300).").arg(trimmed);
    return c;
}

struct Position {
    Classification classification;
    QString text; // as stored, for messages
    Decimal kinds[KindCount];
};

// The positions of the form's lines up to the period, by classification.
QList<Position> positionsOf(Database &db, const Request &r, const Header &h)
{
    QStringList columns;
    for (const char *column : kKindColumns)
        columns << QStringLiteral("B.") + QLatin1String(column);
    const Rows lines = db.select(
        QStringLiteral("SELECT B.BT_KLASYFIKACJA, B.KWOTA, %1 FROM BT_DANE B JOIN POZ_DOK P ON P.ID_POZ_DOK = B.ID_POZ_DOK "
                       "JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                       "WHERE N.ID_FIRMY = ? AND N.ID_LATA_OBROT = ? AND N.DATA_OKRESU <= ? AND LOWER(B.TYP) = ?")
            .arg(columns.join(QStringLiteral(", "))),
        {r.firm, r.year, h.periodDay, QLatin1String(h.form->type)});
    QMap<QString, Position> byKey;
    for (const QVariantList &line : lines.rows) {
        const QString text = line[0].toString().trimmed();
        const Classification c = classificationOf(text);
        QString key = text;
        if (!r.subAnalytics && c.wellFormed())
            key = QStringLiteral("%1-%2-%3").arg(c.section, c.chapter, c.paragraph);
        Position &p = byKey[key];
        if (p.text.isEmpty()) {
            p.text = key;
            p.classification = c;
            if (!r.subAnalytics && c.wellFormed())
                p.classification.subAnalytic.clear();
        }
        const Decimal amount = Decimal::fromVariant(line[1]).rounded(2);
        for (int k = 0; k < KindCount; ++k)
            if (line[2 + k].toInt() != 0)
                p.kinds[k] += amount;
    }
    return byKey.values();
}

Decimal amountOf(const FormAmount &a, const Decimal (&kinds)[KindCount])
{
    return a.minus < 0 ? kinds[a.plus] : kinds[a.plus] - kinds[a.minus];
}

void addMessage(Database &db, qint64 user, const QString &severity, const QString &text)
{
    db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST6) VALUES (?, ?, ?, ?)"),
            {user, kContext, text.left(1000), severity});
}

Rows validate(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 user = call.integer(1);
    const Request r = requestOf(call);
    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = ?"), {user, kContext});
    const Header h = headerOf(db, r);
    for (const QString &error : h.errors)
        addMessage(db, user, QStringLiteral("Błąd"), error);
    if (r.preparedBy.isEmpty())
        addMessage(db, user, QStringLiteral("Ostrzeżenie"), QStringLiteral("Nie podano osoby sporządzającej sprawozdanie."));
    if (!h.errors.isEmpty())
        return {};

    const QList<Position> positions = positionsOf(db, r, h);
    for (const Position &p : positions) {
        if (!p.classification.wellFormed())
            addMessage(db, user, QStringLiteral("Błąd"), p.classification.fault);
        for (const FormAmount &a : h.form->amounts)
            if (amountOf(a, p.kinds).sign() < 0)
                addMessage(db, user, QStringLiteral("Ostrzeżenie"),
                           QStringLiteral("Ujemna kwota %1 (%2) w pozycji „%3”.")
                               .arg(QLatin1String(a.element), amountOf(a, p.kinds).toString(2), p.text));
    }
    if (positions.isEmpty())
        addMessage(db, user, QStringLiteral("Ostrzeżenie"),
                   QStringLiteral("Brak danych klasyfikacji budżetowej dla sprawozdania %1 za okres %2/%3.")
                       .arg(QLatin1String(h.form->name))
                       .arg(r.period)
                       .arg(h.yearName));
    else
        addMessage(db, user, QStringLiteral("Informacja"),
                   QStringLiteral("Sprawozdanie %1 za okres %2/%3: pozycji klasyfikacji %4.")
                       .arg(QLatin1String(h.form->name))
                       .arg(r.period)
                       .arg(h.yearName)
                       .arg(positions.size()));
    return {};
}

void writeUnit(XmlRowsDocument &doc, Database &db, qint64 firm)
{
    const Rows unit = db.select(QStringLiteral("SELECT COALESCE(NAZWA_PELNA, NAZWA), NIP, REGON FROM FIRMA WHERE ID_FIRMY = ?"), {firm});
    if (unit.isEmpty())
        throw SqlError(QStringLiteral("Firma %1 nie istnieje.").arg(firm));
    doc.open(QStringLiteral("Jednostka"));
    doc.element(QStringLiteral("Nazwa"), unit.rows[0][0].toString().trimmed());
    doc.element(QStringLiteral("NIP"), unit.rows[0][1].toString().trimmed());
    doc.element(QStringLiteral("REGON"), unit.rows[0][2].toString().trimmed());
    doc.close(QStringLiteral("Jednostka"));
}

void writeAmounts(XmlRowsDocument &doc, const Form &form, const Decimal (&kinds)[KindCount])
{
    for (const FormAmount &a : form.amounts)
        doc.element(QLatin1String(a.element), amountOf(a, kinds).toString(2));
}

void writeReport(XmlRowsDocument &doc, Database &db, const Request &r)
{
    const Header h = headerOf(db, r);
    if (!h.errors.isEmpty())
        throw SqlError(h.errors.join(QLatin1Char(' ')));
    const QDate last = Date::toQDate(h.periodDay).addMonths(1).addDays(-1);

    doc.open(QStringLiteral("Sprawozdanie"));
    doc.open(QStringLiteral("Naglowek"));
    doc.element(QStringLiteral("Formularz"), QLatin1String(h.form->name));
    doc.element(QStringLiteral("Rok"), h.yearName);
    doc.element(QStringLiteral("Okres"), QString::number(r.period));
    doc.element(QStringLiteral("DataOd"), Date::toIso(h.firstDay));
    doc.element(QStringLiteral("DataDo"), last.toString(Qt::ISODate));
    doc.element(QStringLiteral("Korekta"), r.correction ? QStringLiteral("1") : QStringLiteral("0"));
    if (r.correction)
        doc.element(QStringLiteral("NrKorekty"), QString::number(r.correctionNumber));
    doc.close(QStringLiteral("Naglowek"));
    writeUnit(doc, db, r.firm);

    Decimal total[KindCount];
    doc.open(QStringLiteral("Pozycje"));
    for (const Position &p : positionsOf(db, r, h)) {
        doc.open(QStringLiteral("Pozycja"));
        doc.element(QStringLiteral("Dzial"), p.classification.section);
        doc.element(QStringLiteral("Rozdzial"), p.classification.chapter);
        doc.element(QStringLiteral("Paragraf"), p.classification.paragraph);
        if (!p.classification.subAnalytic.isEmpty())
            doc.element(QStringLiteral("Subanalityka"), p.classification.subAnalytic);
        writeAmounts(doc, *h.form, p.kinds);
        doc.close(QStringLiteral("Pozycja"));
        for (int k = 0; k < KindCount; ++k)
            total[k] += p.kinds[k];
    }
    doc.close(QStringLiteral("Pozycje"));
    doc.open(QStringLiteral("Razem"));
    writeAmounts(doc, *h.form, total);
    doc.close(QStringLiteral("Razem"));
    doc.element(QStringLiteral("Sporzadzil"), r.preparedBy);
    doc.close(QStringLiteral("Sprawozdanie"));
}

Rows report(ProcedureCall &call)
{
    XmlRowsDocument doc;
    writeReport(doc, call.db(), requestOf(call));
    return doc.take();
}

Rows package(ProcedureCall &call)
{
    Database &db = call.db();
    Request r;
    r.firm = call.integer(0);
    r.subAnalytics = true;
    const Rows year = db.select(QStringLiteral("SELECT L.ID_LATA_OBROT, (SELECT MAX(O.NR_OKRESU) FROM OKRESY_OBROTOWE O "
                                               "WHERE O.ID_LATA_OBROT = L.ID_LATA_OBROT AND O.NR_OKRESU <= 12) "
                                               "FROM LATA_OBROTOWE L WHERE L.ID_FIRMY = ? ORDER BY L.POCZATEK_ROKU DESC LIMIT 1"),
                                {r.firm});
    if (year.isEmpty())
        throw SqlError(QStringLiteral("Firma %1 nie ma roku obrotowego.").arg(r.firm));
    r.year = year.rows[0][0].toLongLong();
    r.period = year.rows[0][1].toLongLong();

    XmlRowsDocument doc;
    doc.open(QStringLiteral("PaczkaSprawozdan"));
    doc.element(QStringLiteral("Wersja"), QStringLiteral("1.0"));
    for (int i = 0; i < forms().size(); ++i) {
        if (call.integer(1 + i) == 0)
            continue;
        r.form = QLatin1String(forms()[i].name);
        writeReport(doc, db, r);
    }
    doc.close(QStringLiteral("PaczkaSprawozdan"));
    return doc.take();
}

const QStringList kReportParameters{QStringLiteral("id_firmy"),    QStringLiteral("id_uzytkownika"), QStringLiteral("id_lata_obrot"),
                                    QStringLiteral("nr_okresu"),   QStringLiteral("formularz"),      QStringLiteral("korekta"),
                                    QStringLiteral("nr_korekty"),  QStringLiteral("subanalityka"),   QStringLiteral("sporzadzil")};

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_xv_WalidujSprBudzet"), kReportParameters, validate}),
    ProcedureRegistrar({QStringLiteral("pr_xml_SprBudzet"), kReportParameters, report}),
    ProcedureRegistrar({QStringLiteral("pr_xml_PaczkaSprBudzet_1_0"),
                        {QStringLiteral("id_firmy"), QStringLiteral("rb27s"), QStringLiteral("rb27zz"), QStringLiteral("rb28s"),
                         QStringLiteral("rb50d"), QStringLiteral("rb50w"), QStringLiteral("rbn"), QStringLiteral("rbz")},
                        package}),
};

} // namespace

} // namespace server
