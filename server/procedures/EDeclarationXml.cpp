#include "server/Procedures.h"
#include "XmlRows.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

// The e-declarations of the stored returns as rows of the XML row protocol
// (kind, name, value): the official document of the form version of the
// return's own paper form (its kind and template), its positions P_n taken
// from the stored boxes, and the annexes asked for. A form version whose
// e-declaration is not known is refused; nothing is ever written under
// another version's schema.
namespace server {

namespace {

using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;

// A position of a form: its number, how its value is written ('A' whole
// złoty, 'N' whole złoty not below 0, '1' a mark written as 1, 'C' 1 or 2),
// when (-1 always, 0 when it has a value, n > 0 with the other positions of
// group n, all or none) and the stored box it is read from (0: its number).
struct Position {
    int number;
    char kind;
    int group;
    int field = 0;
    int box() const { return field ? field : number; }
};

// The positions of a form version in the official order.
using Positions = std::vector<Position>;

// Boxes 20 to 65 of VAT-7 (12) and (13): the amounts of parts C, D and E.
// The pairs of base and tax go together; the totals, the tax payable and
// the settlement of the excess are always written.
Positions amountsOf2012And2013()
{
    Positions p;
    for (int n = 20; n <= 24; ++n)
        p.push_back({n, 'A', 0});
    int group = 1;
    for (int n : {25, 27, 29}) {
        p.push_back({n, 'A', group});
        p.push_back({n + 1, 'A', group++});
    }
    p.push_back({31, 'A', 0});
    p.push_back({32, 'A', 0});
    for (int n : {33, 35, 37, 39, 41}) {
        p.push_back({n, 'A', group});
        p.push_back({n + 1, 'A', group++});
    }
    p.push_back({43, 'N', 0});
    p.push_back({44, 'N', 0});
    p.push_back({45, 'A', -1});
    p.push_back({46, 'A', -1});
    p.push_back({47, 'N', 0});
    p.push_back({48, 'N', 0});
    for (int n : {49, 51}) {
        p.push_back({n, 'A', group});
        p.push_back({n + 1, 'A', group++});
    }
    p.push_back({53, 'A', 0});
    p.push_back({54, 'A', 0});
    p.push_back({55, 'A', -1});
    p.push_back({56, 'N', 0});
    p.push_back({57, 'N', 0});
    p.push_back({58, 'N', -1});
    p.push_back({59, 'N', 0});
    p.push_back({60, 'N', -1});
    p.push_back({61, 'N', -1});
    for (int n = 62; n <= 64; ++n)
        p.push_back({n, 'N', 0});
    p.push_back({65, 'N', -1});
    return p;
}

// VAT-7 (13), template 17: box n is P_n; after the marks of art. 119 to 136
// come art. 89b(4), the refund request, the request to speed it up and the
// VAT-ZD notice with its count.
Positions positionsOfVat7_13()
{
    Positions p = amountsOf2012And2013();
    for (int n = 66; n <= 69; ++n)
        p.push_back({n, '1', 0});
    for (int n = 70; n <= 72; ++n)
        p.push_back({n, 'C', 0});
    p.push_back({73, 'C', 0});
    p.push_back({74, '1', 0});
    return p;
}

// VAT-7 (12), template 16: the template keeps box n of the form from 66 on
// in field n + 1; the two requests are always answered.
Positions positionsOfVat7_12()
{
    Positions p = amountsOf2012And2013();
    for (int n = 66; n <= 69; ++n)
        p.push_back({n, '1', 0, n + 1});
    p.push_back({70, 'C', -1, 71});
    p.push_back({71, 'C', -1, 72});
    return p;
}

// The annexes a form version takes electronically.
enum class Annexes {
    None,
    Generation2013, // VAT-ZZ (5), VAT-ZT (5), VAT-ZD (1) of 2012-2013, ORD-ZU (2)
};

constexpr const char *kTypes2011 = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/06/21/eD/DefinicjeTypy/";

const QString kStatement = QStringLiteral("Oświadczam, że są mi znane przepisy Kodeksu karnego skarbowego o odpowiedzialności za "
                                          "podanie danych niezgodnych z rzeczywistością.");

// An e-declaration the program writes: the form version of a template's paper form.
struct Vat7Version {
    const char *kind;
    int templateId;
    int variant;
    const char *ns;
    const char *schemaVersion;
    int firstYear;       // the schema's lowest year, 0 none
    const char *notice;  // Pouczenie, word for word
    Annexes annexes;
    Positions positions;
    QString systemCode() const { return QStringLiteral("%1 (%2)").arg(QLatin1String(kind)).arg(variant); }
};

const std::vector<Vat7Version> &vat7Versions()
{
    static const std::vector<Vat7Version> versions{
        {"VAT-7", 17, 13, "http://crd.gov.pl/wzor/2013/01/17/1085/", "1-0E", 2013,
         "W przypadku niewpłacenia w obowiązującym terminie kwoty z poz.58 lub wpłacenia jej w niepełnej wysokości, niniejsza "
         "deklaracja stanowi podstawę do wystawienia tytułu wykonawczego, zgodnie z przepisami ustawy z dnia 17 czerwca 1966 r. o "
         "postępowaniu egzekucyjnym w administracji (Dz.U. z 2012 r. poz. 1015, z późn. zm.).",
         Annexes::Generation2013, positionsOfVat7_13()},
        {"VAT-7", 16, 12, "http://crd.gov.pl/wzor/2012/09/03/984/", "2-0E", 0,
         "W przypadku niewpłacenia w obowiązującym terminie kwoty z poz.58 lub wpłacenia jej w niepełnej wysokości, niniejsza "
         "deklaracja stanowi podstawę do wystawienia tytułu wykonawczego, zgodnie z przepisami ustawy z dnia 17 czerwca 1966 r. o "
         "postępowaniu egzekucyjnym w administracji (Dz.U. z 2005 r. Nr 229, poz.1954, z późn. zm.).",
         Annexes::None, positionsOfVat7_12()},
    };
    return versions;
}

// The paper form version of each template and kind. Only the versions of
// vat7Versions() have a known e-declaration; the others are refused, never
// written under a later version's schema.
struct FormOfTemplate {
    const char *kind;
    int templateId;
    int version;
};
const FormOfTemplate kFormsOfTemplates[] = {
    {"VAT-7", 1, 6},    {"VAT-7", 11, 7},   {"VAT-7", 12, 8},   {"VAT-7", 13, 9},   {"VAT-7", 14, 10},  {"VAT-7", 15, 11},
    {"VAT-7", 16, 12},  {"VAT-7", 17, 13},  {"VAT-7K", 11, 1},  {"VAT-7K", 12, 2},  {"VAT-7K", 13, 3},  {"VAT-7K", 14, 4},
    {"VAT-7K", 15, 5},  {"VAT-7K", 16, 6},  {"VAT-7K", 17, 7},  {"VAT-7D", 14, 1},  {"VAT-7D", 15, 2},  {"VAT-7D", 16, 3},
    {"VAT-7D", 17, 4},  {"VAT-UE", 41, 1},  {"VAT-UE", 42, 2},  {"VAT-UEK", 41, 1}, {"VAT-UEK", 42, 2},
};

using Document = XmlRowsDocument;

struct StoredReturn {
    qint64 id = 0;
    int templateId = 0;
    QString kind;
    int period = 0;
    int firm = 0;
    QHash<QString, QString> boxes;                       // by field number
    QHash<QString, QHash<QString, QString>> annexes;     // by annex, then field
    QString box(int n) const { return boxes.value(QString::number(n)).trimmed(); }
};

StoredReturn readReturn(platform::sql::Database &db, qint64 id)
{
    StoredReturn r;
    const Rows head = db.select(QStringLiteral("SELECT ID_DEKLARACJE_WZORZEC, INFO_2, DATA_OKRESU, ID_FIRMY FROM DEKLARACJE_NAG "
                                               "WHERE ID_DEKLARACJE_NAG = ?"),
                                {id});
    if (head.rows.isEmpty())
        throw SqlError(QStringLiteral("Nie znaleziono deklaracji o numerze %1.").arg(id));
    r.id = id;
    r.templateId = head.rows[0][0].toInt();
    r.kind = head.rows[0][1].toString().trimmed();
    r.period = head.rows[0][2].toInt();
    r.firm = head.rows[0][3].toInt();
    for (const QVariantList &row : db.select(QStringLiteral("SELECT NR_POLA, WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? "
                                                            "AND NR_ZALACZNIKA = 0 ORDER BY NR_POLA"),
                                             {id})
                                      .rows)
        r.boxes.insert(row[0].toString().trimmed(), row[1].toString());
    for (const QVariantList &row : db.select(QStringLiteral("SELECT TYP, NR_POLA, WARTOSC_POLA FROM DEKLARACJE_ZALACZNIK "
                                                            "WHERE ID_DEKLARACJE_NAG = ?"),
                                             {id})
                                      .rows)
        r.annexes[row[0].toString().trimmed()].insert(row[1].toString().trimmed(), row[2].toString());
    return r;
}

QString digits(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

QString isoDay(const QVariant &day) { return Date::toIso(day.toInt()); }

// The taxpayer's identification in the shared-types namespace: a natural
// person by the owner's name and birth date, anyone else by the full name.
void writeIdentification(Document &doc, platform::sql::Database &db, const StoredReturn &r)
{
    const Rows firm = db.select(QStringLiteral("SELECT NIP, RODZAJ_PLATNIKA, NAZWA_PELNA, REGON FROM FIRMA WHERE ID_FIRMY = ?"), {r.firm});
    if (firm.rows.isEmpty())
        throw SqlError(QStringLiteral("Nie znaleziono danych firmy %1.").arg(r.firm));
    const QVariantList &f = firm.rows[0];
    QString nip = digits(r.box(1));
    if (nip.isEmpty())
        nip = digits(f[0].toString());
    if (f[1].toString().trimmed().toLower() == QLatin1String("osoba fizyczna")) {
        const Rows owner = db.select(QStringLiteral("SELECT IMIE_1, NAZWISKO, DATA_UR FROM WLASCICIELE WHERE ID_FIRMY = ? "
                                                    "ORDER BY ID_WLASC DESC LIMIT 1"),
                                     {r.firm});
        if (owner.rows.isEmpty())
            throw SqlError(QStringLiteral("Firma %1 jest osobą fizyczną, ale nie ma danych właściciela.").arg(r.firm));
        doc.open(QStringLiteral("etd:OsobaFizyczna"));
        doc.element(QStringLiteral("etd:NIP"), nip);
        doc.element(QStringLiteral("etd:ImiePierwsze"), owner.rows[0][0].toString().trimmed());
        doc.element(QStringLiteral("etd:Nazwisko"), owner.rows[0][1].toString().trimmed());
        doc.element(QStringLiteral("etd:DataUrodzenia"), isoDay(owner.rows[0][2]));
        doc.close(QStringLiteral("etd:OsobaFizyczna"));
    } else {
        doc.open(QStringLiteral("etd:OsobaNiefizyczna"));
        doc.element(QStringLiteral("etd:NIP"), nip);
        doc.element(QStringLiteral("etd:PelnaNazwa"), f[2].toString().trimmed());
        if (const QString regon = digits(f[3].toString()); !regon.isEmpty())
            doc.element(QStringLiteral("etd:REGON"), regon);
        doc.close(QStringLiteral("etd:OsobaNiefizyczna"));
    }
}

// The address of the seat or residence, from boxes 10 to 19 of the return
// (the taxpayer data put there when the return was made).
struct AddressBox {
    int box;
    const char *element;
    const char *caption;
    bool required;
};
const AddressBox kAddressBoxes[] = {
    {11, "Wojewodztwo", "Województwo", true}, {12, "Powiat", "Powiat", true},  {13, "Gmina", "Gmina", true},
    {14, "Ulica", "Ulica", false},           {15, "NrDomu", "Nr domu", true}, {16, "NrLokalu", "Nr lokalu", false},
    {17, "Miejscowosc", "Miejscowość", true}, {18, "KodPocztowy", "Kod pocztowy", true}, {19, "Poczta", "Poczta", true},
};

void writeAddress(Document &doc, const StoredReturn &r, const QString &systemCode)
{
    const QString country = r.box(10).toUpper();
    if (!country.isEmpty() && country != QLatin1String("POLSKA") && country != QLatin1String("PL"))
        throw SqlError(QStringLiteral("E-deklaracja %1 przyjmuje tylko adres w Polsce, a w polu 10 deklaracji jest \"%2\".")
                           .arg(systemCode, r.box(10)));
    for (const AddressBox &a : kAddressBoxes)
        if (a.required && r.box(a.box).isEmpty())
            throw SqlError(QStringLiteral("Deklaracja nie ma wypełnionego pola %1 (%2), którego wymaga e-deklaracja %3.")
                               .arg(a.box)
                               .arg(QString::fromUtf8(a.caption), systemCode));
    doc.open(QStringLiteral("etd:AdresZamieszkaniaSiedziby"), {{QStringLiteral("rodzajAdresu"), QStringLiteral("RAD")}});
    doc.open(QStringLiteral("etd:AdresPol"));
    doc.element(QStringLiteral("etd:KodKraju"), QStringLiteral("PL"));
    for (const AddressBox &a : kAddressBoxes)
        if (const QString value = r.box(a.box); !value.isEmpty())
            doc.element(QStringLiteral("etd:") + QLatin1String(a.element), value);
    doc.close(QStringLiteral("etd:AdresPol"));
    doc.close(QStringLiteral("etd:AdresZamieszkaniaSiedziby"));
}

Decimal amountOf(const QString &text) { return Decimal::fromText(text.trimmed()); }
QString wholeZloty(const Decimal &amount) { return amount.rounded(0).toString(); }
QString zlotyAndGrosze(const Decimal &amount) { return amount.rounded(2).toString(); }

bool hasValue(const Position &p, const QString &value)
{
    switch (p.kind) {
    case 'A':
    case 'N':
        return !value.isEmpty() && !amountOf(value).rounded(0).isZero();
    case '1':
        // A mark, or a count whose box the schema types as a mark.
        return !value.isEmpty() && amountOf(value).sign() > 0;
    case 'C':
        return value == QLatin1String("1") || value == QLatin1String("2");
    default:
        return !value.isEmpty();
    }
}

QString positionText(const Position &p, const QString &value)
{
    switch (p.kind) {
    case 'A':
        return wholeZloty(amountOf(value));
    case 'N': {
        const Decimal amount = amountOf(value);
        return wholeZloty(amount.sign() < 0 ? Decimal() : amount);
    }
    case '1':
        return QStringLiteral("1");
    case 'C':
        return value == QLatin1String("1") ? value : QStringLiteral("2");
    default:
        return value;
    }
}

void writePositions(Document &doc, const StoredReturn &r, const Positions &positions)
{
    QSet<int> groupsWithValue;
    for (const Position &p : positions)
        if (p.group > 0 && hasValue(p, r.box(p.box())))
            groupsWithValue.insert(p.group);
    doc.open(QStringLiteral("PozycjeSzczegolowe"));
    for (const Position &p : positions) {
        const QString value = r.box(p.box());
        const bool written = p.group > 0 ? groupsWithValue.contains(p.group) : p.group < 0 || hasValue(p, value);
        if (written)
            doc.element(QStringLiteral("P_%1").arg(p.number), positionText(p, value));
    }
    doc.close(QStringLiteral("PozycjeSzczegolowe"));
}

int yearOf(int period)
{
    int year = 0, month = 0, day = 0;
    Date::split(period, &year, &month, &day);
    return year;
}

int monthOf(int period)
{
    int year = 0, month = 0, day = 0;
    Date::split(period, &year, &month, &day);
    return month;
}

QString officeCode(ProcedureCall &call)
{
    const QString code = call.text(1).trimmed();
    if (code.isEmpty())
        throw SqlError(QStringLiteral("Brak kodu urzędu skarbowego."));
    return code;
}

// The annexes of the VAT-7 (13) schema, imported from their own namespaces.
struct AnnexForm {
    const char *annex;
    const char *root;
    const char *prefix;
    const char *ns;
    const char *systemCode;
    const char *schemaVersion;
    int variant;
};
const AnnexForm kZz2013{"VAT-ZZ", "Wniosek_VAT-ZZ", "vzz", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2012/08/28/eD/VATZZ/",
                        "VAT-ZZ (5)", "1-0E", 5};
const AnnexForm kZt2013{"VAT-ZT", "Wniosek_VAT-ZT", "vzt", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2012/08/28/eD/VATZT/",
                        "VAT-ZT (5)", "1-0E", 5};
const AnnexForm kZd2013{"VAT-ZD", "Wniosek_VAT-ZD", "vzd", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/01/10/eD/VATZD/",
                        "VAT-ZD (1)", "1-0E", 1};
const AnnexForm kZu2{"ORD-ZU", "Zalacznik_ORD-ZU", "zzu", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/10/07/eD/ORDZU/",
                     "ORD-ZU (2)", "2-0E", 2};

// The reason of a refund request is stored as the chosen line of the form's
// list ("2. Zwrot w formie zaliczki ..."): its number is the code P_8 takes.
std::pair<QString, QString> refundReason(const QString &stored)
{
    static const QRegularExpression numbered(QStringLiteral("^\\s*([1-4])(?:\\.|\\s|$)\\s*(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = numbered.match(stored);
    if (!m.hasMatch())
        throw SqlError(QStringLiteral("Załącznik VAT-ZZ nie ma w polu 8 powodu zwrotu o numerze od 1 do 4 (jest \"%1\").").arg(stored));
    return {m.captured(1), m.captured(2).trimmed()};
}

void writeAnnex(Document &doc, const AnnexForm &form, const StoredReturn &r)
{
    const QHash<QString, QString> fields = r.annexes.value(QString::fromLatin1(form.annex));
    const QString p = QString::fromLatin1(form.prefix) + QLatin1Char(':');
    const auto field = [&](int n) { return fields.value(QString::number(n)).trimmed(); };
    const auto required = [&](int n) {
        const QString value = field(n);
        if (value.isEmpty())
            throw SqlError(QStringLiteral("Załącznik %1 nie ma wypełnionego pola %2.").arg(QString::fromLatin1(form.annex)).arg(n));
        return value;
    };
    const QString root = p + QString::fromLatin1(form.root);
    doc.open(root, {{QStringLiteral("xmlns:") + QString::fromLatin1(form.prefix), QString::fromLatin1(form.ns)}});
    doc.open(p + QStringLiteral("Naglowek"));
    doc.element(p + QStringLiteral("KodFormularza"),
                {{QStringLiteral("kodSystemowy"), QString::fromLatin1(form.systemCode)},
                 {QStringLiteral("wersjaSchemy"), QString::fromLatin1(form.schemaVersion)}},
                QString::fromLatin1(form.annex));
    doc.element(p + QStringLiteral("WariantFormularza"), QString::number(form.variant));
    doc.close(p + QStringLiteral("Naglowek"));
    doc.open(p + QStringLiteral("PozycjeSzczegolowe"));
    const QString annex = QString::fromLatin1(form.annex);
    if (annex == QLatin1String("VAT-ZZ")) {
        // The code of the reason; its words stand in for a justification not typed.
        const auto [code, reason] = refundReason(required(8));
        const QString justification = field(10).isEmpty() ? reason : field(10);
        if (justification.isEmpty())
            required(10);
        doc.element(p + QStringLiteral("P_8"), code);
        doc.element(p + QStringLiteral("P_9"), zlotyAndGrosze(amountOf(required(9))));
        doc.element(p + QStringLiteral("P_10"), justification);
    } else if (annex == QLatin1String("VAT-ZT")) {
        doc.element(p + QStringLiteral("P_10"), zlotyAndGrosze(amountOf(required(10))));
        doc.element(p + QStringLiteral("P_11"), required(11));
    } else if (annex == QLatin1String("ORD-ZU")) {
        doc.element(p + QStringLiteral("P_13"), required(13));
    } else {
        // VAT-ZD: one P_B per invoice, stored from field 10001 on as texts parted by "!.:!".
        QList<int> numbers;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (it.key().toInt() > 10000)
                numbers << it.key().toInt();
        std::sort(numbers.begin(), numbers.end());
        Decimal base, tax;
        for (int n : numbers) {
            const QStringList parts = fields.value(QString::number(n)).split(QStringLiteral("!.:!"));
            if (parts.size() < 7)
                throw SqlError(QStringLiteral("Pozycja %1 załącznika VAT-ZD ma zły format.").arg(n - 10000));
            doc.open(p + QStringLiteral("P_B"), {{QStringLiteral("typ"), QStringLiteral("G")}});
            doc.element(p + QStringLiteral("P_BB"), parts[0].trimmed());
            doc.element(p + QStringLiteral("P_BC"), digits(parts[1]));
            doc.element(p + QStringLiteral("P_BD1"), parts[2].trimmed());
            doc.element(p + QStringLiteral("P_BD2"), Date::toIso(parts[3].toInt()));
            doc.element(p + QStringLiteral("P_BE"), Date::toIso(parts[4].toInt()));
            doc.element(p + QStringLiteral("P_BF"), zlotyAndGrosze(amountOf(parts[5])));
            doc.element(p + QStringLiteral("P_BG"), zlotyAndGrosze(amountOf(parts[6])));
            doc.close(p + QStringLiteral("P_B"));
            base += amountOf(parts[5]);
            tax += amountOf(parts[6]);
        }
        doc.element(p + QStringLiteral("P_10"), wholeZloty(base));
        doc.element(p + QStringLiteral("P_11"), wholeZloty(tax));
    }
    doc.close(p + QStringLiteral("PozycjeSzczegolowe"));
    doc.close(root);
}

// The e-declaration of the return's own form version, or the reason there is none.
const Vat7Version *versionOf(const StoredReturn &r, const QString &kind)
{
    if (r.kind != kind)
        throw SqlError(QStringLiteral("Deklaracja %1 nie jest deklaracją %2.").arg(r.id).arg(kind));
    for (const FormOfTemplate &f : kFormsOfTemplates) {
        if (kind != QLatin1String(f.kind) || r.templateId != f.templateId)
            continue;
        for (const Vat7Version &v : vat7Versions())
            if (kind == QLatin1String(v.kind) && v.variant == f.version)
                return &v;
        throw SqlError(QStringLiteral("Deklaracji %1 (%2) nie można złożyć elektronicznie: program nie zna wzoru e-deklaracji tej wersji.")
                           .arg(kind)
                           .arg(f.version));
    }
    throw SqlError(QStringLiteral("Deklaracji %1 wzoru %2 za rok %3 nie można złożyć elektronicznie.")
                       .arg(kind)
                       .arg(r.templateId)
                       .arg(yearOf(r.period)));
}

Rows vat7Document(ProcedureCall &call, const QString &kind)
{
    platform::sql::Database &db = call.db();
    const StoredReturn r = readReturn(db, call.integer(0));
    const Vat7Version &v = *versionOf(r, kind);
    const QString systemCode = v.systemCode();
    const QString office = officeCode(call);
    const bool zz = call.integer(2) == 1, zt = call.integer(3) == 1, zu = call.integer(4) == 1, zd = call.integer(5) == 1;
    if (v.annexes == Annexes::None && (zz || zt || zu || zd))
        throw SqlError(QStringLiteral("Do e-deklaracji %1 program nie dołącza załączników: nie zna ich wzorów tej wersji.").arg(systemCode));
    const int year = yearOf(r.period);
    if (year < v.firstYear)
        throw SqlError(QStringLiteral("E-deklarację %1 składa się za okresy od %2 roku, a deklaracja jest za rok %3.")
                           .arg(systemCode)
                           .arg(v.firstYear)
                           .arg(year));

    Document doc;
    doc.open(QStringLiteral("Deklaracja"), {{QStringLiteral("xmlns"), QString::fromLatin1(v.ns)},
                                            {QStringLiteral("xmlns:etd"), QString::fromLatin1(kTypes2011)}});
    doc.open(QStringLiteral("Naglowek"));
    doc.element(QStringLiteral("KodFormularza"),
                {{QStringLiteral("kodSystemowy"), systemCode},
                 {QStringLiteral("kodPodatku"), QStringLiteral("VAT")},
                 {QStringLiteral("rodzajZobowiazania"), QStringLiteral("Z")},
                 {QStringLiteral("wersjaSchemy"), QString::fromLatin1(v.schemaVersion)}},
                kind);
    doc.element(QStringLiteral("WariantFormularza"), QString::number(v.variant));
    doc.element(QStringLiteral("CelZlozenia"), {{QStringLiteral("poz"), QStringLiteral("P_7")}},
                r.box(7) == QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("1"));
    doc.element(QStringLiteral("Rok"), QString::number(year));
    doc.element(QStringLiteral("Miesiac"), QString::number(monthOf(r.period)));
    doc.element(QStringLiteral("KodUrzedu"), office);
    doc.close(QStringLiteral("Naglowek"));
    doc.open(QStringLiteral("Podmiot1"), {{QStringLiteral("rola"), QStringLiteral("Podatnik")}});
    writeIdentification(doc, db, r);
    writeAddress(doc, r, systemCode);
    doc.close(QStringLiteral("Podmiot1"));
    writePositions(doc, r, v.positions);
    doc.element(QStringLiteral("Pouczenie"), QString::fromUtf8(v.notice));
    doc.element(QStringLiteral("Oswiadczenie"), kStatement);
    if (zz || zt || zu || zd) {
        doc.open(QStringLiteral("Zalaczniki"));
        // The schema's order: VAT-ZZ, VAT-ZT, VAT-ZD, ORD-ZU.
        if (zz)
            writeAnnex(doc, kZz2013, r);
        if (zt)
            writeAnnex(doc, kZt2013, r);
        if (zd)
            writeAnnex(doc, kZd2013, r);
        if (zu)
            writeAnnex(doc, kZu2, r);
        doc.close(QStringLiteral("Zalaczniki"));
    }
    doc.close(QStringLiteral("Deklaracja"));
    return doc.take();
}

// VAT-UE and VAT-UEK: no template's form version has a known e-declaration,
// so every return is refused with the reason.
Rows euDocument(ProcedureCall &call, bool correction)
{
    const StoredReturn r = readReturn(call.db(), call.integer(0));
    versionOf(r, correction ? QStringLiteral("VAT-UEK") : QStringLiteral("VAT-UE"));
    throw SqlError(QStringLiteral("Deklaracji %1 wzoru %2 za rok %3 nie można złożyć elektronicznie.")
                       .arg(r.kind)
                       .arg(r.templateId)
                       .arg(yearOf(r.period)));
}

const QStringList kVat7Parameters{QStringLiteral("id_deklaracje_nag"), QStringLiteral("kod_urzedu"), QStringLiteral("vat_zz"),
                                  QStringLiteral("vat_zt"), QStringLiteral("ord_zu"), QStringLiteral("vat_zd")};
const QStringList kEuParameters{QStringLiteral("id_deklaracje_nag"), QStringLiteral("kod_urzedu")};

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7K"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7K")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7D"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7D")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VATUE"), kEuParameters, [](ProcedureCall &c) { return euDocument(c, false); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VATUEK"), kEuParameters, [](ProcedureCall &c) { return euDocument(c, true); }}),
};

} // namespace

} // namespace server
