/*
 * Holds the fixed column lists of the four buffer views and answers questions about them: which
 * kinds have them, which type a column has in SQL and in the schema, and which column a variable
 * reads. Small builder functions make the lists, and bufferColumns keeps them as function statics,
 * so they are built once on first use and handed out by reference. The variable name is derived
 * from the column name in col, which makes the lists the single place to add or rename a value.
 * Lookups normalise their input first, since the stored codes are upper case and the stored
 * variables lower case.
 */
#include "BufferModel.h"

#include <QHash>

namespace server::posting {

namespace {

// The other builders end up here, so this is where the naming rule lives: D_NUMER becomes
// @d_numer. A null summary leaves summaryColumn empty, which readers take to mean that the value
// lives in the detail table.
BufferColumn col(const char *name, ValueType type, int size = 0, const char *summary = nullptr)
{
    BufferColumn c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.size = size;
    // Lower case is required, because findBufferVariable lowers what it is asked for and then
    // compares exactly.
    c.variable = QLatin1Char('@') + c.name.toLower();
    if (summary)
        c.summaryColumn = QString::fromLatin1(summary);
    return c;
}

BufferColumn text(const char *name, int size, const char *summary = nullptr) { return col(name, ValueType::Text, size, summary); }
BufferColumn integer(const char *name) { return col(name, ValueType::Integer); }
BufferColumn amount(const char *name) { return col(name, ValueType::Amount); }
BufferColumn day(const char *name, const char *summary = nullptr) { return col(name, ValueType::Day, 0, summary); }

// The VAT view's columns repeat names of the line view; their variables carry
// a prefix of their own so that a name means one value of a source.
BufferColumn vatColumn(BufferColumn c)
{
    // Only the variable changes, the column keeps its name. Both the line and the VAT view have
    // ID_STAWKI; without the prefix both would be @id_stawki and the search would stop at the line
    // view.
    c.variable = QStringLiteral("@v_") + c.name.toLower();
    return c;
}

// Adds ten free text columns numbered from 1, for example DOKUMENT_POLE1 to DOKUMENT_POLE10 with
// the variables @dokument_pole1 to @dokument_pole10.
void addFields(QList<BufferColumn> &columns, const char *prefix)
{
    // The temporary byte array behind constData lives until the end of the whole statement, and
    // col copies the characters into a QString before that.
    for (int i = 1; i <= 10; ++i)
        columns << col(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i).toLatin1().constData(), ValueType::Text, 100);
}

// The third argument of text and the second of day name the summary column, which can differ from
// the view column: D_NUMER is kept as NUMER_DOKUMENTU and D_OPIS as UWAGI. Entries without it are
// read from the detail table. The list order is the view order.
QList<BufferColumn> headerColumns()
{
    QList<BufferColumn> c{
        text("TYP_DOKUMENTU", 5, "TYP_DOKUMENTU"),
        text("RODZAJ_DOKUMENTU", 1, "RODZAJ_DOKUMENTU"),
        col("D_ID_DOKUMENTU_ORYG", ValueType::BigId, 0, "ID_DOKUMENTU_ORYG"),
        text("D_NUMER", 30, "NUMER_DOKUMENTU"),
        text("D_WYROZNIK", 20),
        day("D_DATA_WYSTAWIENIA", "DATA_WYSTAWIENIA"),
        day("D_DATA_SPRZEDAZY"),
        day("D_DATA_WPLYWU"),
        day("D_TERMIN_PLAT"),
        text("D_FORMA_PLATNOSCI", 30),
        text("D_SYM_WAL", 3),
        col("D_KURS_WALUTY", ValueType::Rate8),
        text("D_OPIS", 500, "UWAGI"),
        text("D_TYP_PLATNIKA", 1),
        integer("KOD_KONTRAHENTA"),
        text("NAZWA1", 50),
        text("NAZWA", 200),
        text("ADRES", 100),
        text("NIP", 30),
        integer("KOD_PLATNIKA"),
        text("NAZWA1_PLATNIK", 50),
        text("NAZWA_PLATNIK", 200),
        text("ADRES_PLATNIK", 100),
        text("NIP_PLATNIK", 30),
        integer("KOD_PRACOWNIKA"),
        integer("ID_URZEDU"),
        integer("ID_KLASYFIKACJI"),
        integer("ID_KLASYFIKACJI_PLATNIK"),
        integer("ID_GRUPY"),
        integer("ID_GRUPY_PLATNIK"),
        integer("ID_KASY"),
        integer("ID_RACHUNKU"),
        col("D_ID_MAGAZYNU", ValueType::BigId),
        integer("D_ID_ROZRACHUNKU"),
        text("KONTO_WN_DOK", 60),
        text("KONTO_MA_DOK", 60),
        amount("D_NETTO"),
        amount("D_VAT"),
        amount("D_BRUTTO"),
        amount("D_NETTO_WAL"),
        amount("D_BRUTTO_WAL"),
    };
    addFields(c, "DOKUMENT_POLE");
    addFields(c, "KONTRAHENT_POLE");
    return c;
}

// The P_ prefix keeps line amounts apart from the header's D_ ones. ID_MAGAZYNU here and
// D_ID_MAGAZYNU in the header are two values with two variables, @id_magazynu and @d_id_magazynu.
QList<BufferColumn> lineColumns()
{
    QList<BufferColumn> c{
        text("P_NAZWA", 100),
        col("P_ILOSC", ValueType::Amount4),
        amount("P_NETTO"),
        amount("P_VAT"),
        amount("P_BRUTTO"),
        text("P_STAWKA", 10),
        integer("ID_STAWKI"),
        amount("P_NETTO_WAL"),
        amount("P_BRUTTO_WAL"),
        amount("P_WARTOSC_ZAKUPU"),
        col("ID_MAGAZYNU", ValueType::BigId),
        integer("ID_KATEGORII"),
    };
    addFields(c, "ARTYKUL_POLE");
    return c;
}

QList<BufferColumn> costLineColumns()
{
    return {text("K_NAZWA", 100), amount("K_KWOTA"), amount("K_KWOTA_WAL"), integer("K_ID_KATEGORII")};
}

// Each column goes through vatColumn, so a column added here must be wrapped too, or its variable
// may collide with one of the line view.
QList<BufferColumn> vatColumns()
{
    return {vatColumn(integer("ID_STAWKI")), vatColumn(amount("KW_NETTO")), vatColumn(amount("KW_PODATKU")),
            vatColumn(amount("KW_BRUTTO")), vatColumn(text("TYP_REJESTRU", 1))};
}

// Makes " nw " and "NW" the same kind; the list of kinds is compared exactly after this step.
QString normalisedKind(const QString &kindCode) { return kindCode.trimmed().toUpper(); }

} // namespace

