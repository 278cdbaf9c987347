/*
 * Describes what can be posted for each family of documents and writes that description to the
 * database for one data source. buildDocumentTypes chooses the document types by source kind, lets
 * TreeWriter create the nodes of root, category and type, and has TypeMetaWriter add amounts,
 * descriptions, conditions, actions and parameters to each type. Those two writers only add rows
 * that are missing, so a repeated run leaves existing ones as they are. buildVariables works
 * differently: it brings the variable definitions in line with the model by inserting, updating
 * and deleting. attachDocumentTypesToSchemas links existing types to existing schemas, so it
 * belongs after the types are built.
 */
#include "MetaLayer.h"

#include "BufferModel.h"
#include "SourceKinds.h"

#include "platform/sql/Database.h"
#include "platform/text/KindLists.h"

#include <QHash>
#include <QSet>

namespace server::posting {

using platform::sql::Database;
using platform::sql::SqlError;
using namespace platform::text;

namespace {

// These signatures are both the category of a DocumentTypeDef and the signature of the category
// node. buildDocumentTypes matches the two by equality, and the value is stored in the tree, so
// changing one would create a second category node beside the old one.
const QString kSales = QStringLiteral("1H");
const QString kWarehouse = QStringLiteral("1M");
const QString kFinance = QStringLiteral("1F");

// The second member of each pair is SQL text that ends up in the value column, hence "1" and "0"
// as strings. The list is shared by the skip and VAT actions and by the parameter that leaves a
// rate out.
QList<MetaValue> yesNo()
{
    return {{QStringLiteral("Tak"), QStringLiteral("1")}, {QStringLiteral("Nie"), QStringLiteral("0")}};
}

// The letters have to match what D_TYP_PLATNIKA holds in the header view; the system variable
// @d_typ_platnika lists the same three.
QList<MetaValue> payerKinds()
{
    return {{QStringLiteral("Urząd"), QStringLiteral("u")},
            {QStringLiteral("Kontrahent"), QStringLiteral("k")},
            {QStringLiteral("Pracownik"), QStringLiteral("p")}};
}

// Keeps the order given, which matters because the stored texts are put together from the list in
// that order.
QStringList kinds(std::initializer_list<const char *> codes)
{
    QStringList list;
    for (const char *code : codes)
        list << QString::fromLatin1(code);
    return list;
}

// What invoices, corrections and receipts share: sales and purchases differ
// only in their prices, cost lines and analytics.
FamilyMeta invoiceMeta(bool purchase)
{
    FamilyMeta m;
    // Only purchases can be posted from cost lines. The amount and the description for PKO further
    // down depend on the same flag, so the three places must change together.
    m.postingKinds = purchase ? kinds({"NAG", "POZ", "PKO"}) : kinds({"NAG", "POZ"});
    m.analyticKinds = kinds({"MAG", "KAT", "KON", "PLA"});
    m.mergeLines = true;
    m.salePrices = !purchase;
    m.purchasePrices = purchase;
    // The third text is the formula in the ledger currency and the fourth the one in the
    // document's currency. The fourth is empty for VAT and for purchase value, because the buffer
    // views have no such currency column.
    m.amountTypes = {
        {QStringLiteral("Wartość brutto dokumentu"), QStringLiteral("Wartość brutto z nagłówka dokumentu"),
         QStringLiteral("@d_brutto"), QStringLiteral("@d_brutto_wal"), QStringLiteral("NAG")},
        {QStringLiteral("Wartość netto dokumentu"), QStringLiteral("Wartość netto z nagłówka dokumentu"),
         QStringLiteral("@d_netto"), QStringLiteral("@d_netto_wal"), QStringLiteral("NAG")},
        {QStringLiteral("Wartość VAT dokumentu"), QStringLiteral("Kwota podatku z nagłówka dokumentu"),
         QStringLiteral("@d_vat"), QString(), QStringLiteral("NAG")},
        {QStringLiteral("Wartość netto pozycji"), QStringLiteral("Wartość netto pozycji dokumentu"),
         QStringLiteral("@p_netto"), QStringLiteral("@p_netto_wal"), QStringLiteral("POZ")},
        {QStringLiteral("Wartość VAT pozycji"), QStringLiteral("Kwota podatku pozycji dokumentu"),
         QStringLiteral("@p_vat"), QString(), QStringLiteral("POZ")},
        {QStringLiteral("Wartość brutto pozycji"), QStringLiteral("Wartość brutto pozycji dokumentu"),
         QStringLiteral("@p_brutto"), QStringLiteral("@p_brutto_wal"), QStringLiteral("POZ")},
        {QStringLiteral("Wartość zakupu pozycji"), QStringLiteral("Wartość pozycji w cenach zakupu"),
         QStringLiteral("@p_wartosc_zakupu"), QString(), QStringLiteral("POZ")},
    };
    if (purchase)
        m.amountTypes << AmountTypeDef{QStringLiteral("Kwota pozycji kosztowej"), QStringLiteral("Kwota pozycji kosztowej dokumentu"),
                                        QStringLiteral("@k_kwota"), QStringLiteral("@k_kwota_wal"), QStringLiteral("PKO")};
    // Taken after the posting kinds are set, so for a purchase it includes PKO. A document number
    // can then describe a cost line posting as well.
    const QStringList all = m.postingKinds;
    // The formulas are SQL expressions. In SQL, joining with NULL gives NULL, so without COALESCE
    // a document that has no contractor name would lose its number from the description too.
    m.descriptionTypes = {
        {QStringLiteral("Numer dokumentu"), QStringLiteral("@d_numer"), all},
        {QStringLiteral("Opis dokumentu"), QStringLiteral("@d_opis"), all},
        {QStringLiteral("Numer dokumentu i kontrahent"), QStringLiteral("@d_numer || ' ' || COALESCE(@nazwa1, '')"), all},
        {QStringLiteral("Nazwa pozycji"), QStringLiteral("@p_nazwa"), kinds({"POZ"})},
        {QStringLiteral("Stawka VAT pozycji"), QStringLiteral("'VAT ' || @p_stawka || '%'"), kinds({"POZ"})},
    };
    if (purchase)
        m.descriptionTypes << DescriptionTypeDef{QStringLiteral("Nazwa pozycji kosztowej"), QStringLiteral("@k_nazwa"), kinds({"PKO"})};

    // The flags of a condition decide where it is offered, and TypeMetaWriter uses them to pick
    // the tables it writes to. This one is allowed for line postings only, as @p_stawka exists
    // only in the line view.
    ConditionKindDef rate{QStringLiteral("Stawka VAT"), QStringLiteral("P"), QStringLiteral("@p_stawka"), kinds({"POZ"})};
    rate.forCostCentres = true;
    ConditionKindDef warehouse{QStringLiteral("Magazyn"), QStringLiteral("LW"), QStringLiteral("@id_magazynu"), kinds({"POZ"})};
    warehouse.forCostCentres = true;
    // The choices come from the firm's warehouses when the types are built and not from a list
    // fixed here; valuesOf does the reading.
    warehouse.source = ValueSource::Warehouses;
    ConditionKindDef category{QStringLiteral("Kategoria"), QStringLiteral("P"), QStringLiteral("@id_kategorii"), kinds({"POZ"})};
    category.forCostCentres = true;
    ConditionKindDef contractor{QStringLiteral("Kod kontrahenta"), QStringLiteral("P"), QStringLiteral("@kod_kontrahenta"),
                                 kinds({"NAG", "POZ"})};
    contractor.forCostCentres = contractor.forDocumentParameters = contractor.forVatParameters = true;
    ConditionKindDef payment{QStringLiteral("Forma płatności"), QStringLiteral("P"), QStringLiteral("@d_forma_platnosci"),
                              kinds({"NAG", "POZ"})};
    payment.forDocumentParameters = true;
    ConditionKindDef currency{QStringLiteral("Symbol waluty"), QStringLiteral("P"), QStringLiteral("@d_sym_wal"), kinds({"NAG", "POZ"})};
    currency.forDocumentParameters = currency.forVatParameters = true;
    // Reads the VAT view, so it makes sense only for VAT parameters. Its posting kinds are empty
    // and forPostings is off: it still gets a row in the DEKR table, with 0 in the header, line
    // and posting flags, and is offered through the INNE table.
    ConditionKindDef rateRow{QStringLiteral("Stawka VAT rejestru"), QStringLiteral("P"), QStringLiteral("@v_id_stawki"), {}};
    rateRow.forPostings = false;
    rateRow.forVatParameters = true;
    m.conditionKinds = {rate, warehouse, category, contractor, payment, currency, rateRow};

    // Each target, such as @dekret_pomin, is a variable from procedureSlots. A new action needs
    // its slot there as well, because isProcedureVariable knows only the listed names.
    m.actionKinds = {
        {QStringLiteral("Pomiń dekret"), QStringLiteral("Dekret nie jest tworzony"), QStringLiteral("LW"), QStringLiteral("@dekret_pomin"),
         all, yesNo()},
        {QStringLiteral("Dekret VAT"), QStringLiteral("Zapis dotyczy podatku VAT"), QStringLiteral("LW"), QStringLiteral("@dekret_czy_vat"),
         all, yesNo()},
        {QStringLiteral("Rozrachunek"), QStringLiteral("Rozrachunek, do którego należy zapis"), QStringLiteral("LZ"),
         QStringLiteral("@dekret_id_rozrachunku"), all,
         {{QStringLiteral("Rozrachunek dokumentu"), QStringLiteral("@d_id_rozrachunku")}, {QStringLiteral("Bez rozrachunku"), QStringLiteral("0")}}},
    };
    // The values are SQL expressions assigned to the target slot, so a letter carries its own
    // quotes, as in 'S', while a variable stands bare. Objects with an empty value list get no
    // rows of choices. The number is part of the key under which an object is looked up, so
    // changing it adds a new object beside the stored one.
    m.parameterObjects = {
        {QStringLiteral("Kod dokumentu Telvo"), QStringLiteral("Typ dokumentu księgi, pod którym dokument zostanie zapisany"), 1,
         QStringLiteral("P"), QStringLiteral("@xv_kod_dokumentu"), {}},
        {QStringLiteral("Kod dziennika"), QStringLiteral("Dziennik, do którego dokument zostanie zapisany"), 1, QStringLiteral("P"),
         QStringLiteral("@kod_paczki"), {}},
        {QStringLiteral("Data wpływu"), QStringLiteral("Data wpływu dokumentu do księgi"), 1, QStringLiteral("LZ"),
         QStringLiteral("@dok_data_wplywu"),
         {{QStringLiteral("Data wystawienia"), QStringLiteral("@d_data_wystawienia")},
          {QStringLiteral("Data sprzedaży"), QStringLiteral("@d_data_sprzedazy")},
          {QStringLiteral("Data wpływu"), QStringLiteral("@d_data_wplywu")}}},
        {QStringLiteral("Typ rejestru VAT"), QStringLiteral("Rejestr VAT, do którego trafią stawki dokumentu"), 2, QStringLiteral("LW"),
         QStringLiteral("@vat_typ_rejestru"),
         {{QStringLiteral("Sprzedaż"), QStringLiteral("'S'")},
          {QStringLiteral("Zakup"), QStringLiteral("'Z'")},
          {QStringLiteral("Wewnątrzwspólnotowa dostawa"), QStringLiteral("'D'")},
          {QStringLiteral("Wewnątrzwspólnotowe nabycie"), QStringLiteral("'N'")}}},
        {QStringLiteral("Okres VAT"), QStringLiteral("Okres rejestru VAT"), 2, QStringLiteral("LZ"), QStringLiteral("@vat_data_okresu"),
         {{QStringLiteral("Okres daty wystawienia"), QStringLiteral("KB_OkresTelvoaZDaty(@d_data_wystawienia)")},
          {QStringLiteral("Okres daty wpływu"), QStringLiteral("KB_OkresTelvoaZDaty(@d_data_wplywu)")}}},
        {QStringLiteral("Pomiń VAT"), QStringLiteral("Stawka nie trafia do rejestru VAT"), 2, QStringLiteral("LW"),
         QStringLiteral("@vat_pomin"), yesNo()},
        {QStringLiteral("Termin płatności"), QStringLiteral("Termin płatności rozrachunku"), 3, QStringLiteral("LZ"),
         QStringLiteral("@dok_termin_plat"),
         {{QStringLiteral("Termin z dokumentu"), QStringLiteral("@d_termin_plat")},
          {QStringLiteral("Data wystawienia"), QStringLiteral("@d_data_wystawienia")}}},
    };
    return m;
}

// Warehouse documents have no currency formulas and no VAT parameters, so each currency formula is
// an empty string. Both net value and purchase value can be posted from lines, but only net value
// from the header.
FamilyMeta warehouseMeta()
{
    FamilyMeta m;
    m.postingKinds = kinds({"NAG", "POZ"});
    m.analyticKinds = kinds({"MAG", "MGS", "KAT", "KON"});
    m.mergeLines = true;
    m.purchasePrices = true;
    m.amountTypes = {
        {QStringLiteral("Wartość netto dokumentu"), QStringLiteral("Wartość netto z nagłówka dokumentu"), QStringLiteral("@d_netto"),
         QString(), QStringLiteral("NAG")},
        {QStringLiteral("Wartość netto pozycji"), QStringLiteral("Wartość netto pozycji dokumentu"), QStringLiteral("@p_netto"),
         QString(), QStringLiteral("POZ")},
        {QStringLiteral("Wartość zakupu pozycji"), QStringLiteral("Wartość pozycji w cenach zakupu"),
         QStringLiteral("@p_wartosc_zakupu"), QString(), QStringLiteral("POZ")},
    };
    m.descriptionTypes = {
        {QStringLiteral("Numer dokumentu"), QStringLiteral("@d_numer"), m.postingKinds},
        {QStringLiteral("Opis dokumentu"), QStringLiteral("@d_opis"), m.postingKinds},
        {QStringLiteral("Nazwa pozycji"), QStringLiteral("@p_nazwa"), kinds({"POZ"})},
    };
    // Uses the header's warehouse, @d_id_magazynu, and can therefore serve both header and line
    // postings. The invoice condition of the same name reads the line's @id_magazynu and is
    // limited to lines.
    ConditionKindDef warehouse{QStringLiteral("Magazyn"), QStringLiteral("LW"), QStringLiteral("@d_id_magazynu"), kinds({"NAG", "POZ"})};
    warehouse.forCostCentres = warehouse.forDocumentParameters = true;
    warehouse.source = ValueSource::Warehouses;
    ConditionKindDef category{QStringLiteral("Kategoria"), QStringLiteral("P"), QStringLiteral("@id_kategorii"), kinds({"POZ"})};
    category.forCostCentres = true;
    ConditionKindDef contractor{QStringLiteral("Kod kontrahenta"), QStringLiteral("P"), QStringLiteral("@kod_kontrahenta"),
                                 kinds({"NAG", "POZ"})};
    contractor.forCostCentres = contractor.forDocumentParameters = true;
    m.conditionKinds = {warehouse, category, contractor};
    m.actionKinds = {{QStringLiteral("Pomiń dekret"), QStringLiteral("Dekret nie jest tworzony"), QStringLiteral("LW"),
                      QStringLiteral("@dekret_pomin"), m.postingKinds, yesNo()}};
    m.parameterObjects = {
        {QStringLiteral("Kod dokumentu Telvo"), QStringLiteral("Typ dokumentu księgi, pod którym dokument zostanie zapisany"), 1,
         QStringLiteral("P"), QStringLiteral("@xv_kod_dokumentu"), {}},
        {QStringLiteral("Kod dziennika"), QStringLiteral("Dziennik, do którego dokument zostanie zapisany"), 1, QStringLiteral("P"),
         QStringLiteral("@kod_paczki"), {}},
    };
    return m;
}

// Cash, bank and other financial documents: one amount, posted from the header.
FamilyMeta financeMeta(Family family)
{
    FamilyMeta m;
    m.postingKinds = kinds({"NAG"});
    // The analytics follow the place where the money moves: a cash document offers KAS, a bank
    // document RNK. The remaining finance family offers both, but without PRA.
    if (family == Family::Cash)
        m.analyticKinds = kinds({"KAS", "KON", "PLA", "PRA"});
    else if (family == Family::Bank)
        m.analyticKinds = kinds({"RNK", "KON", "PLA", "PRA"});
    else
        m.analyticKinds = kinds({"KAS", "RNK", "KON", "PLA"});
    // The gross columns carry the single amount of the operation, so D_BRUTTO has to be filled for
    // finance documents too.
    m.amountTypes = {{QStringLiteral("Kwota dokumentu"), QStringLiteral("Kwota operacji"), QStringLiteral("@d_brutto"),
                      QStringLiteral("@d_brutto_wal"), QStringLiteral("NAG")}};
    m.descriptionTypes = {
        {QStringLiteral("Numer dokumentu"), QStringLiteral("@d_numer"), m.postingKinds},
        {QStringLiteral("Tytuł operacji"), QStringLiteral("@d_opis"), m.postingKinds},
        {QStringLiteral("Numer dokumentu i płatnik"), QStringLiteral("@d_numer || ' ' || COALESCE(@nazwa1_platnik, '')"), m.postingKinds},
    };
    ConditionKindDef payer{QStringLiteral("Typ płatnika"), QStringLiteral("LW"), QStringLiteral("@d_typ_platnika"), kinds({"NAG"})};
    payer.forDocumentParameters = true;
    // A fixed list of values, in contrast to the cash desk and bank account conditions below,
    // whose choices are read from the firm's tables.
    payer.values = payerKinds();
    ConditionKindDef contractor{QStringLiteral("Kod kontrahenta"), QStringLiteral("P"), QStringLiteral("@kod_kontrahenta"), kinds({"NAG"})};
    contractor.forCostCentres = contractor.forDocumentParameters = true;
    ConditionKindDef currency{QStringLiteral("Symbol waluty"), QStringLiteral("P"), QStringLiteral("@d_sym_wal"), kinds({"NAG"})};
    currency.forDocumentParameters = true;
    m.conditionKinds = {payer, contractor, currency};
    // Prepending puts the place of payment first. For OtherFinance both blocks run, and the second
    // one lands in front, giving the order account, desk, payer, contractor, currency. A cash
    // document starts with the desk and a bank document with the account.
    if (family == Family::Cash || family == Family::OtherFinance) {
        ConditionKindDef desk{QStringLiteral("Kasa"), QStringLiteral("LW"), QStringLiteral("@id_kasy"), kinds({"NAG"})};
        desk.forDocumentParameters = true;
        desk.source = ValueSource::CashDesks;
        m.conditionKinds.prepend(desk);
    }
    if (family == Family::Bank || family == Family::OtherFinance) {
        ConditionKindDef account{QStringLiteral("Rachunek bankowy"), QStringLiteral("LW"), QStringLiteral("@id_rachunku"), kinds({"NAG"})};
        account.forDocumentParameters = true;
        account.source = ValueSource::BankAccounts;
        m.conditionKinds.prepend(account);
    }
    m.actionKinds = {
        {QStringLiteral("Pomiń dekret"), QStringLiteral("Dekret nie jest tworzony"), QStringLiteral("LW"), QStringLiteral("@dekret_pomin"),
         m.postingKinds, yesNo()},
        {QStringLiteral("Rozrachunek"), QStringLiteral("Rozrachunek, do którego należy zapis"), QStringLiteral("LZ"),
         QStringLiteral("@dekret_id_rozrachunku"), m.postingKinds,
         {{QStringLiteral("Rozrachunek dokumentu"), QStringLiteral("@d_id_rozrachunku")}, {QStringLiteral("Bez rozrachunku"), QStringLiteral("0")}}},
    };
    m.parameterObjects = {
        {QStringLiteral("Kod dokumentu Telvo"), QStringLiteral("Typ dokumentu księgi, pod którym dokument zostanie zapisany"), 1,
         QStringLiteral("P"), QStringLiteral("@xv_kod_dokumentu"), {}},
        {QStringLiteral("Kod dziennika"), QStringLiteral("Dziennik, do którego dokument zostanie zapisany"), 1, QStringLiteral("P"),
         QStringLiteral("@kod_paczki"), {}},
        {QStringLiteral("Termin płatności"), QStringLiteral("Termin płatności rozrachunku"), 3, QStringLiteral("LZ"),
         QStringLiteral("@dok_termin_plat"),
         {{QStringLiteral("Termin z dokumentu"), QStringLiteral("@d_termin_plat")},
          {QStringLiteral("Data dokumentu"), QStringLiteral("@d_data_wystawienia")}}},
    };
    return m;
}

// The three finance families come out through default, so a new family would be filed under
// finance unless it gets a case of its own.
QString categoryOf(Family family)
{
    switch (family) {
    case Family::SalesInvoice:
    case Family::PurchaseInvoice:
    case Family::Receipt:
        return kSales;
    case Family::Warehouse:
        return kWarehouse;
    default:
        return kFinance;
    }
}

// A null value turns into an empty string, which lets the callers test for emptiness without
// looking at null separately.
QString trimmed(const QVariant &value) { return value.toString().trimmed(); }

} // namespace

// The order here is the order in which buildDocumentTypes creates the category nodes, and so the
// order of their numbers in the tree of a new source.
const QList<Category> &categories()
{
    static const QList<Category> list{
        {kSales, QStringLiteral("DOKUMENTY HANDLOWE")},
        {kWarehouse, QStringLiteral("DOKUMENTY MAGAZYNOWE")},
        {kFinance, QStringLiteral("DOKUMENTY FINANSOWE")},
    };
    return list;
}

// Each description is built once and shared by all the types of its family, so the returned
// reference stays valid and must be treated as read-only. Receipts use the sales description
// unchanged; giving them something of their own means a separate static here.
const FamilyMeta &familyMeta(Family family)
{
    static const FamilyMeta sales = invoiceMeta(false);
    static const FamilyMeta purchase = invoiceMeta(true);
    static const FamilyMeta warehouse = warehouseMeta();
    static const FamilyMeta cash = financeMeta(Family::Cash);
    static const FamilyMeta bank = financeMeta(Family::Bank);
    static const FamilyMeta other = financeMeta(Family::OtherFinance);
    switch (family) {
    case Family::SalesInvoice:
    case Family::Receipt:
        return sales;
    case Family::PurchaseInvoice:
        return purchase;
    case Family::Warehouse:
        return warehouse;
    case Family::Cash:
        return cash;
    case Family::Bank:
        return bank;
    case Family::OtherFinance:
        return other;
    }
    // Only a value outside the enum gets here, because the switch covers each family.
    return sales;
}

// The signatures are fixed because the modules have fixed documents. The order of the calls sets
// the order of the types within their category. With both flags off the list is empty, and
// buildDocumentTypes then creates nothing but the root node.
QList<DocumentTypeDef> ledgerModuleTypes(bool cashModule, bool invoiceModule)
{
    QList<DocumentTypeDef> types;
    auto add = [&types](const char *signature, const char *name, Family family) {
        // The names contain Polish letters in UTF-8, so fromLatin1, used for plain codes
        // elsewhere, would garble them.
        types << DocumentTypeDef{QString::fromUtf8(signature), QString::fromUtf8(name), categoryOf(family), family};
    };
    if (invoiceModule) {
        add("FS", "Faktura sprzedaży", Family::SalesInvoice);
        add("FSK", "Korekta faktury sprzedaży", Family::SalesInvoice);
        add("FZ", "Faktura zakupu", Family::PurchaseInvoice);
        add("FZK", "Korekta faktury zakupu", Family::PurchaseInvoice);
        add("PAR", "Paragon", Family::Receipt);
        add("PZ", "Przyjęcie zewnętrzne", Family::Warehouse);
        add("WZ", "Wydanie zewnętrzne", Family::Warehouse);
    }
    if (cashModule) {
        add("KP", "Kasa przyjmie", Family::Cash);
        add("KW", "Kasa wypłaci", Family::Cash);
        add("BP", "Bank przyjmie", Family::Bank);
        add("BW", "Bank wypłaci", Family::Bank);
    }
    return types;
}

// Reads the firm's own type tables instead of a fixed list. Trade, warehouse and finance types are
// added in that order, and within each query the row order decides both the tree order and which
// of two equal signatures is kept.
QList<DocumentTypeDef> tradeProductTypes(Database &db, int firm)
{
    QList<DocumentTypeDef> types;
    QSet<QString> taken;
    auto add = [&](const QVariant &signature, const QVariant &name, Family family) {
        // The lengths are cut before the duplicate check, so the check sees what will be stored.
        // Two signatures "ABCDE1" and "ABCDE2" both become "ABCDE", and the second is skipped.
        DocumentTypeDef def{trimmed(signature).left(5), trimmed(name).left(48), categoryOf(family), family};
        // The key holds the category as well, so the same signature may appear once among trade
        // and once among warehouse documents. A blank signature is dropped, since the tree finds
        // its nodes by signature.
        if (def.signature.isEmpty() || taken.contains(def.category + QLatin1Char('/') + def.signature))
            return;
        taken.insert(def.category + QLatin1Char('/') + def.signature);
        types << def;
    };
    // Inactive types and those with an order number of 0 or less are left out, as is DRS in either
    // letter case and with trailing blanks.
    const auto trade = db.select(QStringLiteral("SELECT SYGNATURA, NAZWA, TYP_DOKUMENTU FROM TYP_DOKUMENTU_HANDLOWEGO "
                                                "WHERE ID_FIRMY = ? AND AKTYWNY = 1 AND KOLEJNOSC > 0 "
                                                "AND UPPER(RTRIM(SYGNATURA)) <> 'DRS' ORDER BY KOLEJNOSC, ID_TYPU"),
                                 {firm});
    // Only the letter Z means a purchase. Other contents, an empty one included, count as sales.
    for (const auto &row : trade.rows)
        add(row[0], row[1], trimmed(row[2]) == QLatin1String("Z") ? Family::PurchaseInvoice : Family::SalesInvoice);
    // COALESCE is needed because NULL compared with a text is not true in SQL; without it a type
    // that has no RODZAJ would be dropped together with the orders.
    const auto warehouse = db.select(QStringLiteral("SELECT SYGNATURA, NAZWA FROM TYP_DOKUMENTU_MAGAZYNOWEGO WHERE ID_FIRMY = ? "
                                                    "AND COALESCE(RODZAJ, '') <> 'Zamówienie' ORDER BY KOLEJNOSC, ID_TYPU"),
                                     {firm});
    for (const auto &row : warehouse.rows)
        add(row[0], row[1], Family::Warehouse);
    const auto finance = db.select(QStringLiteral("SELECT SYGNATURA, NAZWA, RODZAJ_OPERACJI FROM TYP_DOKUMENTU_FINANSOWEGO "
                                                  "WHERE ID_FIRMY = ? ORDER BY ID_TYPU"),
                                   {firm});
    for (const auto &row : finance.rows) {
        const QString operation = trimmed(row[2]);
        // The comparison is exact and in lower case: k is cash, b is bank, and the rest, an empty
        // value included, goes to OtherFinance.
        add(row[0], row[1],
            operation == QLatin1String("k") ? Family::Cash : operation == QLatin1String("b") ? Family::Bank : Family::OtherFinance);
    }
    return types;
}

// The names are kept in lower case because isProcedureVariable lowers its input before comparing.
// The size is 0 as all of them are whole numbers. modelVariables turns each entry into a stored
// definition, so an entry removed here is deleted from the sources at their next buildVariables.
const QList<ProcedureVariable> &procedureArguments()
{
    static const QList<ProcedureVariable> list{
        {QStringLiteral("@id_dokumentu"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Identyfikator dokumentu w buforze")},
        {QStringLiteral("@id_firmy"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Pole ID_FIRMY z tabeli FIRMA")},
        {QStringLiteral("@id_qj_zrdanych"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Identyfikator źródła danych")},
        {QStringLiteral("@id_schematu"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Identyfikator schematu księgowania")},
        {QStringLiteral("@id_transakcji"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Identyfikator transakcji")},
        {QStringLiteral("@data_dzisiejsza"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Data bieżąca")},
        {QStringLiteral("@id_lata_obrot"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Identyfikator lata obrotowego")},
        {QStringLiteral("@data_okresu_programu"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Okres bieżący programu")},
        {QStringLiteral("@data_robocza"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Data robocza")},
        {QStringLiteral("@tryb"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("0 księgowanie, 1 podgląd")},
    };
    return list;
}

// These are the names that actions and parameter objects write to through their target. Text slots
// state their length, for example 6 for the journal code, and whole numbers have 0.
const QList<ProcedureVariable> &procedureSlots()
{
    static const QList<ProcedureVariable> list{
        {QStringLiteral("@id_nag_dok"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Identyfikator dodanego dokumentu")},
        {QStringLiteral("@xv_kod_dokumentu"), QStringLiteral("tekst"), 6, QStringLiteral("Typ dokumentu Telvo")},
        {QStringLiteral("@kod_paczki"), QStringLiteral("tekst"), 6, QStringLiteral("Kod dziennika")},
        {QStringLiteral("@xv_id_paczka"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Identyfikator dziennika")},
        {QStringLiteral("@dok_data_biezaca"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Data bieżąca dokumentu księgi")},
        {QStringLiteral("@dok_data_okresu"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Okres dokumentu księgi")},
        {QStringLiteral("@dok_data_wplywu"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Data wpływu dokumentu księgi")},
        {QStringLiteral("@dok_data_oper_gosp"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Data operacji gospodarczej")},
        {QStringLiteral("@dok_termin_plat"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Termin płatności")},
        {QStringLiteral("@vat_data_okresu"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Okres rejestru VAT")},
        {QStringLiteral("@vat_typ_rejestru"), QStringLiteral("tekst"), 1, QStringLiteral("Typ rejestru VAT")},
        {QStringLiteral("@vat_id_grupy"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Grupa VAT")},
        {QStringLiteral("@vat_cecha1"), QStringLiteral("tekst"), 10, QStringLiteral("Cecha 1 zapisu VAT")},
        {QStringLiteral("@vat_cecha2"), QStringLiteral("tekst"), 10, QStringLiteral("Cecha 2 zapisu VAT")},
        {QStringLiteral("@vat_cecha3"), QStringLiteral("tekst"), 10, QStringLiteral("Cecha 3 zapisu VAT")},
        {QStringLiteral("@vat_cecha4"), QStringLiteral("tekst"), 10, QStringLiteral("Cecha 4 zapisu VAT")},
        {QStringLiteral("@vat_pomin"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("1: zapis VAT jest pomijany")},
        {QStringLiteral("@dekret_czy_vat"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("1: dekret dotyczy podatku VAT")},
        {QStringLiteral("@dekret_id_rozrachunku"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("Rozrachunek dekretu")},
        {QStringLiteral("@dekret_pomin"), QStringLiteral("liczba całkowita"), 0, QStringLiteral("1: dekret jest pomijany")},
    };
    return list;
}

// True for arguments and slots alike, so " @TRYB " is recognised. Columns of the buffer views are
// not covered here; findBufferVariable answers for those.
bool isProcedureVariable(const QString &name)
{
    const QString wanted = name.trimmed().toLower();
    // Taking addresses is fine because both functions return references to statics, and it avoids
    // copying the lists for each lookup.
    for (const QList<ProcedureVariable> *list : {&procedureArguments(), &procedureSlots()})
        for (const ProcedureVariable &variable : *list)
            if (variable.name == wanted)
                return true;
    return false;
}

// The codes have to match the groups that modelVariables gives its rows, otherwise a variable
// would point to a group that does not exist. The last text is the sort code: 99 leaves room for
// further groups before the user's own.
const QList<VariableGroup> &variableGroups()
{
    static const QList<VariableGroup> list{
        {QStringLiteral("NAG"), QStringLiteral("Zmienne nagłówka dokumentu"), QStringLiteral("01")},
        {QStringLiteral("POZ"), QStringLiteral("Zmienne pozycji dokumentu"), QStringLiteral("02")},
        {QStringLiteral("PKO"), QStringLiteral("Zmienne pozycji kosztowych"), QStringLiteral("03")},
        {QStringLiteral("VAT"), QStringLiteral("Zmienne stawek VAT"), QStringLiteral("04")},
        {QStringLiteral("SYS"), QStringLiteral("Zmienne procedury dekretującej"), QStringLiteral("05")},
        {kUserVariableGroup, QStringLiteral("Zmienne użytkownika"), QStringLiteral("99")},
    };
    return list;
}

// ---------------------------------------------------------------- builders

namespace {

// Gives the choices of a condition as name and value. Fixed lists pass straight through without a
// query. For the other sources the id becomes the value and the name is what the user sees,
// limited to the firm; a firm without such rows gets an empty list.
QList<MetaValue> valuesOf(Database &db, int firm, ValueSource source, const QList<MetaValue> &fixed)
{
    QString sql;
    switch (source) {
    case ValueSource::Fixed:
        return fixed;
    case ValueSource::Warehouses:
        sql = QStringLiteral("SELECT ID_MAGAZYNU, NAZWA FROM MAGAZYN WHERE ID_FIRMY = ? ORDER BY ID_MAGAZYNU");
        break;
    case ValueSource::CashDesks:
        sql = QStringLiteral("SELECT ID_KASY, NAZWA FROM KASY_FIRMY WHERE ID_FIRMY = ? ORDER BY ID_KASY");
        break;
    case ValueSource::BankAccounts:
        sql = QStringLiteral("SELECT ID_RACHUNKU, NAZWA FROM RACHUNEK_FIRMY WHERE ID_FIRMY = ? ORDER BY ID_RACHUNKU");
        break;
    }
    QList<MetaValue> values;
    // The query selects the id first, while MetaValue takes the name first, hence the swapped
    // indexes.
    for (const auto &row : db.select(sql, {firm}).rows)
        values << MetaValue{row[1].toString(), row[0].toString()};
    return values;
}

// Each code is followed by a bar, the last one too: NAG and POZ give "NAG|POZ|", and an empty list
// gives an empty text.
QString kindText(const QStringList &codes)
{
    QString text;
    for (const QString &code : codes)
        text += code + QLatin1Char('|');
    return text;
}

// A null result means that no row was found. That holds only while the first selected column
// cannot be NULL, so the callers select a key column or the constant 1.
QVariant idWhere(Database &db, const QString &sql, const QVariantList &values)
{
    const auto rows = db.select(sql, values);
    return rows.isEmpty() ? QVariant() : rows.rows.first().first();
}

// Writes one family's description to one document type. Each item is looked up by its natural key
// and inserted only when missing, so stored ids stay stable for whatever refers to them. The
// reverse side is that a formula changed in the code does not reach a type that already has the
// row, and a renamed item is added beside the old one. The counters grow only when a row is
// inserted; the class keeps references, so the database and the counts must outlive it.
class TypeMetaWriter {
public:
    TypeMetaWriter(Database &db, int firm, BuildCounts &counts) : m_db(db), m_firm(firm), m_counts(counts) {}

    void write(qint64 type, const FamilyMeta &meta)
    {
        for (const AmountTypeDef &a : meta.amountTypes) {
            // The posting kind belongs to the key, so the same name may exist once for the header
            // and once for lines.
            if (!idWhere(m_db, QStringLiteral("SELECT ID_TYPU_KWOTY FROM QJD_TYP_KWOTY WHERE ID_TYPU_DOK = ? AND NAZWA = ? AND TYP_DEKRETU = ?"),
                         {type, a.name, a.postingKind})
                     .isNull())
                continue;
            m_db.exec(QStringLiteral("INSERT INTO QJD_TYP_KWOTY (ID_TYPU_DOK, NAZWA, OPIS, FORMULA_SQL, FORMULA_SQL_WAL, TYP_DEKRETU) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {type, a.name, a.description, a.formula, a.currencyFormula, a.postingKind});
            ++m_counts.amountTypes;
        }
        for (const DescriptionTypeDef &d : meta.descriptionTypes) {
            // The key is type and name only; the posting kinds are not part of it. One description
            // row therefore serves several kinds through its list.
            if (!idWhere(m_db, QStringLiteral("SELECT ID_TYPU_OPISU FROM QJD_TYP_OPISU WHERE ID_TYPU_DOK = ? AND NAZWA = ?"), {type, d.name})
                     .isNull())
                continue;
            m_db.exec(QStringLiteral("INSERT INTO QJD_TYP_OPISU (ID_TYPU_DOK, NAZWA, FORMULA, TYPY_DEKRETOW) VALUES (?, ?, ?, ?)"),
                      {type, d.name, d.formula, kindListText(d.postingKinds)});
            ++m_counts.descriptionTypes;
        }
        for (const ConditionKindDef &c : meta.conditionKinds) {
            // Read once per condition and then reused for up to three tables, which saves
            // repeating the query on warehouses, desks or accounts.
            const QList<MetaValue> values = valuesOf(m_db, m_firm, c.source, c.values);
            // The DEKR table gets each condition, even one that is not for postings; its DOST_DEKR
            // column is then 0.
            writeConditionKind(QStringLiteral("DEKR"), type, c, values);
            if (c.forCostCentres)
                writeConditionKind(QStringLiteral("MPK"), type, c, values);
            // Document and VAT parameters share the INNE table, so one call covers both, and the
            // DOST_PAR_DOK and DOST_PAR_VAT columns tell them apart. Two separate conditions here
            // would call the writer twice for a kind with both flags.
            if (c.forDocumentParameters || c.forVatParameters)
                writeConditionKind(QStringLiteral("INNE"), type, c, values);
        }
        for (const ActionKindDef &a : meta.actionKinds) {
            // The id is needed even if the action exists, because its choices are checked
            // afterwards. A choice newly added to the code thus reaches actions stored by an
            // earlier run.
            QVariant id = idWhere(m_db, QStringLiteral("SELECT ID_RODZAJU_WART FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_TYPU_DOK = ? AND NAZWA = ?"),
                                  {type, a.name});
            if (id.isNull()) {
                const bool header = a.postingKinds.contains(QStringLiteral("NAG"));
                // A cost line counts as a line here. A purchase action for NAG, POZ and PKO stores
                // 1 in both flags, and the full list goes to TYP_DEKRETU as "NAG|POZ|PKO|".
                const bool lines = a.postingKinds.contains(QStringLiteral("POZ")) || a.postingKinds.contains(QStringLiteral("PKO"));
                id = m_db.insertReturningId(
                    QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, FUNKCJA_PD, TYP_FPD, FUNKCJA_ZD, TYP_FZD, OPIS, "
                                   "RODZ_DLA_POZYCJI, RODZ_DLA_NAGLOWKA, SQL, DEKLARACJA_ZMIENNEJ, TYP_DEKRETU) "
                                   "VALUES (?, ?, '', ?, ?, 'Z', ?, ?, ?, '', 0, ?) RETURNING ID_RODZAJU_WART"),
                    {type, a.name, a.valueType, a.target, a.description, lines ? 1 : 0, header ? 1 : 0, kindText(a.postingKinds)});
                ++m_counts.actionKinds;
            }
            writeListValues(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), id, a.values);
        }
        for (const ParameterObjectDef &p : meta.parameterObjects) {
            // DOTYCZY is part of the key, so one name can exist separately under different
            // numbers.
            QVariant id = idWhere(m_db, QStringLiteral("SELECT ID_OBIEKTU FROM QJD_OBIEKTY_INNE WHERE ID_TYPU_DOK = ? AND NAZWA = ? AND DOTYCZY = ?"),
                                  {type, p.name, p.appliesTo});
            if (id.isNull()) {
                id = m_db.insertReturningId(
                    QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, OPIS, FUNKCJA_PD, TYP_FPD, SQL, NAZWA_ZMIENNEJ_O, "
                                   "TYP_FZD, DEKLARACJA_ZMIENNEJ) VALUES (?, ?, ?, ?, '', ?, '', ?, 'Z', 0) RETURNING ID_OBIEKTU"),
                    {type, p.name, p.appliesTo, p.description, p.valueType, p.target});
                ++m_counts.parameterObjects;
            }
            writeListValues(QStringLiteral("QJD_FUNKCJE_INNE"), QStringLiteral("ID_OBIEKTU"), id, p.values);
        }
    }

private:
    // The suffix selects a pair of tables with the same layout, one for the condition kinds and
    // one for their values. Table names cannot be bound as parameters, so they are inserted into
    // the text; the suffix comes only from the literals in write.
    void writeConditionKind(const QString &suffix, qint64 type, const ConditionKindDef &c, const QList<MetaValue> &values)
    {
        const QString kinds = QStringLiteral("QJD_RODZAJ_WARUNKU_") + suffix;
        QVariant id = idWhere(m_db, QStringLiteral("SELECT ID_RODZAJU_WARUNKU FROM %1 WHERE ID_TYPU_DOK = ? AND NAZWA = ?").arg(kinds),
                              {type, c.name});
        if (id.isNull()) {
            id = m_db.insertReturningId(
                QStringLiteral("INSERT INTO %1 (ID_TYPU_DOK, NAZWA, FUNKCJA_PD, TYP_FPD, NAZWA_ZMIENNEJ, WAR_DLA_NAGLOWKA, WAR_DLA_POZYCJI, "
                               "TYP_DEKRETU, DOST_DEKR, DOST_MPK, DOST_PAR_DOK, DOST_PAR_VAT) "
                               "VALUES (?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID_RODZAJU_WARUNKU")
                    .arg(kinds),
                {type, c.name, c.valueType, c.variable, c.postingKinds.contains(QStringLiteral("NAG")) ? 1 : 0,
                 c.postingKinds.contains(QStringLiteral("POZ")) ? 1 : 0, kindText(c.postingKinds), c.forPostings ? 1 : 0,
                 c.forCostCentres ? 1 : 0, c.forDocumentParameters ? 1 : 0, c.forVatParameters ? 1 : 0});
            ++m_counts.conditionKinds;
        }
        // Runs for existing kinds as well, so a warehouse, desk or account added since the last
        // run appears among the choices. Values that have disappeared from the source table stay.
        const QString valueTable = QStringLiteral("QJD_WARUNEK_") + suffix;
        for (const MetaValue &v : values) {
            // The value, not the name, identifies a choice. A warehouse renamed later is therefore
            // found by its id and keeps the name stored first.
            if (!idWhere(m_db, QStringLiteral("SELECT ID_WARUNKU FROM %1 WHERE ID_RODZAJU_WARUNKU = ? AND ID_WARTOSCI_IMP = ?").arg(valueTable),
                         {id, v.value})
                     .isNull())
                continue;
            m_db.exec(QStringLiteral("INSERT INTO %1 (ID_RODZAJU_WARUNKU, NAZWA, OPIS, ID_WARTOSCI_IMP) VALUES (?, ?, '', ?)").arg(valueTable),
                      {id, v.name.left(70), v.value.left(50)});
            ++m_counts.conditionValues;
        }
    }

    // Shared by actions and parameter objects, whose choice tables differ only in the table name
    // and the owner column. Here the name is the key, so changing only the expression behind a
    // name does not update the stored row. These rows are not counted in BuildCounts.
    void writeListValues(const QString &table, const QString &ownerColumn, const QVariant &owner, const QList<MetaValue> &values)
    {
        for (const MetaValue &v : values) {
            if (!idWhere(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND NAZWA = ?").arg(table, ownerColumn), {owner, v.name}).isNull())
                continue;
            m_db.exec(QStringLiteral("INSERT INTO %1 (%2, NAZWA, NAZWA_ZMIENNEJ_F) VALUES (?, ?, ?)").arg(table, ownerColumn),
                      {owner, v.name, v.value});
        }
    }

    Database &m_db;
    int m_firm;
    BuildCounts &m_counts;
};

// What a child needs to know of its parent: the path to extend and the level to count from. The
// root has level 0.
struct TreeNode {
    qint64 id = 0;
    QString tree;
    int level = 0;
};

// Creates the nodes of one source and gives out their path numbers. The number runs through the
// whole source and does not restart under each parent, so the last part of a path is unique for
// nodes made this way. The counter is read once in the constructor, so two writers working on the
// same source at the same time would hand out the same numbers.
class TreeWriter {
public:
    TreeWriter(Database &db, int source, BuildCounts &counts) : m_db(db), m_source(source), m_counts(counts)
    {
        // A path consists of four-character parts, and the last part starts at level times four
        // plus one: for level 2 that is position 9. The highest last part plus one is the next
        // number; a source without nodes has MAX of NULL, which COALESCE turns into 0, so it
        // starts at 1.
        m_next = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(SUBSTR(TREE, POZIOM * 4 + 1, 4) AS INTEGER)), 0) + 1 "
                                            "FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ?"),
                             {source})
                     .toInt();
    }

    // The node of that signature under that parent, added below the parent node when missing.
    TreeNode ensure(const QString &signature, const QString &name, const QString &parentSignature, const TreeNode *parent,
                    const FamilyMeta *meta)
    {
        // The parent's signature is part of the key, so the same signature may stand under two
        // categories. A node that exists is returned as stored, and a changed name or changed
        // flags are not written to it.
        const auto rows = m_db.select(QStringLiteral("SELECT ID_TYPU_DOK, TREE, POZIOM FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                     "AND TYP_DOKUMENTU = ? AND TYP_NADRZEDNY = ?"),
                                      {m_source, signature, parentSignature});
        if (!rows.isEmpty())
            return {rows.rows[0][0].toLongLong(), rows.rows[0][1].toString(), rows.rows[0][2].toInt()};
        TreeNode node;
        node.level = parent ? parent->level + 1 : 0;
        // The number is padded to four digits, so 7 becomes "0007" and paths sort as text in the
        // order of creation. The root takes the fixed path and uses no number.
        node.tree = parent ? parent->tree + QStringLiteral("%1").arg(m_next++, 4, 10, QLatin1Char('0')) : kBaseTypeTree;
        // Keeps number 1 back when the root is the first node of a source. With both ledger
        // modules on, the category 1H then gets 0002, its five types 0003 to 0007, and the
        // category 1M 0008.
        if (!parent && m_next <= 1)
            m_next = 2;
        // The root and the categories come without a description, so they store 0 in the posting,
        // merging and price flags. Only real document types can carry postings.
        const QString postingKinds = meta ? kindListText(meta->postingKinds) : QString();
        const QString analytics = analyticListText(meta ? meta->analyticKinds : QStringList());
        node.id = m_db.insertReturningId(
            QStringLiteral("INSERT INTO QJD_TYP_DOK (ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY, TYPY_DEKRETOW, "
                           "ANALITYKA, CZY_SCALANIE_POZ, CZY_ZBIORCZY, DEKRETY_DLA_POZYCJI, DEKRETY_DLA_NAGLOWKA, CENY_SPRZEDAZY, "
                           "CENY_ZAKUPU) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?) RETURNING ID_TYPU_DOK"),
            {m_source, signature, name, node.level, node.tree, parentSignature, postingKinds, analytics,
             meta && meta->mergeLines ? 1 : 0, meta && meta->postingKinds.contains(QStringLiteral("POZ")) ? 1 : 0,
             meta && meta->postingKinds.contains(QStringLiteral("NAG")) ? 1 : 0, meta && meta->salePrices ? 1 : 0,
             meta && meta->purchasePrices ? 1 : 0});
        ++m_counts.documentTypes;
        return node;
    }

private:
    Database &m_db;
    int m_source;
    BuildCounts &m_counts;
    int m_next = 1;
};

// An unknown source is reported as an error here, since a firm of 0 would merely yield empty
// queries later.
int sourceFirm(Database &db, int source)
{
    const auto rows = db.select(QStringLiteral("SELECT ID_FIRMY FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source});
    if (rows.isEmpty())
        throw SqlError(QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(source));
    return rows.rows[0][0].toInt();
}

} // namespace

// Throws for an unknown source, so a caller never receives a kind id that stands for "not found".
int sourceKindId(Database &db, int source)
{
    const auto rows = db.select(QStringLiteral("SELECT ID_TYPU_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source});
    if (rows.isEmpty())
        throw SqlError(QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(source));
    return rows.rows[0][0].toInt();
}

// Checks come first: both the lookup of the firm and the unsupported kind throw before anything is
// written. Types that are no longer in the list keep their nodes, because nothing here deletes.
BuildCounts buildDocumentTypes(Database &db, int source, int kindId, bool cashModule, bool invoiceModule)
{
    const int firm = sourceFirm(db, source);
    const SourceKind kind = sourceKind(kindId);
    QList<DocumentTypeDef> types;
    // NW reads the types from the firm's tables and ignores the two module flags. TW follows the
    // flags, while XML takes the types of both modules whatever the flags say, as in
    // ledgerModuleTypes(true, true).
    if (kind.id == KindNW)
        types = tradeProductTypes(db, firm);
    else if (kind.id == KindTW)
        types = ledgerModuleTypes(cashModule, invoiceModule);
    else if (kind.id == KindXML)
        types = ledgerModuleTypes(true, true);
    else
        throw SqlError(QStringLiteral("Źródło danych rodzaju \"%1\" nie ma schematów księgowania.")
                           .arg(kind.code.isEmpty() ? QString::number(kindId) : kind.code));

    BuildCounts counts;
    TreeWriter tree(db, source, counts);
    TypeMetaWriter meta(db, firm, counts);
    // The root is stored with its own signature as parent, which is how the next run finds it
    // again. The null parent makes it level 0.
    const TreeNode base = tree.ensure(kBaseTypeSignature, QStringLiteral("Dokumenty ") + kind.name, kBaseTypeSignature, nullptr, nullptr);
    for (const Category &category : categories()) {
        bool used = false;
        for (const DocumentTypeDef &def : types)
            used = used || def.category == category.signature;
        // A category without types gets no node, so a TW source with only the cash module shows
        // just the finance branch.
        if (!used)
            continue;
        const TreeNode node = tree.ensure(category.signature, category.name, kBaseTypeSignature, &base, nullptr);
        for (const DocumentTypeDef &def : types) {
            if (def.category != category.signature)
                continue;
            const FamilyMeta &family = familyMeta(def.family);
            // The shortened signature is used for both looking up and storing the parent. The
            // present signatures have two characters, so the cut leaves them whole.
            const TreeNode type = tree.ensure(def.signature, def.name, category.signature.left(4), &node, &family);
            // Called for nodes that were found as well as for new ones, which is how metadata
            // added to a family reaches types that already exist.
            meta.write(type.id, family);
        }
    }
    return counts;
}

// Pairs each schema of the source with each of its nodes, the root and categories included, in a
// single statement. NOT EXISTS skips pairs that are already there, so a repeated call adds
// nothing, and a schema created later is completed by calling it again. The result is the count
// that execCount reports.
int attachDocumentTypesToSchemas(Database &db, int source)
{
    return db.execCount(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK) SELECT S.ID_SCHEMATU, D.ID_TYPU_DOK "
                                       "FROM QJS_SCHEMAT_KSIEGOWANIA S JOIN QJD_TYP_DOK D ON D.ID_QJ_ZRDANYCH = S.ID_QJ_ZRDANYCH "
                                       "WHERE S.ID_QJ_ZRDANYCH = ? AND NOT EXISTS (SELECT 1 FROM QJS_TYP_DOK Q "
                                       "WHERE Q.ID_SCHEMATU = S.ID_SCHEMATU AND Q.ID_TYPU_DOK = D.ID_TYPU_DOK)"),
                        {source});
}

namespace {

// One row of the variable definitions as the model wants it, still without the source. Apart from
// the name, the fields are compared with the stored row in buildVariables.
struct VariableRow {
    QString name;
    QString typeWord;
    int size = 0;
    int precision = 0;
    int scale = 0;
    QString location;
    QString description;
    QString group;
};

// Merges the columns of the four views with the arguments and slots of the procedure into one
// list. For a kind without views the first part is empty and only the procedure's variables
// remain.
QList<VariableRow> modelVariables(const QString &kindCode)
{
    QHash<QString, QString> captions;
    // Joins caption and description where both exist, as in "Typ płatnika: u-urząd, k-kontrahent,
    // p-pracownik".
    for (const SystemVariable &v : systemVariables())
        captions.insert(v.variable, v.description.isEmpty() ? v.caption : v.caption + QStringLiteral(": ") + v.description);
    QList<VariableRow> rows;
    static const struct {
        BufferView view;
        const char *group;
        const char *what;
    } views[] = {{BufferView::Header, "NAG", "nagłówka dokumentu"},
                 {BufferView::Line, "POZ", "pozycji dokumentu"},
                 {BufferView::CostLine, "PKO", "pozycji kosztowej"},
                 {BufferView::Vat, "VAT", "stawki VAT dokumentu"}};
    for (const auto &v : views)
        for (const BufferColumn &column : bufferColumns(v.view, kindCode)) {
            // A column without a caption gets a description made from its name: D_NETTO becomes
            // "Kolumna D_NETTO nagłówka dokumentu".
            const QString description = captions.value(column.variable,
                                                       QStringLiteral("Kolumna %1 %2").arg(column.name, QString::fromUtf8(v.what)));
            // Location and group are separate things. K_KWOTA has the location POZ but the group
            // PKO; its type is "liczba" with size 0, precision 15 and scale 2.
            rows << VariableRow{column.variable, column.typeWord(), column.type == ValueType::Text ? column.size : 0,
                                column.precision(), column.scale(), bufferLocation(v.view), description,
                                QString::fromLatin1(v.group)};
        }
    for (const QList<ProcedureVariable> *list : {&procedureArguments(), &procedureSlots()})
        for (const ProcedureVariable &p : *list)
            rows << VariableRow{p.name, p.typeWord, p.size, 0, 0, QStringLiteral("NAG"), captions.value(p.name, p.description),
                                QStringLiteral("SYS")};
    return rows;
}

} // namespace

// Brings the groups and predefined variables of a source in line with the model and returns the
// number of rows inserted, changed or deleted. A second run without a change in the model returns
// 0, so the result can tell whether anything was out of date.
int buildVariables(Database &db, int source)
{
    const SourceKind kind = sourceKind(sourceKindId(db, source));
    int changes = 0;
    for (const VariableGroup &group : variableGroups()) {
        const auto rows = db.select(QStringLiteral("SELECT NAZWA, KOD_TREE FROM QJD_DEF_ZMIENNEJ_GRUPA WHERE ID_QJ_ZRDANYCH = ? AND KOD_GRUPY = ?"),
                                    {source, group.code});
        if (rows.isEmpty()) {
            db.exec(QStringLiteral("INSERT INTO QJD_DEF_ZMIENNEJ_GRUPA (ID_QJ_ZRDANYCH, KOD_GRUPY, NAZWA, OPIS, KOD_TREE) VALUES (?, ?, ?, '', ?)"),
                    {source, group.code, group.name, group.treeCode});
            // Groups are added or renamed but not removed, so codes outside the fixed list stay
            // untouched.
            ++changes;
        } else if (rows.rows[0][0].toString() != group.name || rows.rows[0][1].toString() != group.treeCode) {
            db.exec(QStringLiteral("UPDATE QJD_DEF_ZMIENNEJ_GRUPA SET NAZWA = ?, KOD_TREE = ? WHERE ID_QJ_ZRDANYCH = ? AND KOD_GRUPY = ?"),
                    {group.name, group.treeCode, source, group.code});
            ++changes;
        }
    }

    // Collects the names while the rows are written; the deletion at the end relies on it being
    // complete, so that loop must stay last.
    QSet<QString> wanted;
    for (const VariableRow &v : modelVariables(kind.code)) {
        wanted.insert(v.name);
        const auto rows = db.select(QStringLiteral("SELECT TYP_SQL, ROZMIAR, PRECYZJA, SKALA, LOKALIZACJA, PREDEF, CZY_LADOWAC, MET_POB_WAR, "
                                                   "OPIS, KOD_GRUPY FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = ?"),
                                    {source, v.name});
        // The order is shared by four places: the SELECT above, the comparison by index, the
        // INSERT and the UPDATE. A field added here must be added to all of them at the same
        // position. The three constants mark the row as predefined, to be loaded, and obtained by
        // the SYS method.
        const QVariantList values{v.typeWord, v.size, v.precision, v.scale, v.location, 1, 1, QStringLiteral("SYS"), v.description, v.group};
        if (rows.isEmpty()) {
            db.exec(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (TYP_SQL, ROZMIAR, PRECYZJA, SKALA, LOKALIZACJA, PREDEF, CZY_LADOWAC, "
                                   "MET_POB_WAR, OPIS, KOD_GRUPY, FORMULA_SQL, ID_QJ_ZRDANYCH, NAZWA_SQL) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)"),
                    values + QVariantList{source, v.name});
            ++changes;
            continue;
        }
        bool same = true;
        // Both sides are compared as text, so a number from the database equals the same number
        // from the model whatever type the driver returns, and NULL counts as an empty text.
        for (int i = 0; i < values.size(); ++i)
            same = same && rows.rows[0][i].toString() == values[i].toString();
        if (same)
            continue;
        // Resets FORMULA_SQL as well, although that column is not compared: a difference in it
        // alone does not trigger the update.
        db.exec(QStringLiteral("UPDATE QJD_DEFINICJA_ZMIENNEJ SET TYP_SQL = ?, ROZMIAR = ?, PRECYZJA = ?, SKALA = ?, LOKALIZACJA = ?, "
                               "PREDEF = ?, CZY_LADOWAC = ?, MET_POB_WAR = ?, OPIS = ?, KOD_GRUPY = ?, FORMULA_SQL = '' "
                               "WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = ?"),
                values + QVariantList{source, v.name});
        ++changes;
    }
    // Predefined system variables that the model no longer has go; the user's stay.
    for (const auto &row : db.select(QStringLiteral("SELECT NAZWA_SQL FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND PREDEF = 1 "
                                                    "AND MET_POB_WAR = 'SYS'"),
                                     {source})
                              .rows) {
        // The filter on PREDEF and MET_POB_WAR selects exactly the marks that the loop above
        // writes, so only names dropped from the model are left to delete.
        if (wanted.contains(row[0].toString()))
            continue;
        db.exec(QStringLiteral("DELETE FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = ?"), {source, row[0]});
        ++changes;
    }
    return changes;
}

} // namespace server::posting
