#include "server/Procedures.h"
#include "XmlRows.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

// The e-declarations of the stored returns as rows of the XML row protocol
// (kind, name, value): the official document of the form version of the
// return's own paper form (its kind and template), its positions P_n taken
// from the stored boxes, and the annexes asked for. Each version is a table
// of its positions and their schema types; a value that does not fit its
// type is refused naming its box, never changed. A form version whose
// e-declaration is not known is refused; nothing is ever written under
// another version's schema.
namespace server {

namespace {

using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;

// The value types of the forms' schemas. Each value is judged against its
// type before anything of the document leaves: a value that does not fit is
// refused naming its box, never changed to fit.
enum class Type {
    Amount,             // TKwotaC: whole złoty, at most 14 digits
    AmountNotNegative,  // TKwotaCNieujemna: the same, not below 0
    Amount2NotNegative, // TKwota2Nieujemna: złoty and grosze, at most 14 digits before the point, not below 0
    Mark,               // TWybor1: only 1
    YesNo,              // TWybor1_2: 1 (tak) or 2 (nie)
    Purpose,            // TCelZlozenia: 1 (złożenie) or 2 (korekta)
    Line,               // TZnakowy: one line of 1 to 240 characters
    Text,               // TTekstowy: 1 to 3500 characters
    FirstName,          // TImie: 1 to 30 characters
    Surname,            // TNazwisko: 1 to 81 characters
    Nip,                // TNrNIP: ten digits, the second and third not both 0
    Regon,              // TNrREGON: 9 or 14 digits
    Date,               // a day, within the field's bounds
    OfficeCode,         // TKodUS: a tax office's four-digit code
    RefundReason,       // TPowodZwrotu: 1 to 4, stored as the chosen line of the list
    AnnexCount,         // TWybor1 over a count of annexes: any count from 1 on is written 1, 0 is none
};

bool isAmount(Type type) { return type == Type::Amount || type == Type::AmountNotNegative || type == Type::Amount2NotNegative; }

// A field of a document: the name its refusal gives, its type, its caption
// and, for a day, its bounds.
struct Field {
    const char *name;
    Type type;
    const char *caption;
    const char *from = nullptr; // the first day allowed, ISO
    const char *to = nullptr;   // the last day allowed, ISO
};

struct Judgement {
    QString text;  // as written
    QString fault; // what the value must be; empty when it fits
};

int textLength(const QString &text) { return int(text.toUcs4().size()); }

QString digits(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

// The text a value is written as, or what it must be.
Judgement judge(const Field &field, const QString &raw)
{
    const QString value = raw.trimmed();
    const auto fault = [](const char *text) { return Judgement{{}, QString::fromUtf8(text)}; };
    const auto lengthFault = [&](const QString &text, int most) -> Judgement {
        if (text.isEmpty())
            return fault("musi być wypełnione");
        if (textLength(text) > most)
            return {{}, QStringLiteral("może mieć najwyżej %1 znaków").arg(most)};
        return {text, {}};
    };
    switch (field.type) {
    case Type::Amount:
    case Type::AmountNotNegative:
    case Type::Amount2NotNegative: {
        const int places = field.type == Type::Amount2NotNegative ? 2 : 0;
        const std::optional<Decimal> amount = value.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(value);
        if (!amount)
            return fault(places ? "musi być kwotą w złotych i groszach" : "musi być kwotą w pełnych złotych");
        const Decimal written = amount->rounded(places);
        if (field.type != Type::Amount && written.sign() < 0)
            return fault("nie może być ujemne");
        const QString text = written.toString();
        if (QString(text).remove(QLatin1Char('-')).section(QLatin1Char('.'), 0, 0).size() > 14)
            return fault(places ? "może mieć najwyżej 14 cyfr przed przecinkiem" : "może mieć najwyżej 14 cyfr");
        return {text, {}};
    }
    case Type::Mark:
        return value == QLatin1String("1") ? Judgement{value, {}} : fault("może mieć tylko wartość 1");
    case Type::YesNo:
        return value == QLatin1String("1") || value == QLatin1String("2") ? Judgement{value, {}}
                                                                            : fault("może mieć tylko wartość 1 (tak) albo 2 (nie)");
    case Type::Purpose:
        if (value.isEmpty())
            return {QStringLiteral("1"), {}};
        return value == QLatin1String("1") || value == QLatin1String("2") ? Judgement{value, {}}
                                                                            : fault("może mieć tylko wartość 1 (złożenie) albo 2 (korekta)");
    case Type::Line:
        return lengthFault(value.simplified(), 240);
    case Type::Text:
        return lengthFault(value, 3500);
    case Type::FirstName:
        return lengthFault(value.simplified(), 30);
    case Type::Surname:
        return lengthFault(value.simplified(), 81);
    case Type::Nip: {
        static const QRegularExpression nip(QStringLiteral("^[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}$"));
        if (value.isEmpty())
            return fault("musi być wypełnione");
        const QString d = digits(value);
        return nip.match(d).hasMatch() ? Judgement{d, {}} : fault("musi być dziesięciocyfrowym numerem NIP");
    }
    case Type::Regon: {
        const QString d = digits(value);
        return (d.size() == 9 || d.size() == 14) && d.size() == QString(value).remove(QLatin1Char('-')).remove(QLatin1Char(' ')).size()
                   ? Judgement{d, {}}
                   : fault("musi mieć 9 albo 14 cyfr");
    }
    case Type::Date: {
        const int day = value.toInt();
        const QString iso = day > 0 ? Date::toIso(day) : QString();
        if (iso.isEmpty())
            return fault("musi być wypełnione");
        if ((field.from && iso < QLatin1String(field.from)) || (field.to && iso > QLatin1String(field.to)))
            return {{}, field.to ? QStringLiteral("musi być datą od %1 do %2").arg(QLatin1String(field.from), QLatin1String(field.to))
                                 : QStringLiteral("musi być datą nie wcześniejszą niż %1").arg(QLatin1String(field.from))};
        return {iso, {}};
    }
    case Type::OfficeCode: {
        static const QRegularExpression code(QStringLiteral("^\\d{4}$"));
        return code.match(value).hasMatch() ? Judgement{value, {}} : fault("musi być czterocyfrowym kodem urzędu skarbowego");
    }
    case Type::RefundReason: {
        static const QRegularExpression numbered(QStringLiteral("^\\s*([1-4])(?:\\.|\\s|$)"));
        const QRegularExpressionMatch m = numbered.match(value);
        return m.hasMatch() ? Judgement{m.captured(1), {}} : fault("musi wskazywać powód zwrotu o numerze od 1 do 4");
    }
    case Type::AnnexCount: {
        static const QRegularExpression count(QStringLiteral("^\\d{1,9}$"));
        return count.match(value).hasMatch() && value.toInt() > 0 ? Judgement{QStringLiteral("1"), {}}
                                                                   : fault("musi być liczbą załączników");
    }
    }
    return {value, {}};
}

// Whether a stored value says anything: an amount that is not 0 in the
// written precision, a mark or answer that is not 0, any other text.
bool hasValue(Type type, const QString &raw)
{
    const QString value = raw.trimmed();
    if (value.isEmpty())
        return false;
    if (isAmount(type)) {
        const std::optional<Decimal> amount = Decimal::parse(value);
        return !amount || !amount->rounded(type == Type::Amount2NotNegative ? 2 : 0).isZero();
    }
    if (type == Type::Mark || type == Type::YesNo)
        return value != QLatin1String("0");
    if (type == Type::AnnexCount)
        return QString(value).remove(QLatin1Char('0')).size() > 0;
    return true;
}

QString refusal(const QString &subject, const QString &fault, const QString &systemCode, const QString &when = {})
{
    return QStringLiteral("%1 %2 w e-deklaracji %3%4.").arg(subject, fault, systemCode, when);
}

[[noreturn]] void refuse(const QString &subject, const QString &fault, const QString &systemCode, const QString &when = {})
{
    throw SqlError(refusal(subject, fault, systemCode, when));
}

// The value as written, or the refusal naming the field.
QString checked(const QString &subject, const Field &field, const QString &value, const QString &systemCode)
{
    const Judgement j = judge(field, value);
    if (!j.fault.isEmpty())
        refuse(subject, j.fault, systemCode);
    return j.text;
}

QString boxSubject(int box, const char *caption) { return QStringLiteral("Pole %1 (%2)").arg(box).arg(QString::fromUtf8(caption)); }

// A position of a form version: P_n is box n of the paper form. Required
// means in the document, or inside its group when it has one; a group is
// written when one of its positions has a value, its amounts then all of
// them (0 when empty).
struct Position {
    int number;
    Type type;
    bool required;
    int group;
    const char *caption;
    int field = 0;                   // the template's field, when not the box's number
    const char *whenEmpty = nullptr; // what a required answer says when its box is empty; none: refused
    int onlyWhen = 0;                // the box whose answer alone lets this one hold a value; 0 none
    const char *onlyWhenAnswer = nullptr;
    int box() const { return field ? field : number; }
};

using Positions = std::vector<Position>;

// Boxes 20 to 65 of VAT-7 (12) and (13): the amounts of parts C, D and E.
const Position kAmounts2012And2013[] = {
    {20, Type::Amount, false, 0, "Dostawa towarów oraz świadczenie usług na terytorium kraju, zwolnione od podatku"},
    {21, Type::Amount, false, 0, "Dostawa towarów oraz świadczenie usług poza terytorium kraju"},
    {22, Type::Amount, false, 0, "w tym świadczenie usług, o których mowa w art. 100 ust. 1 pkt 4 ustawy"},
    {23, Type::Amount, false, 0, "Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 0%"},
    {24, Type::Amount, false, 0, "w tym dostawa towarów, o której mowa w art. 129 ustawy"},
    {25, Type::Amount, true, 1, "Dostawa towarów i świadczenie usług, stawka 3% albo 5% – podstawa opodatkowania"},
    {26, Type::Amount, true, 1, "Dostawa towarów i świadczenie usług, stawka 3% albo 5% – podatek należny"},
    {27, Type::Amount, true, 2, "Dostawa towarów i świadczenie usług, stawka 7% albo 8% – podstawa opodatkowania"},
    {28, Type::Amount, true, 2, "Dostawa towarów i świadczenie usług, stawka 7% albo 8% – podatek należny"},
    {29, Type::Amount, true, 3, "Dostawa towarów i świadczenie usług, stawka 22% albo 23% – podstawa opodatkowania"},
    {30, Type::Amount, true, 3, "Dostawa towarów i świadczenie usług, stawka 22% albo 23% – podatek należny"},
    {31, Type::Amount, false, 0, "Wewnątrzwspólnotowa dostawa towarów"},
    {32, Type::Amount, false, 0, "Eksport towarów"},
    {33, Type::Amount, true, 4, "Wewnątrzwspólnotowe nabycie towarów – podstawa opodatkowania"},
    {34, Type::Amount, true, 4, "Wewnątrzwspólnotowe nabycie towarów – podatek należny"},
    {35, Type::Amount, true, 5, "Import towarów rozliczany zgodnie z art. 33a ustawy – podstawa opodatkowania"},
    {36, Type::Amount, true, 5, "Import towarów rozliczany zgodnie z art. 33a ustawy – podatek należny"},
    {37, Type::Amount, true, 6, "Import usług – podstawa opodatkowania"},
    {38, Type::Amount, true, 6, "Import usług – podatek należny"},
    {39, Type::Amount, true, 7, "w tym nabycie usług, do których stosuje się art. 28b ustawy – podstawa opodatkowania"},
    {40, Type::Amount, true, 7, "w tym nabycie usług, do których stosuje się art. 28b ustawy – podatek należny"},
    {41, Type::Amount, true, 8, "Dostawa towarów, dla której podatnikiem jest nabywca – podstawa opodatkowania"},
    {42, Type::Amount, false, 8, "Dostawa towarów, dla której podatnikiem jest nabywca – podatek należny"},
    {43, Type::AmountNotNegative, false, 0, "Podatek należny od towarów objętych spisem z natury"},
    {44, Type::AmountNotNegative, false, 0, "Podatek od wewnątrzwspólnotowego nabycia środków transportu"},
    {45, Type::Amount, true, 0, "Razem – podstawa opodatkowania"},
    {46, Type::Amount, true, 0, "Razem – podatek należny"},
    {47, Type::AmountNotNegative, false, 0, "Kwota nadwyżki z poprzedniej deklaracji"},
    {48, Type::AmountNotNegative, false, 0, "Podatek naliczony od towarów i usług objętych spisem z natury"},
    {49, Type::Amount, true, 9, "Nabycie środków trwałych – wartość netto"},
    {50, Type::Amount, true, 9, "Nabycie środków trwałych – podatek naliczony"},
    {51, Type::Amount, true, 10, "Nabycie pozostałych towarów i usług – wartość netto"},
    {52, Type::Amount, true, 10, "Nabycie pozostałych towarów i usług – podatek naliczony"},
    {53, Type::Amount, false, 0, "Korekta podatku naliczonego od nabycia środków trwałych"},
    {54, Type::Amount, false, 0, "Korekta podatku naliczonego od pozostałych nabyć"},
    {55, Type::Amount, true, 0, "Razem kwota podatku naliczonego do odliczenia"},
    {56, Type::AmountNotNegative, false, 0, "Kwota wydana na zakup kas rejestrujących, do odliczenia"},
    {57, Type::AmountNotNegative, false, 0, "Kwota podatku objęta zaniechaniem poboru"},
    {58, Type::AmountNotNegative, true, 0, "Kwota podatku podlegająca wpłacie"},
    {59, Type::AmountNotNegative, false, 0, "Kwota wydana na zakup kas rejestrujących, przysługująca do zwrotu"},
    {60, Type::AmountNotNegative, true, 0, "Nadwyżka podatku naliczonego nad należnym"},
    {61, Type::AmountNotNegative, true, 0, "Kwota do zwrotu na rachunek bankowy"},
    {62, Type::AmountNotNegative, false, 0, "Zwrot w terminie 25 dni"},
    {63, Type::AmountNotNegative, false, 0, "Zwrot w terminie 60 dni"},
    {64, Type::AmountNotNegative, false, 0, "Zwrot w terminie 180 dni"},
    {65, Type::AmountNotNegative, true, 0, "Kwota do przeniesienia na następny okres rozliczeniowy"},
};

// VAT-7 (13), template 17: box n is P_n; after the marks of art. 119 to 136
// come art. 89b(4), the refund request, the request to speed it up and the
// VAT-ZD notice. Box 74 holds the number of VAT-ZD annexes, which the schema
// types as a single mark; the form fills it only when 73 is "tak".
const Position kTail13[] = {
    {66, Type::Mark, false, 0, "Czynności, o których mowa w art. 119 ustawy"},
    {67, Type::Mark, false, 0, "Czynności, o których mowa w art. 120 ust. 4 lub 5 ustawy"},
    {68, Type::Mark, false, 0, "Czynności, o których mowa w art. 122 ustawy"},
    {69, Type::Mark, false, 0, "Czynności, o których mowa w art. 136 ustawy"},
    {70, Type::YesNo, false, 0, "Zwiększenie podatku naliczonego zgodnie z art. 89b ust. 4 ustawy"},
    {71, Type::YesNo, false, 0, "Wniosek o zwrot podatku (VAT-ZZ)"},
    {72, Type::YesNo, false, 0, "Wniosek o przyspieszenie terminu zwrotu podatku (VAT-ZT)"},
    {73, Type::YesNo, true, 11, "Zawiadomienie o skorygowaniu podstawy opodatkowania (VAT-ZD)"},
    {74, Type::AnnexCount, false, 11, "Liczba dołączonych zawiadomień VAT-ZD", 0, nullptr, 73, "1"},
};

// VAT-7 (12), template 16: the template keeps box n of the form from 66 on
// in field n + 1; the two requests are always answered, "nie" unless asked.
const Position kTail12[] = {
    {66, Type::Mark, false, 0, "Czynności, o których mowa w art. 119 ustawy", 67},
    {67, Type::Mark, false, 0, "Czynności, o których mowa w art. 120 ust. 4 lub 5 ustawy", 68},
    {68, Type::Mark, false, 0, "Czynności, o których mowa w art. 122 ustawy", 69},
    {69, Type::Mark, false, 0, "Czynności, o których mowa w art. 136 ustawy", 70},
    {70, Type::YesNo, true, 0, "Wniosek o zwrot podatku (VAT-ZZ)", 71, "2"},
    {71, Type::YesNo, true, 0, "Wniosek o przyspieszenie terminu zwrotu podatku (VAT-ZT)", 72, "2"},
};

template <size_t N>
Positions positionsWith(const Position (&tail)[N])
{
    Positions p(std::begin(kAmounts2012And2013), std::end(kAmounts2012And2013));
    p.insert(p.end(), std::begin(tail), std::end(tail));
    return p;
}

// A field of an annex: the annex's field it is stored in, and its element.
struct AnnexField {
    int stored;
    Field field;
};

// An annex a form version takes, imported from its own namespace: its
// fields, or for VAT-ZD the columns of its invoice rows and the totals.
struct AnnexForm {
    const char *annex;
    const char *root;
    const char *prefix;
    const char *ns;
    const char *systemCode;
    const char *schemaVersion;
    int variant;
    std::vector<AnnexField> fields;
    std::vector<Field> rowColumns = {};
    std::vector<Field> totals = {};
    // Days of a row that may not come before another of the row (column indexes, later then earlier).
    std::vector<std::pair<size_t, size_t>> rowDaysInOrder = {};
};
const AnnexForm kZz2013{"VAT-ZZ", "Wniosek_VAT-ZZ", "vzz", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2012/08/28/eD/VATZZ/",
                        "VAT-ZZ (5)", "1-0E", 5,
                        {{8, {"P_8", Type::RefundReason, "Powód zwrotu"}},
                         {9, {"P_9", Type::Amount2NotNegative, "Wnioskowana kwota podatku do zwrotu"}},
                         {10, {"P_10", Type::Text, "Uzasadnienie złożenia wniosku"}}}};
const AnnexForm kZt2013{"VAT-ZT", "Wniosek_VAT-ZT", "vzt", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2012/08/28/eD/VATZT/",
                        "VAT-ZT (5)", "1-0E", 5,
                        {{10, {"P_10", Type::Amount2NotNegative, "Kwota do zwrotu w terminie 25 dni, o której przyspieszenie wnioskuje podatnik"}},
                         {11, {"P_11", Type::Text, "Uzasadnienie wniosku"}}}};
const AnnexForm kZd2013{"VAT-ZD", "Wniosek_VAT-ZD", "vzd", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/01/10/eD/VATZD/",
                        "VAT-ZD (1)", "1-0E", 1, {},
                        {{"P_BB", Type::Line, "Nazwa dłużnika"},
                         {"P_BC", Type::Nip, "Identyfikator podatkowy NIP dłużnika"},
                         {"P_BD1", Type::Line, "Numer faktury"},
                         {"P_BD2", Type::Date, "Data wystawienia faktury", "2011-09-01"},
                         {"P_BE", Type::Date, "Data upływu terminu płatności", "2012-08-04"},
                         {"P_BF", Type::Amount2NotNegative, "Kwota korekty podstawy opodatkowania"},
                         {"P_BG", Type::Amount2NotNegative, "Kwota korekty podatku należnego"}},
                        {{"P_10", Type::AmountNotNegative, "Ogółem kwota korekty podstawy opodatkowania"},
                         {"P_11", Type::AmountNotNegative, "Ogółem kwota korekty podatku należnego"}},
                        {{4, 3}}}; // payment falls due on or after the invoice's day
const AnnexForm kZu2{"ORD-ZU", "Zalacznik_ORD-ZU", "zzu", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/10/07/eD/ORDZU/",
                     "ORD-ZU (2)", "2-0E", 2, {{13, {"P_13", Type::Text, "Treść uzasadnienia"}}}};

constexpr const char *kTypes2011 = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/06/21/eD/DefinicjeTypy/";

const QString kStatement = QStringLiteral("Oświadczam, że są mi znane przepisy Kodeksu karnego skarbowego o odpowiedzialności za "
                                          "podanie danych niezgodnych z rzeczywistością.");

// The box of the form whose answer says that an annex goes with the return.
// A counted annex must be in the e-declaration; with any other answer the
// annex may not be. An annex the answer only allows (a correction's ORD-ZU)
// may be left out. The box that counts the annexes, when it holds a number,
// is the one a missing annex is refused by.
struct AnnexClaim {
    const char *annex;
    int position;
    const char *answer;
    bool counted;
    int countPosition = 0;
};

// Box 7 of every version: not a position, it heads the document.
const Position kPurposeBox{7, Type::Purpose, true, 0, "Cel złożenia deklaracji"};

// An e-declaration the program writes: the form version of a template's paper form.
struct Vat7Version {
    const char *kind;
    int templateId;
    int variant;
    const char *ns;
    const char *schemaVersion;
    int firstYear;       // the schema's lowest year, 0 none
    const char *notice;  // Pouczenie, word for word
    std::vector<const AnnexForm *> annexes; // in the schema's order
    Positions positions;
    std::vector<AnnexClaim> claims;
    QString systemCode() const { return QStringLiteral("%1 (%2)").arg(QLatin1String(kind)).arg(variant); }
    // The position of a box its own tables name, box 7 included. A box it
    // does not hold is a fault of those tables, told as such: never another box.
    const Position &position(int number) const
    {
        if (number == kPurposeBox.number)
            return kPurposeBox;
        const auto found = std::find_if(positions.cbegin(), positions.cend(), [number](const Position &p) { return p.number == number; });
        if (found == positions.cend())
            throw SqlError(QStringLiteral("E-deklaracja %1 nie ma pozycji %2.").arg(systemCode()).arg(number));
        return *found;
    }
    bool carries(const QString &annex) const
    {
        return std::any_of(annexes.cbegin(), annexes.cend(), [&](const AnnexForm *f) { return annex == QLatin1String(f->annex); });
    }
};

const std::vector<Vat7Version> &vat7Versions()
{
    static const std::vector<Vat7Version> versions{
        {"VAT-7", 17, 13, "http://crd.gov.pl/wzor/2013/01/17/1085/", "1-0E", 2013,
         "W przypadku niewpłacenia w obowiązującym terminie kwoty z poz.58 lub wpłacenia jej w niepełnej wysokości, niniejsza "
         "deklaracja stanowi podstawę do wystawienia tytułu wykonawczego, zgodnie z przepisami ustawy z dnia 17 czerwca 1966 r. o "
         "postępowaniu egzekucyjnym w administracji (Dz.U. z 2012 r. poz. 1015, z późn. zm.).",
         {&kZz2013, &kZt2013, &kZd2013, &kZu2}, positionsWith(kTail13),
         {{"VAT-ZZ", 71, "1", true}, {"VAT-ZT", 72, "1", true}, {"VAT-ZD", 73, "1", true, 74}, {"ORD-ZU", 7, "2", false}}},
        {"VAT-7", 16, 12, "http://crd.gov.pl/wzor/2012/09/03/984/", "2-0E", 0,
         "W przypadku niewpłacenia w obowiązującym terminie kwoty z poz.58 lub wpłacenia jej w niepełnej wysokości, niniejsza "
         "deklaracja stanowi podstawę do wystawienia tytułu wykonawczego, zgodnie z przepisami ustawy z dnia 17 czerwca 1966 r. o "
         "postępowaniu egzekucyjnym w administracji (Dz.U. z 2005 r. Nr 229, poz.1954, z późn. zm.).",
         {}, positionsWith(kTail12),
         {{"VAT-ZZ", 70, "1", true}, {"VAT-ZT", 71, "1", true}, {"ORD-ZU", 7, "2", false}}},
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

// The taxpayer's identification and address in the shared types of 2011,
// which both versions import.
const Field kNipOfBox{"1", Type::Nip, "Identyfikator podatkowy NIP"};
const Field kNipOfFirm{"NIP", Type::Nip, "Identyfikator podatkowy NIP w danych firmy"};
const Field kFirstName{"ImiePierwsze", Type::FirstName, "Pierwsze imię właściciela"};
const Field kSurname{"Nazwisko", Type::Surname, "Nazwisko właściciela"};
const Field kBirthDate{"DataUrodzenia", Type::Date, "Data urodzenia właściciela", "1900-01-01", "2030-12-31"};
const Field kFullName{"PelnaNazwa", Type::Line, "Pełna nazwa firmy"};
const Field kRegon{"REGON", Type::Regon, "Numer REGON firmy"};

QString fieldSubject(const Field &f) { return QStringLiteral("Pole %1 (%2)").arg(QLatin1String(f.name), QString::fromUtf8(f.caption)); }

// What the e-declaration says of the taxpayer: a natural person by the
// owner's name and birth date, anyone else by the full name; each value as
// stored, with the field that judges it.
struct Identification {
    struct Item {
        const char *element;
        const Field *field;
        QString value;
    };
    bool naturalPerson = false;
    QList<Item> items; // the NIP first, then the rest in the schema's order
    bool nipOfFirm = false;
};

Identification identificationOf(platform::sql::Database &db, const StoredReturn &r)
{
    const Rows firm = db.select(QStringLiteral("SELECT NIP, RODZAJ_PLATNIKA, NAZWA_PELNA, REGON FROM FIRMA WHERE ID_FIRMY = ?"), {r.firm});
    if (firm.rows.isEmpty())
        throw SqlError(QStringLiteral("Nie znaleziono danych firmy %1.").arg(r.firm));
    const QVariantList &f = firm.rows[0];
    Identification id;
    id.nipOfFirm = r.box(1).isEmpty();
    id.items << Identification::Item{"NIP", id.nipOfFirm ? &kNipOfFirm : &kNipOfBox, id.nipOfFirm ? f[0].toString() : r.box(1)};
    id.naturalPerson = f[1].toString().trimmed().toLower() == QLatin1String("osoba fizyczna");
    if (id.naturalPerson) {
        const Rows owner = db.select(QStringLiteral("SELECT IMIE_1, NAZWISKO, DATA_UR FROM WLASCICIELE WHERE ID_FIRMY = ? "
                                                    "ORDER BY ID_WLASC DESC LIMIT 1"),
                                     {r.firm});
        if (owner.rows.isEmpty())
            throw SqlError(QStringLiteral("Firma %1 jest osobą fizyczną, ale nie ma danych właściciela.").arg(r.firm));
        id.items << Identification::Item{"ImiePierwsze", &kFirstName, owner.rows[0][0].toString()}
                 << Identification::Item{"Nazwisko", &kSurname, owner.rows[0][1].toString()}
                 << Identification::Item{"DataUrodzenia", &kBirthDate, owner.rows[0][2].toString()};
    } else {
        id.items << Identification::Item{"PelnaNazwa", &kFullName, f[2].toString()};
        if (const QString regon = f[3].toString().trimmed(); !regon.isEmpty())
            id.items << Identification::Item{"REGON", &kRegon, regon};
    }
    return id;
}

void writeIdentification(Document &doc, platform::sql::Database &db, const StoredReturn &r, const QString &systemCode)
{
    const Identification id = identificationOf(db, r);
    const QString person = id.naturalPerson ? QStringLiteral("etd:OsobaFizyczna") : QStringLiteral("etd:OsobaNiefizyczna");
    doc.open(person);
    for (const Identification::Item &item : id.items)
        doc.element(QStringLiteral("etd:") + QLatin1String(item.element),
                    checked(fieldSubject(*item.field), *item.field, item.value, systemCode));
    doc.close(person);
}

// Whether the text of a box shows the value as a whole word or words, letter case aside.
bool shownIn(const QString &box, const QString &value)
{
    const QString text = box.simplified().toUpper();
    const QString wanted = value.simplified().toUpper();
    if (wanted.isEmpty())
        return true;
    const auto boundary = [&](qsizetype at) { return at < 0 || at >= text.size() || !text.at(at).isLetterOrNumber(); };
    for (qsizetype at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + 1))
        if (boundary(at - 1) && boundary(at + wanted.size()))
            return true;
    return false;
}

// A value of the identification as the taxpayer block puts it in box 9.
QString asPrinted(const Identification::Item &item)
{
    if (item.field->type != Type::Date)
        return item.value.simplified();
    const int day = item.value.trimmed().toInt();
    if (day <= 0)
        return {};
    int year = 0, month = 0, dayOfMonth = 0;
    Date::split(day, &year, &month, &dayOfMonth);
    return QStringLiteral("%1-%2-%3").arg(dayOfMonth, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

// Where the e-declaration tells the taxpayer otherwise than boxes 1, 8 and 9
// of the return print it (a box typed over, the firm's data changed since),
// one sentence per box, asked about before anything is written.
Rows identificationDifferences(ProcedureCall &call)
{
    const StoredReturn r = readReturn(call.db(), call.integer(0));
    const Identification id = identificationOf(call.db(), r);
    Rows rows;
    const auto differs = [&](int box, const char *caption, const QString &written) {
        const QString printed = r.box(box);
        rows.rows << QVariantList{QStringLiteral("Pole %1 (%2) na deklaracji: %3, w e-deklaracji: %4.")
                                      .arg(box)
                                      .arg(QString::fromUtf8(caption),
                                           printed.isEmpty() ? QStringLiteral("puste") : QStringLiteral("\"%1\"").arg(printed), written)};
    };
    if (id.nipOfFirm)
        differs(1, "Identyfikator podatkowy NIP", id.items.first().value.trimmed() + QStringLiteral(" (z danych firmy)"));
    const QString kind = id.naturalPerson ? QStringLiteral("2") : QStringLiteral("1");
    if (r.box(8) != kind)
        differs(8, "Rodzaj podatnika", id.naturalPerson ? QStringLiteral("2. osoba fizyczna") : QStringLiteral("1. podatnik niebędący osobą fizyczną"));
    QStringList written;
    bool missing = false;
    for (qsizetype i = 1; i < id.items.size(); ++i) {
        const QString value = asPrinted(id.items[i]);
        written << value;
        missing = missing || !shownIn(r.box(9), value);
    }
    if (missing)
        differs(9, "Nazwa pełna / Nazwisko, pierwsze imię, data urodzenia", written.join(QStringLiteral(", ")));
    return rows;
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
        refuse(boxSubject(10, "Kraj"), QStringLiteral("może wskazywać tylko Polskę (jest \"%1\")").arg(r.box(10)), systemCode);
    doc.open(QStringLiteral("etd:AdresZamieszkaniaSiedziby"), {{QStringLiteral("rodzajAdresu"), QStringLiteral("RAD")}});
    doc.open(QStringLiteral("etd:AdresPol"));
    doc.element(QStringLiteral("etd:KodKraju"), QStringLiteral("PL"));
    for (const AddressBox &a : kAddressBoxes) {
        const QString value = r.box(a.box);
        if (value.isEmpty() && !a.required)
            continue;
        const Field line{a.element, Type::Line, a.caption};
        doc.element(QStringLiteral("etd:") + QLatin1String(a.element), checked(boxSubject(a.box, a.caption), line, value, systemCode));
    }
    doc.close(QStringLiteral("etd:AdresPol"));
    doc.close(QStringLiteral("etd:AdresZamieszkaniaSiedziby"));
}

// A box that holds a value the answer of another box does not let it hold:
// the refusal naming both; empty when the box may hold it.
QString dependentBoxRefusal(const Position &p, const StoredReturn &r, const QString &systemCode)
{
    if (!p.onlyWhen || !hasValue(p.type, r.box(p.box())) || r.box(p.onlyWhen) == QLatin1String(p.onlyWhenAnswer))
        return {};
    return refusal(boxSubject(p.number, p.caption), QStringLiteral("musi być puste"), systemCode,
                   QStringLiteral(", gdy pole %1 nie ma wartości %2").arg(p.onlyWhen).arg(QLatin1String(p.onlyWhenAnswer)));
}

void writePositions(Document &doc, const StoredReturn &r, const Positions &positions, const QString &systemCode)
{
    // The first position with a value names why its group is written.
    QHash<int, int> groupsWithValue;
    for (const Position &p : positions)
        if (p.group > 0 && !groupsWithValue.contains(p.group) && hasValue(p.type, r.box(p.box())))
            groupsWithValue.insert(p.group, p.number);
    doc.open(QStringLiteral("PozycjeSzczegolowe"));
    for (const Position &p : positions) {
        QString value = r.box(p.box());
        const bool has = hasValue(p.type, value);
        const bool written = p.group > 0 ? groupsWithValue.contains(p.group) && (has || p.required || isAmount(p.type))
                                         : has || p.required;
        if (!written)
            continue;
        const QString subject = boxSubject(p.number, p.caption);
        if (const QString dependent = dependentBoxRefusal(p, r, systemCode); !dependent.isEmpty())
            throw SqlError(dependent);
        if (!has && !isAmount(p.type)) {
            if (!p.whenEmpty)
                refuse(subject, QStringLiteral("musi być wypełnione"), systemCode,
                       p.group > 0 ? QStringLiteral(", gdy wypełnione jest pole %1").arg(groupsWithValue.value(p.group)) : QString());
            value = QString::fromLatin1(p.whenEmpty);
        }
        const Field f{"", p.type, p.caption};
        doc.element(QStringLiteral("P_%1").arg(p.number), checked(subject, f, value, systemCode));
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

const Field kOfficeCode{"KodUrzedu", Type::OfficeCode, "Kod urzędu skarbowego"};

QString officeCode(ProcedureCall &call, const QString &systemCode)
{
    const QString code = call.text(1).trimmed();
    if (code.isEmpty())
        throw SqlError(QStringLiteral("Brak kodu urzędu skarbowego."));
    return checked(fieldSubject(kOfficeCode), kOfficeCode, code, systemCode);
}

// The words of a refund reason stored as the chosen line of the form's list
// ("2. Zwrot w formie zaliczki ..."); they stand in for a justification not typed.
QString reasonWords(const QString &stored)
{
    static const QRegularExpression numbered(QStringLiteral("^\\s*[1-4](?:\\.|\\s|$)\\s*(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    return numbered.match(stored).captured(1).trimmed();
}

// A row of an annex's invoices judged column by column, then its days
// against each other: the texts as written, or the first refusal and the
// column it names. The annex window's row editor asks the same of a row
// before it takes it.
struct RowJudgement {
    QStringList texts;
    QString column;
    QString refusal;
    QString fault;    // what the column's value must be, up to the column it is compared with
    QString compared; // that column; empty when the fault compares with none
};

RowJudgement judgeRow(const AnnexForm &form, int position, const QStringList &values, const QString &systemCode)
{
    const auto subject = [&](const Field &c) {
        return QStringLiteral("Pole %1 w pozycji %2 załącznika %3 (%4)")
            .arg(QLatin1String(c.name))
            .arg(position)
            .arg(QLatin1String(form.annex), QString::fromUtf8(c.caption));
    };
    const auto refused = [&](const Field &c, const QString &fault, const Field *compared = nullptr) {
        const QString whole =
            compared ? QStringLiteral("%1 %2 (%3)").arg(fault, QLatin1String(compared->name), QString::fromUtf8(compared->caption)) : fault;
        return RowJudgement{{}, QString::fromLatin1(c.name), refusal(subject(c), whole, systemCode), fault,
                            compared ? QString::fromLatin1(compared->name) : QString()};
    };
    RowJudgement row;
    for (size_t i = 0; i < form.rowColumns.size(); ++i) {
        const Field &c = form.rowColumns[i];
        const QString value = values.value(qsizetype(i));
        const Judgement j = value.trimmed().isEmpty() ? Judgement{{}, QStringLiteral("musi być wypełnione")} : judge(c, value);
        if (!j.fault.isEmpty())
            return refused(c, j.fault);
        row.texts << j.text;
    }
    // The days are written as ISO text, which sorts as the days do.
    for (const auto &[later, earlier] : form.rowDaysInOrder)
        if (row.texts[qsizetype(later)] < row.texts[qsizetype(earlier)])
            return refused(form.rowColumns[later], QStringLiteral("musi być datą nie wcześniejszą niż w polu"),
                           &form.rowColumns[earlier]);
    return row;
}

void writeAnnex(Document &doc, const AnnexForm &form, const StoredReturn &r, const QString &systemCode)
{
    const QString annex = QString::fromLatin1(form.annex);
    const QHash<QString, QString> fields = r.annexes.value(annex);
    const QString p = QString::fromLatin1(form.prefix) + QLatin1Char(':');
    const QString root = p + QString::fromLatin1(form.root);
    doc.open(root, {{QStringLiteral("xmlns:") + QString::fromLatin1(form.prefix), QString::fromLatin1(form.ns)}});
    doc.open(p + QStringLiteral("Naglowek"));
    doc.element(p + QStringLiteral("KodFormularza"),
                {{QStringLiteral("kodSystemowy"), QString::fromLatin1(form.systemCode)},
                 {QStringLiteral("wersjaSchemy"), QString::fromLatin1(form.schemaVersion)}},
                annex);
    doc.element(p + QStringLiteral("WariantFormularza"), QString::number(form.variant));
    doc.close(p + QStringLiteral("Naglowek"));
    doc.open(p + QStringLiteral("PozycjeSzczegolowe"));
    QString reason;
    for (const AnnexField &a : form.fields) {
        QString value = fields.value(QString::number(a.stored)).trimmed();
        if (a.field.type == Type::RefundReason)
            reason = reasonWords(value);
        else if (a.field.type == Type::Text && value.isEmpty())
            value = reason;
        const QString subject = QStringLiteral("Pole %1 załącznika %2 (%3)").arg(a.stored).arg(annex, QString::fromUtf8(a.field.caption));
        if (value.isEmpty())
            refuse(subject, QStringLiteral("musi być wypełnione"), systemCode);
        doc.element(p + QLatin1String(a.field.name), checked(subject, a.field, value, systemCode));
    }
    if (!form.rowColumns.empty()) {
        // One P_B per invoice, stored from field 10001 on as texts parted by "!.:!".
        QList<int> numbers;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (it.key().toInt() > 10000)
                numbers << it.key().toInt();
        std::sort(numbers.begin(), numbers.end());
        std::vector<Decimal> sums(form.totals.size());
        for (int n : numbers) {
            const QStringList parts = fields.value(QString::number(n)).split(QStringLiteral("!.:!"));
            if (parts.size() < qsizetype(form.rowColumns.size()))
                throw SqlError(QStringLiteral("Pozycja %1 załącznika %2 ma zły format.").arg(n - 10000).arg(annex));
            const RowJudgement row = judgeRow(form, n - 10000, parts, systemCode);
            if (!row.refusal.isEmpty())
                throw SqlError(row.refusal);
            doc.open(p + QStringLiteral("P_B"), {{QStringLiteral("typ"), QStringLiteral("G")}});
            size_t amount = 0;
            for (size_t i = 0; i < form.rowColumns.size(); ++i) {
                const Field &c = form.rowColumns[i];
                doc.element(p + QLatin1String(c.name), row.texts[qsizetype(i)]);
                // The totals add up the row amounts in their order.
                if (isAmount(c.type) && amount < sums.size())
                    sums[amount++] += Decimal::fromText(row.texts[qsizetype(i)]);
            }
            doc.close(p + QStringLiteral("P_B"));
        }
        for (size_t i = 0; i < form.totals.size(); ++i) {
            const Field &t = form.totals[i];
            const QString subject = QStringLiteral("Pole %1 załącznika %2 (%3)").arg(QLatin1String(t.name), annex, QString::fromUtf8(t.caption));
            doc.element(p + QLatin1String(t.name), checked(subject, t, sums[i].toString(), systemCode));
        }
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

// The version the return is written under, or the reason it cannot be,
// before anything else is looked at.
const Vat7Version &writableVersion(const StoredReturn &r, const QString &kind)
{
    const Vat7Version &v = *versionOf(r, kind);
    const int year = yearOf(r.period);
    if (year < v.firstYear)
        throw SqlError(QStringLiteral("E-deklarację %1 składa się za okresy od %2 roku, a deklaracja jest za rok %3.")
                           .arg(v.systemCode())
                           .arg(v.firstYear)
                           .arg(year));
    return v;
}

// Each annex as the return's boxes count it: one it counts and was not asked
// for, or one asked for that it does not allow, is refused naming the box.
void checkAnnexClaims(const Vat7Version &v, const StoredReturn &r, const QHash<QString, bool> &asked, const QString &systemCode)
{
    for (const AnnexClaim &c : v.claims) {
        const QString annex = QString::fromLatin1(c.annex);
        const Position &answerBox = v.position(c.position);
        const bool claimed = r.box(answerBox.box()) == QLatin1String(c.answer);
        if (claimed && c.counted && !asked.value(annex)) {
            const Position *countBox = c.countPosition ? &v.position(c.countPosition) : nullptr;
            const Position &named = countBox && hasValue(countBox->type, r.box(countBox->box())) ? *countBox : answerBox;
            refuse(boxSubject(named.number, named.caption), QStringLiteral("wskazuje załącznik %1, którego nie ma").arg(annex), systemCode);
        }
        if (!claimed && asked.value(annex))
            refuse(QStringLiteral("Załącznik %1").arg(annex), QStringLiteral("nie może się znaleźć"), systemCode,
                   QStringLiteral(", gdy pole %1 nie ma wartości %2").arg(c.position).arg(QLatin1String(c.answer)));
    }
}

// Each box whose answer counts an annex the version carries no schema of:
// the e-declaration cannot hold that annex, whatever is asked, and the
// save says so in the same words.
QStringList uncarriedAnnexClaims(const Vat7Version &v, const StoredReturn &r)
{
    QStringList refusals;
    for (const AnnexClaim &c : v.claims) {
        const QString annex = QString::fromLatin1(c.annex);
        if (!c.counted || v.carries(annex))
            continue;
        const Position &answerBox = v.position(c.position);
        if (r.box(answerBox.box()) == QLatin1String(c.answer))
            refusals << refusal(boxSubject(answerBox.number, answerBox.caption),
                                QStringLiteral("wskazuje załącznik %1, którego nie może być").arg(annex), v.systemCode(),
                                QStringLiteral(": program nie zna jego wzoru tej wersji"));
    }
    return refusals;
}

Rows vat7Document(ProcedureCall &call, const QString &kind)
{
    platform::sql::Database &db = call.db();
    const StoredReturn r = readReturn(db, call.integer(0));
    const Vat7Version &v = writableVersion(r, kind);
    const QString systemCode = v.systemCode();
    const QString office = officeCode(call, systemCode);
    const QHash<QString, bool> asked{{QStringLiteral("VAT-ZZ"), call.integer(2) == 1},
                                     {QStringLiteral("VAT-ZT"), call.integer(3) == 1},
                                     {QStringLiteral("ORD-ZU"), call.integer(4) == 1},
                                     {QStringLiteral("VAT-ZD"), call.integer(5) == 1}};
    const bool anyAsked = std::any_of(asked.cbegin(), asked.cend(), [](bool a) { return a; });
    if (const QStringList uncarried = uncarriedAnnexClaims(v, r); !uncarried.isEmpty())
        throw SqlError(uncarried.first());
    if (v.annexes.empty() && anyAsked)
        throw SqlError(QStringLiteral("Do e-deklaracji %1 program nie dołącza załączników: nie zna ich wzorów tej wersji.").arg(systemCode));
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        if (it.value() && !v.carries(it.key()))
            throw SqlError(QStringLiteral("Do e-deklaracji %1 program nie dołącza załącznika %2: nie zna jego wzoru tej wersji.").arg(systemCode, it.key()));

    // Every value is checked as it is put into the rows; a refusal drops
    // them all, so nothing reaches a file or the document store.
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
    static const Field purpose{"7", kPurposeBox.type, kPurposeBox.caption};
    doc.element(QStringLiteral("CelZlozenia"), {{QStringLiteral("poz"), QStringLiteral("P_7")}},
                checked(boxSubject(7, purpose.caption), purpose, r.box(7), systemCode));
    doc.element(QStringLiteral("Rok"), QString::number(yearOf(r.period)));
    doc.element(QStringLiteral("Miesiac"), QString::number(monthOf(r.period)));
    doc.element(QStringLiteral("KodUrzedu"), office);
    doc.close(QStringLiteral("Naglowek"));
    doc.open(QStringLiteral("Podmiot1"), {{QStringLiteral("rola"), QStringLiteral("Podatnik")}});
    writeIdentification(doc, db, r, systemCode);
    writeAddress(doc, r, systemCode);
    doc.close(QStringLiteral("Podmiot1"));
    writePositions(doc, r, v.positions, systemCode);
    checkAnnexClaims(v, r, asked, systemCode);
    doc.element(QStringLiteral("Pouczenie"), QString::fromUtf8(v.notice));
    doc.element(QStringLiteral("Oswiadczenie"), kStatement);
    if (anyAsked) {
        doc.open(QStringLiteral("Zalaczniki"));
        for (const AnnexForm *form : v.annexes)
            if (asked.value(QLatin1String(form->annex)))
                writeAnnex(doc, *form, r, systemCode);
        doc.close(QStringLiteral("Zalaczniki"));
    }
    doc.close(QStringLiteral("Deklaracja"));
    return doc.take();
}

// The version a stored return's e-declaration is written under, asked before
// the user is: one row with its system code, or the refusal. A return whose
// boxes claim an annex the version cannot carry is refused here too: no
// choice in the export's dialog could make its document.
Rows eDeclarationVersion(ProcedureCall &call)
{
    const StoredReturn r = readReturn(call.db(), call.integer(0));
    const Vat7Version &v = writableVersion(r, r.kind);
    if (const QStringList uncarried = uncarriedAnnexClaims(v, r); !uncarried.isEmpty())
        throw SqlError(uncarried.join(QLatin1Char('|')));
    Rows rows;
    rows.rows << QVariantList{v.systemCode()};
    return rows;
}

// What the e-declaration of a stored return will refuse of its answers: one
// row per box holding a value that another box's answer does not allow, and
// one per box claiming an annex the version cannot carry, in the words of the
// refusal. The save says so, and stores the return all the same; a return
// without an e-declaration of its version has none.
Rows dependentBoxRefusals(ProcedureCall &call)
{
    const StoredReturn r = readReturn(call.db(), call.integer(0));
    const Vat7Version *v = nullptr;
    try {
        v = &writableVersion(r, r.kind);
    } catch (const SqlError &) {
        return {};
    }
    Rows rows;
    for (const Position &p : v->positions)
        if (const QString refused = dependentBoxRefusal(p, r, v->systemCode()); !refused.isEmpty())
            rows.rows << QVariantList{refused};
    for (const QString &refused : uncarriedAnnexClaims(*v, r))
        rows.rows << QVariantList{refused};
    return rows;
}

// One row of VAT-ZD as the annex window's row editor holds it (position,
// name, NIP, invoice number, its day and the day payment fell due as day
// numbers, the two corrections), judged as the e-declaration that carries
// the annex will judge it: one row of the refused column, the refusal, its
// fault, the column the fault compares with and the e-declaration's form, so
// that the editor can name the columns as it shows them; none when the row fits.
Rows vatZdRowCheck(ProcedureCall &call)
{
    for (const Vat7Version &v : vat7Versions())
        for (const AnnexForm *form : v.annexes) {
            if (QLatin1String(form->annex) != QLatin1String("VAT-ZD"))
                continue;
            QStringList values;
            for (int i = 1; i <= 7; ++i)
                values << (call.isNull(i) ? QString() : call.text(i));
            const RowJudgement row = judgeRow(*form, int(call.integer(0)), values, v.systemCode());
            Rows rows;
            if (!row.refusal.isEmpty())
                rows.rows << QVariantList{row.column, row.refusal, row.fault, row.compared, v.systemCode()};
            return rows;
        }
    return {};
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
const QStringList kVersionParameters{QStringLiteral("id_deklaracje_nag")};

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7K"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7K")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7D"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7D")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VATUE"), kEuParameters, [](ProcedureCall &c) { return euDocument(c, false); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VATUEK"), kEuParameters, [](ProcedureCall &c) { return euDocument(c, true); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_wzor_edeklaracji"), kVersionParameters, eDeclarationVersion}),
    ProcedureRegistrar({QStringLiteral("pr_xml_roznice_podmiotu"), kVersionParameters, identificationDifferences}),
    ProcedureRegistrar({QStringLiteral("pr_xml_sprawdz_pola_zalezne"), kVersionParameters, dependentBoxRefusals}),
    ProcedureRegistrar({QStringLiteral("pr_xml_sprawdz_VATZD"),
                        {QStringLiteral("lp"), QStringLiteral("nazwa_podatnika"), QStringLiteral("nip"), QStringLiteral("nr_dok"),
                         QStringLiteral("data_dok"), QStringLiteral("termin_platnosci"), QStringLiteral("kwota_korekty_podstawy"),
                         QStringLiteral("kwota_korekty_podatku")},
                        vatZdRowCheck}),
};

} // namespace

} // namespace server