// Many types fall onto three stored words: ids and day numbers count as whole numbers, amounts and
// rates as plain numbers. The words are data that buildVariables writes and compares, so changing
// one rewrites the stored definitions.
QString BufferColumn::typeWord() const
{
    switch (type) {
    case ValueType::Text:
        return QStringLiteral("tekst");
    case ValueType::Integer:
    case ValueType::BigId:
    case ValueType::Day:
        return QStringLiteral("liczba całkowita");
    case ValueType::Amount:
    case ValueType::Amount4:
    case ValueType::Rate8:
        return QStringLiteral("liczba");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new type is not handled.
    return {};
}

// Derived from scale: a type with decimals has 15 digits, the rest give 0. An Amount is therefore
// 15 and 2, a Day 0 and 0.
int BufferColumn::precision() const { return scale() > 0 ? 15 : 0; }

int BufferColumn::scale() const
{
    switch (type) {
    case ValueType::Amount:
        return 2;
    case ValueType::Amount4:
        return 4;
    case ValueType::Rate8:
        return 8;
    default:
        return 0;
    }
}

QString BufferColumn::sqlType() const
{
    switch (type) {
    case ValueType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case ValueType::Integer:
    case ValueType::Day:
        return QStringLiteral("INTEGER");
    case ValueType::BigId:
        return QStringLiteral("BIGINT");
    // Amount, Amount4 and Rate8 arrive here and become NUMERIC(15,2), NUMERIC(15,4) and
    // NUMERIC(15,8). A new type without decimals needs its own case, since precision and scale
    // would both be 0.
    default:
        return QStringLiteral("NUMERIC(%1,%2)").arg(precision()).arg(scale());
    }
}

// The counterpart of sqlType for table definitions. The two switches must agree on each type,
// otherwise the detail table and the SQL text describe the same value differently.
schema::Column BufferColumn::schemaColumn() const
{
    switch (type) {
    case ValueType::Text:
        return schema::varchar(name, size);
    case ValueType::Integer:
        return schema::integer(name);
    case ValueType::BigId:
        return schema::bigint(name);
    case ValueType::Day:
        return schema::day(name);
    case ValueType::Amount:
        return schema::amount(name);
    case ValueType::Amount4:
        return schema::amount4(name);
    case ValueType::Rate8:
        // The digits repeat what precision() and scale() give for Rate8, so a change there has to
        // be made here as well.
        return schema::numeric(name, 15, 8);
    }
    return schema::varchar(name, size);
}

const QStringList &bufferViewKinds()
{
    static const QStringList kinds{QStringLiteral("NW"), QStringLiteral("TW"), QStringLiteral("XML")};
    return kinds;
}

// An empty or unknown code is not in the list and gives false; callers then get empty column lists
// and not an error.
bool kindHasBufferViews(const QString &kindCode) { return bufferViewKinds().contains(normalisedKind(kindCode)); }

QStringList bufferKeyColumns(BufferView view)
{
    if (view == BufferView::Header)
        return {QStringLiteral("ID_DOKUMENTU")};
    return {QStringLiteral("ID_DOKUMENTU"), QStringLiteral("ID_POZYCJI")};
}

// Returned references stay valid for the whole run, because each list is a function static,
// including the empty one used for kinds without views.
const QList<BufferColumn> &bufferColumns(BufferView view, const QString &kindCode)
{
    // The three kinds that post through schemas share one document model for now.
    static const QList<BufferColumn> header = headerColumns();
    static const QList<BufferColumn> lines = lineColumns();
    static const QList<BufferColumn> costLines = costLineColumns();
    static const QList<BufferColumn> vat = vatColumns();
    static const QList<BufferColumn> none;
    // Tested before the view, so a kind outside the list gets no columns whichever view is asked
    // for.
    if (!kindHasBufferViews(kindCode))
        return none;
    switch (view) {
    case BufferView::Header:
        return header;
    case BufferView::Line:
        return lines;
    case BufferView::CostLine:
        return costLines;
    case BufferView::Vat:
        return vat;
    }
    return none;
}

// Cost lines and VAT rates also answer POZ; buildVariables tells them apart by the group and not
// by this location.
QString bufferLocation(BufferView view)
{
    return view == BufferView::Header ? QStringLiteral("NAG") : QStringLiteral("POZ");
}

QString bufferViewName(BufferView view, int source)
{
    // Indexed by the numeric value of the enum, so the order must follow BufferView exactly. Vat
    // is 3, and with source 7 the name is V_QJ_IMP_VAT_7.
    static const char *const names[] = {"NAG", "POZ", "PKO", "VAT"};
    return QStringLiteral("V_QJ_IMP_%1_%2").arg(QLatin1String(names[int(view)])).arg(source);
}

QString bufferDetailTable(BufferView view)
{
    switch (view) {
    case BufferView::Header:
        return QStringLiteral("IMP_NAG_DOK_DANE");
    case BufferView::Line:
        return QStringLiteral("IMP_POZ_DOK");
    case BufferView::CostLine:
        return QStringLiteral("IMP_POZ_KOSZT");
    case BufferView::Vat:
        return QStringLiteral("IMP_VAT");
    }
    return {};
}

// Walks the views in enum order and returns a copy of the first match, so the result does not
// depend on the static lists. " @D_NUMER " is trimmed and lowered to "@d_numer" and found in the
// header view. A kind without views has nothing to walk and gives nullopt.
std::optional<BufferVariable> findBufferVariable(const QString &kindCode, const QString &variable)
{
    const QString wanted = variable.trimmed().toLower();
    for (BufferView view : kBufferViews)
        for (const BufferColumn &column : bufferColumns(view, kindCode))
            if (column.variable == wanted)
                return BufferVariable{view, column};
    return std::nullopt;
}

// The captions also serve modelVariables as descriptions of stored definitions, matched by the
// variable's text. A Header entry has to name a column that headerColumns really contains, and its
// variable must be that column's name in lower case; Argument and Slot entries leave the column
// empty.
const QList<SystemVariable> &systemVariables()
{
    using S = SystemVariable;
    static const QList<SystemVariable> list{
        {QStringLiteral("Identyfikator lata obrotowego"), QStringLiteral("@id_lata_obrot"), {}, S::Argument, {}},
        {QStringLiteral("Identyfikator firmy"), QStringLiteral("@id_firmy"), QStringLiteral("Pole ID_FIRMY z tabeli FIRMA"), S::Argument, {}},
        {QStringLiteral("Identyfikator źródła danych"), QStringLiteral("@id_qj_zrdanych"), {}, S::Argument, {}},
        {QStringLiteral("Identyfikator transakcji"), QStringLiteral("@id_transakcji"), {}, S::Argument, {}},
        {QStringLiteral("Identyfikator dokumentu oryginalnego"), QStringLiteral("@d_id_dokumentu_oryg"), {}, S::Header, QStringLiteral("D_ID_DOKUMENTU_ORYG")},
        {QStringLiteral("Identyfikator dodanego dokumentu"), QStringLiteral("@id_nag_dok"), {}, S::Slot, {}},
        {QStringLiteral("Identyfikator urzędu"), QStringLiteral("@id_urzedu"), {}, S::Header, QStringLiteral("ID_URZEDU")},
        {QStringLiteral("Identyfikator klasyfikacji kontrahenta"), QStringLiteral("@id_klasyfikacji"), {}, S::Header, QStringLiteral("ID_KLASYFIKACJI")},
        {QStringLiteral("Identyfikator klasyfikacji płatnika"), QStringLiteral("@id_klasyfikacji_platnik"), {}, S::Header, QStringLiteral("ID_KLASYFIKACJI_PLATNIK")},
        {QStringLiteral("Identyfikator grupy kontrahenta"), QStringLiteral("@id_grupy"), {}, S::Header, QStringLiteral("ID_GRUPY")},
        {QStringLiteral("Identyfikator grupy płatnika"), QStringLiteral("@id_grupy_platnik"), {}, S::Header, QStringLiteral("ID_GRUPY_PLATNIK")},
        {QStringLiteral("Identyfikator kasy"), QStringLiteral("@id_kasy"), {}, S::Header, QStringLiteral("ID_KASY")},
        {QStringLiteral("Identyfikator rachunku"), QStringLiteral("@id_rachunku"), {}, S::Header, QStringLiteral("ID_RACHUNKU")},
        {QStringLiteral("Numer dokumentu"), QStringLiteral("@d_numer"), {}, S::Header, QStringLiteral("D_NUMER")},
        {QStringLiteral("Wyróżnik dokumentu"), QStringLiteral("@d_wyroznik"), {}, S::Header, QStringLiteral("D_WYROZNIK")},
        {QStringLiteral("Data wystawienia dokumentu"), QStringLiteral("@d_data_wystawienia"), {}, S::Header, QStringLiteral("D_DATA_WYSTAWIENIA")},
        {QStringLiteral("Data sprzedaży"), QStringLiteral("@d_data_sprzedazy"), {}, S::Header, QStringLiteral("D_DATA_SPRZEDAZY")},
        {QStringLiteral("Termin płatności"), QStringLiteral("@d_termin_plat"), {}, S::Header, QStringLiteral("D_TERMIN_PLAT")},
        {QStringLiteral("Forma płatności"), QStringLiteral("@d_forma_platnosci"), {}, S::Header, QStringLiteral("D_FORMA_PLATNOSCI")},
        {QStringLiteral("Symbol waluty"), QStringLiteral("@d_sym_wal"), {}, S::Header, QStringLiteral("D_SYM_WAL")},
        {QStringLiteral("Typ dokumentu Telvo"), QStringLiteral("@xv_kod_dokumentu"), {}, S::Slot, {}},
        {QStringLiteral("Kod dziennika"), QStringLiteral("@kod_paczki"), {}, S::Slot, {}},
        {QStringLiteral("Identyfikator dziennika"), QStringLiteral("@xv_id_paczka"), {}, S::Slot, {}},
        {QStringLiteral("Kod kontrahenta"), QStringLiteral("@kod_kontrahenta"), {}, S::Header, QStringLiteral("KOD_KONTRAHENTA")},
        {QStringLiteral("Nazwa kontrahenta (skrócona)"), QStringLiteral("@nazwa1"), {}, S::Header, QStringLiteral("NAZWA1")},
        {QStringLiteral("Nazwa kontrahenta (pełna)"), QStringLiteral("@nazwa"), {}, S::Header, QStringLiteral("NAZWA")},
        {QStringLiteral("Nazwa płatnika (skrócona)"), QStringLiteral("@nazwa1_platnik"), {}, S::Header, QStringLiteral("NAZWA1_PLATNIK")},
        {QStringLiteral("Nazwa płatnika (pełna)"), QStringLiteral("@nazwa_platnik"), {}, S::Header, QStringLiteral("NAZWA_PLATNIK")},
        {QStringLiteral("Adres kontrahenta"), QStringLiteral("@adres"), {}, S::Header, QStringLiteral("ADRES")},
        {QStringLiteral("Adres płatnika"), QStringLiteral("@adres_platnik"), {}, S::Header, QStringLiteral("ADRES_PLATNIK")},
        {QStringLiteral("NIP kontrahenta"), QStringLiteral("@nip"), {}, S::Header, QStringLiteral("NIP")},
        {QStringLiteral("NIP płatnika"), QStringLiteral("@nip_platnik"), {}, S::Header, QStringLiteral("NIP_PLATNIK")},
        {QStringLiteral("Kod płatnika"), QStringLiteral("@kod_platnika"), {}, S::Header, QStringLiteral("KOD_PLATNIKA")},
        {QStringLiteral("Kod pracownika"), QStringLiteral("@kod_pracownika"), {}, S::Header, QStringLiteral("KOD_PRACOWNIKA")},
        {QStringLiteral("Typ dokumentu"), QStringLiteral("@typ_dokumentu"), {}, S::Header, QStringLiteral("TYP_DOKUMENTU")},
        {QStringLiteral("Opis dokumentu"), QStringLiteral("@d_opis"), {}, S::Header, QStringLiteral("D_OPIS")},
        {QStringLiteral("Typ płatnika"), QStringLiteral("@d_typ_platnika"), QStringLiteral("u-urząd, k-kontrahent, p-pracownik"), S::Header,
         QStringLiteral("D_TYP_PLATNIKA")},
        {QStringLiteral("Konto Wn dla nagłówka"), QStringLiteral("@konto_wn_dok"),
         QStringLiteral("Dotyczy tworzenia dekretów z kwot pochodzących z nagłówka dokumentu"), S::Header, QStringLiteral("KONTO_WN_DOK")},
        {QStringLiteral("Konto Ma dla nagłówka"), QStringLiteral("@konto_ma_dok"),
         QStringLiteral("Dotyczy tworzenia dekretów z kwot pochodzących z nagłówka dokumentu"), S::Header, QStringLiteral("KONTO_MA_DOK")},
    };
    return list;
}

} // namespace server::posting
