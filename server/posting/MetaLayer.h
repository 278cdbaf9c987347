#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::sql {
class Database;
}

// The meta layer that the server writes for a data source whose documents
// arrive unposted (NW, TW, XML): the document-type tree and, per type, what
// posting definitions may use. It is kept here as data; the builders below
// write it into the QJD_ tables and the metabase procedures call them.
namespace server::posting {

// The document families, each with its own posting kinds, analytics and meta definitions.
enum class Family { SalesInvoice, PurchaseInvoice, Receipt, Warehouse, Cash, Bank, OtherFinance };

// The base type of every tree: signature "0", code "0001", level 0; it is
// also the parent signature of the categories below it.
inline const QString kBaseTypeSignature = QStringLiteral("0");
inline const QString kBaseTypeTree = QStringLiteral("0001");

// The categories at level 1. A type's parent signature is its category's
// signature, whose second character is the kind under which the import
// buffer files its documents (H trade, M warehouse, F financial).
struct Category {
    QString signature;
    QString name;
};
const QList<Category> &categories();

struct DocumentTypeDef {
    QString signature; // up to 5 characters
    QString name;      // up to 48
    QString category;  // the category's signature
    Family family = Family::SalesInvoice;
};

// Where the values of a list come from: fixed here, or the firm's warehouses,
// cash desks or bank accounts (the value as documents carry it is the id).
enum class ValueSource { Fixed, Warehouses, CashDesks, BankAccounts };

struct MetaValue {
    QString name;
    QString value; // ID_WARTOSCI_IMP of a condition value, NAZWA_ZMIENNEJ_F of an action or parameter value
};

struct AmountTypeDef {
    QString name;
    QString description;
    QString formula;
    QString currencyFormula;
    QString postingKind;
};

struct DescriptionTypeDef {
    QString name;
    QString formula;
    QStringList postingKinds;
};

struct ConditionKindDef {
    QString name;
    QString valueType; // "P" typed, "LW" chosen from the values
    QString variable;
    QStringList postingKinds;
    bool forPostings = true;
    bool forCostCentres = false;
    bool forDocumentParameters = false;
    bool forVatParameters = false;
    ValueSource source = ValueSource::Fixed;
    QList<MetaValue> values;
};

struct ActionKindDef {
    QString name;
    QString description;
    QString valueType; // "P", "LW", "LZ"
    QString target;    // the slot the action sets (FUNKCJA_ZD, action kind "Z")
    QStringList postingKinds;
    QList<MetaValue> values;
};

struct ParameterObjectDef {
    QString name;
    QString description;
    int appliesTo = 1; // DOTYCZY: 1 document, 2 VAT, 3 settlements
    QString valueType; // "P", "LW", "LZ"
    QString target;    // the slot the parameter sets (NAZWA_ZMIENNEJ_O, action kind "Z")
    QList<MetaValue> values;
};

struct FamilyMeta {
    QStringList postingKinds;
    QStringList analyticKinds;
    bool mergeLines = false;
    bool salePrices = false;
    bool purchasePrices = false;
    QList<AmountTypeDef> amountTypes;
    QList<DescriptionTypeDef> descriptionTypes;
    QList<ConditionKindDef> conditionKinds;
    QList<ActionKindDef> actionKinds;
    QList<ParameterObjectDef> parameterObjects;
};
const FamilyMeta &familyMeta(Family family);

// The types of the ledger's own modules (TW, and every XML source): the
// invoice module's invoices, corrections, receipts and warehouse documents,
// the cash module's cash and bank documents.
QList<DocumentTypeDef> ledgerModuleTypes(bool cashModule, bool invoiceModule);
// The trade product's types of the firm (NW): its active trade types in use
// (KOLEJNOSC above 0, "DRS" left out), its warehouse types other than orders,
// its financial types. A signature already taken in its category is skipped.
QList<DocumentTypeDef> tradeProductTypes(platform::sql::Database &db, int firm);

// Values of the generated procedure that formulas may name besides the
// buffer's columns: its arguments and the variables it sets itself (slots).
struct ProcedureVariable {
    QString name;
    QString typeWord; // as QJD_DEFINICJA_ZMIENNEJ stores it
    int size = 0;     // of a "tekst"
    QString description;
};
const QList<ProcedureVariable> &procedureArguments();
const QList<ProcedureVariable> &procedureSlots();
bool isProcedureVariable(const QString &name);

struct VariableGroup {
    QString code;
    QString name;
    QString treeCode;
};
// The groups of a source's variables; "UZY" is the user's own group.
const QList<VariableGroup> &variableGroups();
inline const QString kUserVariableGroup = QStringLiteral("UZY");

// What a build wrote: rows added (or changed, for the variables).
struct BuildCounts {
    int documentTypes = 0;
    int amountTypes = 0;
    int descriptionTypes = 0;
    int conditionKinds = 0;
    int conditionValues = 0;
    int actionKinds = 0;
    int parameterObjects = 0;
    int schemaTypes = 0;
    int variables = 0;
};

// Builds the source's document-type tree for the kind: what is missing is
// added (existing types keep their ids, codes and user's settings), and every
// type built gets the meta definitions of its family that it lacks. Throws
// SqlError for a kind without posting schemas.
BuildCounts buildDocumentTypes(platform::sql::Database &db, int source, int kindId, bool cashModule, bool invoiceModule);
// Gives every schema of the source its missing rows of QJS_TYP_DOK.
int attachDocumentTypesToSchemas(platform::sql::Database &db, int source);
// The source's groups and predefined variables: the buffer's columns of its
// kind and the procedure's arguments and slots. User variables stay.
int buildVariables(platform::sql::Database &db, int source);

// The kind id of a source; throws SqlError when the source does not exist.
int sourceKindId(platform::sql::Database &db, int source);

} // namespace server::posting
