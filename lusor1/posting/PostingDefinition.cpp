/*
 * Keeps the rules of one posting definition: its two accounts, amount, description, budget
 * classification, condition groups and additional actions. Opening reads the schema document type,
 * creates the row when a new one is requested, and loads it into m_record and m_budget. Field
 * changes stay in memory there, while groups, actions and the removal of unsuitable conditions go
 * to the database at once. save() checks the record, then writes it and the classification in one
 * transaction; cancel() deletes a row created at opening. The last part turns a query stored in
 * the meta tables into list entries.
 */
#include "PostingDefinition.h"

#include "lusor1/common/WindowServices.h"
#include "product/trabon/Trabon.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/ConditionCheck.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/TypedSql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

namespace lusor1 {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;
using platform::ui::information;
using platform::ui::sqlGuard;

// Names the schema document type for the exported form and has to be set before it is opened: an
// id without a row in V_QJS_TYP_DOK makes opening fail.
qint64 VQJSTD_ID_QJS_TYP_DOK = 0;

namespace {

const QString kNoAnalytic = QStringLiteral("BEZ");
// Marks in an account number where the analytic part follows, as in "201-x". checkAccount() cuts
// the number here before looking it up.
const QString kPlaceholder = QStringLiteral("-x");

// "POZ " becomes "%POZ%", which finds the kind inside a column that names several. A blank kind
// would give "%%" and match any text.
QString likeKind(const QString &kind) { return QLatin1Char('%') + kind.trimmed() + QLatin1Char('%'); }

const ConditionGroups &definitionGroups()
{
    static const ConditionGroups groups(QStringLiteral("QJS_GRUPA_WARUNKOW"), QStringLiteral("ID_DEFINICJI"));
    return groups;
}

} // namespace

// An unknown id gives a default-constructed result, so callers test id == 0 before they use the
// rest.
SchemaDocumentType readSchemaDocumentType(qint64 id)
{
    const auto rows = db().select(QStringLiteral("SELECT ID_QJS_TYP_DOK, ID_SCHEMATU, ID_TYPU_DOK, ID_QJ_ZRDANYCH, COALESCE(ANALITYKA, ''), "
                                                 "COALESCE(TYPY_DEKRETOW, ''), COALESCE(CZY_SCALANIE_POZ, 0) FROM V_QJS_TYP_DOK "
                                                 "WHERE ID_QJS_TYP_DOK = ?"),
                                  {id});
    if (rows.isEmpty())
        return {};
    const auto &r = rows.rows[0];
    return {r[0].toLongLong(), r[1].toLongLong(), r[2].toLongLong(), r[3].toLongLong(), r[4].toString(), r[5].toString(), r[6].toInt() == 1};
}

// The position of a label is the index in box[]. loadBudget() and save() map the boxes to columns
// in the same order, so the three places have to change together. "w" uses four boxes, "d" three.
QStringList BudgetClassification::labels() const
{
    if (type == QLatin1String("w"))
        return {QStringLiteral("Wydatek"), QStringLiteral("Koszt"), QStringLiteral("Zaangażowanie"), QStringLiteral("Środki pieniężne")};
    if (type == QLatin1String("d"))
        return {QStringLiteral("Dochód"), QStringLiteral("Wpływ"), QStringLiteral("Środki pieniężne"), QString()};
    return {};
}

QString BudgetClassification::pickerKind(int level) const
{
    const QString letter = type.trimmed().isEmpty() ? QStringLiteral("n") : type.trimmed();
    return letter + QString::number(level);
}

// Keeps section and chapter in step, since the first three characters of a chapter are its
// section. An empty symbol changes nothing.
void BudgetClassification::picked(int level, const QString &symbol)
{
    if (symbol.isEmpty())
        return;
    switch (level) {
    case 1:
        section = symbol;
        // With chapter "75023", picking section "750" keeps it, while "801" replaces it by "801"
        // and two spaces. save() trims that to three characters and refuses it, so a chapter of
        // the new section must be picked.
        if (chapter.left(3) != section)
            chapter = section.leftJustified(5, QLatin1Char(' '));
        break;
    case 2:
        chapter = symbol;
        section = symbol.left(3);
        break;
    case 3:
        paragraph = symbol;
        break;
    case 4:
        paragraph4 = symbol;
        break;
    default:
        subAnalytic = symbol;
        break;
    }
}

// For "LW" and "LZ" saveAction() stores only the entry's id, so the name read with the row is
// shown. For "FBL" it stores the name itself as the value, which is why that type is shown like
// typed text.
QString AdditionalAction::shownValue() const
{
    const QString t = valueType.trimmed();
    if (t == QLatin1String("LW") || t == QLatin1String("LZ"))
        return entryName;
    if (t == QLatin1String("P") || t == QLatin1String("FBL"))
        return value;
    return {};
}

// Runs in two guarded stages: the type, the row and the record first, then the choice of the first
// group. A failure in the second leaves m_open as it was.
PostingDefinitionEditor::PostingDefinitionEditor(int request, qint64 id, const QString &groupName, qint64 schemaDocumentType)
    : m_request(request), m_groupName(groupName.trimmed())
{
    m_record.id = id;
    m_open = sqlGuard([&] {
        m_type = readSchemaDocumentType(schemaDocumentType);
        if (m_type.id == 0)
            throw SqlError(QStringLiteral("Nie wskazano typu dokumentu schematu."));
        if (m_request == vessa::InsertRecord) {
            // The row must exist before the editor is used, because groups and actions are stored
            // under its id. The procedure gets 1 to create it, with kind "NAG" and no analytic on
            // both sides, and returns the id in the first cell.
            const auto rows = db().call(QStringLiteral("pr_qj_ZapiszDefinicjeDekretu"),
                                        {1, 0, m_type.schema, m_type.id, 0, 0, 0, QString(), 0, QString(), QString(), 0, QStringLiteral("NAG"),
                                         kNoAnalytic, kNoAnalytic, 0, 0, QString(), 0, QString(), 1, 0});
            m_record.id = rows.value(0, 0).toLongLong();
        }
        return load();
    });
    // Comes after load(), because the filter needs the posting kind just read, and before
    // setCurrentGroup(), which writes to the store.
    m_conditions = std::make_unique<ConditionStore>(postingConditionTables(), m_type.documentType);
    m_conditions->setKindFilter(QStringLiteral("A.DOST_DEKR = 1 AND A.TYP_DEKRETU LIKE ?"), {likeKind(m_record.postingKind)});
    if (!m_open)
        return;
    sqlGuard([&] {
        const QList<ConditionGroup> all = groups();
        setCurrentGroup(all.isEmpty() ? 0 : all.first().id);
    });
}

// Turns NULL columns into defaults, "BEZ" and "NAG" among them, and reads the row by id and schema
// document type together, so a definition of another type counts as missing. The fields are taken
// by position: a column added in the middle shifts those after it.
bool PostingDefinitionEditor::load()
{
    const auto rows = db().select(
        QStringLiteral("SELECT ID_TYPU_KWOTY, ID_TYPU_OPISU, COALESCE(KONTO_WN, ''), COALESCE(KOD_RODZAJU_ANALITYKI_WN, 'BEZ'), "
                       "COALESCE(CZY_KONTO_WN_WLASNE, 0), COALESCE(KONTO_MA, ''), COALESCE(KOD_RODZAJU_ANALITYKI_MA, 'BEZ'), "
                       "COALESCE(CZY_KONTO_MA_WLASNE, 0), COALESCE(TYP_DEKRETU, 'NAG'), COALESCE(CZY_KWOTA_WLASNA, 0), COALESCE(KWOTA_WLASNA, ''), "
                       "COALESCE(OPIS, ''), COALESCE(CZY_OPIS_WLASNY, 0), COALESCE(CZY_OPIS_SQL, 0), COALESCE(CZY_NEGACJA, 0), "
                       "COALESCE(CZY_WARUNEK_WLASNY, 0), COALESCE(WARUNEK_WLASNY, ''), COALESCE(SCALAJ_POZYCJE, 0) "
                       "FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ? AND ID_QJS_TYP_DOK = ?"),
        {m_record.id, m_type.id});
    if (rows.isEmpty()) {
        information(QStringLiteral("Definicja dekretu nie istnieje."));
        return false;
    }
    const auto &r = rows.rows[0];
    PostingDefinitionRecord &d = m_record;
    d.amountType = r[0].toLongLong();
    d.descriptionType = r[1].toLongLong();
    d.debit = r[2].toString();
    d.debitAnalytic = r[3].toString().trimmed();
    d.debitFormula = r[4].toInt();
    d.credit = r[5].toString();
    d.creditAnalytic = r[6].toString().trimmed();
    d.creditFormula = r[7].toInt();
    d.postingKind = r[8].toString().trimmed();
    d.ownAmount = r[9].toInt();
    d.amountFormula = r[10].toString();
    d.description = r[11].toString();
    d.ownDescription = r[12].toInt();
    d.descriptionFormula = r[13].toInt();
    d.negation = r[14].toInt();
    d.ownCondition = r[15].toInt();
    d.conditionFormula = r[16].toString();
    d.merge = r[17].toInt();

    const QVariantList type{m_type.documentType};
    if (m_request == vessa::InsertRecord) {
        const auto amounts = db().select(QStringLiteral("SELECT ID_TYPU_KWOTY FROM QJD_TYP_KWOTY WHERE ID_TYPU_DOK = ?"), type);
        // When the document type has exactly one amount type, a new definition gets it at once;
        // with none or several the choice is left to the user.
        if (amounts.size() == 1)
            d.amountType = amounts.value(0, 0).toLongLong();
    }
    const auto descriptions = db().select(QStringLiteral("SELECT ID_TYPU_OPISU FROM QJD_TYP_OPISU WHERE ID_TYPU_DOK = ?"), type);
    m_descriptionFixed = descriptions.size() == 1;
    if (m_request == vessa::InsertRecord && m_descriptionFixed)
        d.descriptionType = descriptions.value(0, 0).toLongLong();
    m_amountTypeName = db().scalar(QStringLiteral("SELECT NAZWA FROM QJD_TYP_KWOTY WHERE ID_TYPU_KWOTY = ?"), {d.amountType}).toString().trimmed();
    // Has to follow the reading of postingKind. A stored 1 on a "NAG" definition becomes 0, so a
    // setting that mergeVisible() excludes is not written back by the next save().
    if (!mergeVisible())
        d.merge = 0;
    loadBudget();
    return true;
}

void PostingDefinitionEditor::loadBudget()
{
    const auto rows = db().select(QStringLiteral("SELECT TYP, KLAS_DZIAL, KLAS_ROZDZIAL, KLAS_PARAGRAF, KLAS_PARAGRAF_4, KLAS_SUBANALITYKA, "
                                                 "WYDATEK, KOSZT, ZAANGAZOWANIE, DOCHOD, WPLYW, SRODKI_PIENIEZNE FROM QJS_DEFINICJA_BT "
                                                 "WHERE ID_DEFINICJI = ?"),
                                  {m_record.id});
    m_budget = BudgetClassification();
    if (rows.isEmpty())
        return;
    const auto &r = rows.rows[0];
    m_budget.type = r[0].toString().trimmed();
    m_budget.section = r[1].toString();
    m_budget.chapter = r[2].toString();
    m_budget.paragraph = r[3].toString();
    m_budget.paragraph4 = r[4].toString();
    m_budget.subAnalytic = r[5].toString();
    // The last column, SRODKI_PIENIEZNE, serves both types: it is box 3 for "w" and box 2 for "d".
    // save() maps them back the same way, so both places must agree.
    const auto on = [&](int column) { return r[column].toInt() == 1; };
    if (m_budget.type == QLatin1String("w")) {
        m_budget.box[0] = on(6);
        m_budget.box[1] = on(7);
        m_budget.box[2] = on(8);
        m_budget.box[3] = on(11);
    } else if (m_budget.type == QLatin1String("d")) {
        m_budget.box[0] = on(9);
        m_budget.box[1] = on(10);
        m_budget.box[2] = on(11);
    }
}

// Compares TYP_DEKRETU exactly, as setPostingKind() does when it drops a type that no longer fits.
// A failed query throws, so the caller has to guard it.
QList<NamedId> PostingDefinitionEditor::amountTypes() const
{
    QList<NamedId> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_TYPU_KWOTY, COALESCE(NAZWA, ''), COALESCE(TYP_DEKRETU, '') FROM QJD_TYP_KWOTY "
                                                    "WHERE ID_TYPU_DOK = ? AND TYP_DEKRETU = ? ORDER BY NAZWA"),
                                     {m_type.documentType, m_record.postingKind})
                              .rows)
        result << NamedId{r[0].toLongLong(), r[1].toString().trimmed(), r[2].toString().trimmed()};
    return result;
}

// Unlike amountTypes(), compares with LIKE, so one description type can serve several posting
// kinds.
QList<NamedId> PostingDefinitionEditor::descriptionTypes() const
{
    QList<NamedId> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_TYPU_OPISU, COALESCE(NAZWA, '') FROM QJD_TYP_OPISU WHERE ID_TYPU_DOK = ? "
                                                    "AND TYPY_DEKRETOW LIKE ? ORDER BY NAZWA"),
                                     {m_type.documentType, likeKind(m_record.postingKind)})
                              .rows)
        result << NamedId{r[0].toLongLong(), r[1].toString().trimmed(), {}};
    return result;
}

QString PostingDefinitionEditor::descriptionTypeName() const
{
    QString name;
    sqlGuard([&] {
        name = db().scalar(QStringLiteral("SELECT NAZWA FROM QJD_TYP_OPISU WHERE ID_TYPU_OPISU = ?"), {m_record.descriptionType}).toString().trimmed();
    });
    return name;
}

void PostingDefinitionEditor::setAmountType(qint64 id)
{
    m_record.amountType = id;
    sqlGuard([&] { m_amountTypeName = db().scalar(QStringLiteral("SELECT NAZWA FROM QJD_TYP_KWOTY WHERE ID_TYPU_KWOTY = ?"), {id}).toString().trimmed(); });
}

// Keeps the account text in line with the analytic code. With a code, "201" becomes "201-x", an
// empty text becomes "x", and "x" or "201-x" stays. With "BEZ", "201-x" is cut back to "201".
void PostingDefinitionEditor::setAnalytic(Side side, const QString &code)
{
    QString &text = account(side);
    analytic(side) = code;
    if (code != kNoAnalytic) {
        if (text.trimmed().isEmpty())
            text = QStringLiteral("x");
        else if (!text.contains(kPlaceholder) && text.trimmed() != QLatin1String("x"))
            text = text.trimmed() + kPlaceholder;
    } else if (const qsizetype at = text.indexOf(kPlaceholder); at >= 0) {
        text.truncate(at);
    }
}

// A formula excludes an analytic code, so switching it on resets the code to "BEZ"; switching it
// off does not bring the old code back.
void PostingDefinitionEditor::setAccountFormula(Side side, bool on)
{
    formula(side) = on ? 1 : 0;
    if (on)
        analytic(side) = kNoAnalytic;
}

// Derives the analytic code from the card symbol of the synthetic account, the part before the
// first dash: "201-x" is looked up as "201" for the firm and year held in vessa. Only the first
// letter of the symbol counts, in either case, and another letter or no symbol gives "BEZ".
QString PostingDefinitionEditor::analyticOfPicked(const QString &picked) const
{
    const QString synthetic = picked.trimmed().section(QLatin1Char('-'), 0, 0);
    const QString card = db().scalar(QStringLiteral("SELECT COALESCE(MAX(SYMBOL_KARTOTEKI), '') FROM WARTOSCI_KONT WHERE ID_FIRMY = ? "
                                                    "AND ID_LATA_OBROT = ? AND NR_KONTA = ?"),
                                     {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, synthetic})
                             .toString()
                             .trimmed();
    const QChar letter = card.isEmpty() ? QChar() : card.at(0).toUpper();
    if (letter == QLatin1Char('K'))
        return m_groupName == QLatin1String("DOKUMENTY HANDLOWE") || m_groupName == QLatin1String("DOKUMENT HANDLOWY") ? QStringLiteral("PLA")
                                                                                                                    : QStringLiteral("KON");
    if (letter == QLatin1Char('P'))
        return QStringLiteral("PRA");
    if (letter == QLatin1Char('R'))
        return QStringLiteral("RNK");
    if (letter == QLatin1Char('U'))
        return QStringLiteral("URZ");
    return kNoAnalytic;
}

// Talks to the account window through trabon's global variables. Returns false and leaves the side
// unchanged when no number comes back.
bool PostingDefinitionEditor::pickAccount(Side side)
{
    // Cleared before the call so that a number left from an earlier choice is not taken for a new
    // one, and cleared again after reading so that it does not reach the next user of the
    // variable.
    trabon::DANE_NUMER_KONTA.clear();
    trabon::DANE_STATUS_WYBORU = 1;
    trabon::FLAGA_POKAZ_B_WYBIERZ = 1;
    trabon::TRABON();
    const QString chosen = trabon::DANE_NUMER_KONTA.trimmed();
    trabon::DANE_NUMER_KONTA.clear();
    if (chosen.isEmpty())
        return false;
    account(side) = chosen;
    if (!chosen.contains(kPlaceholder)) {
        analytic(side) = kNoAnalytic;
        return true;
    }
    // Preset so that a failed lookup still leaves a defined code, "BEZ".
    QString kind = kNoAnalytic;
    sqlGuard([&] { kind = analyticOfPicked(chosen); });
    analytic(side) = kind;
    return true;
}

// The new kind is stored first, because the filter, mergeVisible(), the removal offer and the
// amount check below read it from the record.
void PostingDefinitionEditor::setPostingKind(const QString &kind)
{
    m_record.postingKind = kind.trimmed();
    m_conditions->setKindFilter(QStringLiteral("A.DOST_DEKR = 1 AND A.TYP_DEKRETU LIKE ?"), {likeKind(m_record.postingKind)});
    if (!mergeVisible())
        m_record.merge = 0;
    offerRemovalOfOtherKinds();
    sqlGuard([&] {
        const QString amountKind =
            db().scalar(QStringLiteral("SELECT TYP_DEKRETU FROM QJD_TYP_KWOTY WHERE ID_TYPU_KWOTY = ?"), {m_record.amountType}).toString().trimmed();
        // An amount type belongs to one posting kind. One of another kind is cleared, and save()
        // then asks for a new one unless the amount has its own formula.
        if (m_record.amountType != 0 && amountKind != m_record.postingKind) {
            m_record.amountType = 0;
            m_amountTypeName.clear();
        }
    });
}

QString PostingDefinitionEditor::conditionsCaption() const
{
    if (m_record.postingKind == QLatin1String("POZ"))
        return QStringLiteral("Generuj dekrety dla pozycji dokumentu");
    if (m_record.postingKind == QLatin1String("PKO"))
        return QStringLiteral("Generuj dekrety dla pozycji kosztowych dokumentu");
    return QStringLiteral("Generuj dekrety dla nagłówka dokumentu");
}

bool PostingDefinitionEditor::mergeVisible() const { return m_record.postingKind == QLatin1String("POZ") && m_type.mergeAllowed; }

// Own text and formula exclude each other, here and in setDescriptionFormula(); with both off,
// save() requires a description type.
void PostingDefinitionEditor::setOwnDescription(bool on)
{
    m_record.ownDescription = on ? 1 : 0;
    if (on)
        m_record.descriptionFormula = 0;
}

void PostingDefinitionEditor::setDescriptionFormula(bool on)
{
    m_record.descriptionFormula = on ? 1 : 0;
    if (on)
        m_record.ownDescription = 0;
}

QList<ConditionGroup> PostingDefinitionEditor::groups() const { return definitionGroups().list(m_record.id); }

// The current group and the owner in the condition store must change together, or the store would
// work for another group than the one chosen. 0 means no group.
void PostingDefinitionEditor::setCurrentGroup(qint64 group)
{
    m_currentGroup = group;
    m_conditions->setOwner(group);
}

bool PostingDefinitionEditor::addGroup(const QString &name)
{
    const qint64 id = definitionGroups().add(m_record.id, name);
    if (id == 0)
        return false;
    setCurrentGroup(id);
    return true;
}

// After the current group is removed the first remaining one takes its place, so that the store
// does not go on working for a group that is gone.
bool PostingDefinitionEditor::deleteGroup(qint64 group)
{
    if (!definitionGroups().remove(m_record.id, group))
        return false;
    if (m_currentGroup == group)
        sqlGuard([&] {
            const QList<ConditionGroup> rest = groups();
            setCurrentGroup(rest.isEmpty() ? 0 : rest.first().id);
        });
    return true;
}

bool PostingDefinitionEditor::moveGroup(qint64 group, bool left) { return definitionGroups().move(m_record.id, group, left); }

// Looks for conditions whose kind does not fit the posting kind and deletes them if the user
// agrees. This happens at once and does not wait for save(); a refusal keeps them, and save() asks
// again.
void PostingDefinitionEditor::offerRemovalOfOtherKinds()
{
    sqlGuard([&] {
        // COALESCE matters: NULL NOT LIKE a pattern is not true, so a condition kind without
        // TYP_DEKRETU would otherwise be passed over instead of being reported.
        const QString where = QStringLiteral("FROM QJS_WARUNEK_DEKR W JOIN QJS_GRUPA_WARUNKOW G ON G.ID_GRUPY = W.ID_GRUPY "
                                             "JOIN QJD_RODZAJ_WARUNKU_DEKR R ON R.ID_RODZAJU_WARUNKU = W.ID_RODZAJU_WARUNKU "
                                             "WHERE G.ID_DEFINICJI = ? AND COALESCE(R.TYP_DEKRETU, '') NOT LIKE ?");
        const QVariantList values{m_record.id, likeKind(m_record.postingKind)};
        const auto rows = db().select(QStringLiteral("SELECT W.ID_WARUNKU_DEKR, COALESCE(R.NAZWA, '') ") + where + QStringLiteral(" ORDER BY W.ID_WARUNKU_DEKR"),
                                      values);
        if (rows.isEmpty())
            return;
        QStringList names;
        QVariantList ids;
        for (const auto &r : rows.rows) {
            ids << r[0];
            names << r[1].toString().trimmed();
        }
        const QString text = QStringLiteral("Następujące rodzaje warunków zdefiniowane są dla innego typu dekretu:| ") + names.join(QStringLiteral(", "))
                             + QStringLiteral(". |Pozostawienie ich może spowodować błędy podczas|generacji procedury lub nieprawidłowe "
                                              "księgowanie dokumentów.|Czy usunąć te warunki?");
        if (!platform::ui::askYes(text))
            return;
        Transaction t(db());
        for (const QVariant &id : ids)
            db().exec(QStringLiteral("DELETE FROM QJS_WARUNEK_DEKR WHERE ID_WARUNKU_DEKR = ?"), {id});
        t.commit();
    });
}

// NR sets the order and the id breaks ties, so rows with the same number keep a stable order.
QList<AdditionalAction> PostingDefinitionEditor::actions() const
{
    QList<AdditionalAction> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_WART_DOD_DEKR, COALESCE(ID_RODZAJU_WART, 0), COALESCE(NAZWA_RODZAJU, ''), "
                                                    "COALESCE(TYP_FPD, ''), COALESCE(ID_WART_DOD, 0), COALESCE(NAZWA_WARTOSCI, ''), "
                                                    "COALESCE(WARTOSC, ''), COALESCE(NR, 0) FROM V_QJS_WART_DOD_DEKR WHERE ID_DEFINICJI = ? "
                                                    "ORDER BY NR, ID_WART_DOD_DEKR"),
                                     {m_record.id})
                              .rows)
        result << AdditionalAction{r[0].toLongLong(), r[1].toLongLong(), r[2].toString().trimmed(), r[3].toString().trimmed(),
                                   r[4].toLongLong(), r[5].toString().trimmed(), r[6].toString(), r[7].toInt()};
    return result;
}

QList<NamedId> PostingDefinitionEditor::actionKinds() const
{
    QList<NamedId> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_RODZAJU_WART, COALESCE(NAZWA, ''), COALESCE(TYP_FPD, '') FROM QJD_RODZAJ_WART_DOD_DEKR A "
                                                    "WHERE A.ID_TYPU_DOK = ? AND A.TYP_DEKRETU LIKE ? ORDER BY A.NAZWA"),
                                     {m_type.documentType, likeKind(m_record.postingKind)})
                              .rows)
        result << NamedId{r[0].toLongLong(), r[1].toString().trimmed(), r[2].toString().trimmed()};
    return result;
}

// The ids mean different things by type: for "LW" and "LZ" they are keys of QJD_WART_DOD_DEKR, for
// "FBL" only positions in the query's result. Other types, and an unknown kind, give an empty
// list.
QList<NamedId> PostingDefinitionEditor::actionEntries(qint64 kind) const
{
    const auto rows = db().select(QStringLiteral("SELECT COALESCE(TYP_FPD, ''), COALESCE(SQL, '') FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ?"),
                                  {kind});
    if (rows.isEmpty())
        return {};
    const QString type = rows.value(0, 0).toString().trimmed();
    if (type == QLatin1String("FBL"))
        return formulaListEntries(rows.value(0, 1).toString());
    QList<NamedId> result;
    if (type != QLatin1String("LW") && type != QLatin1String("LZ"))
        return result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_WART_DOD, COALESCE(NAZWA, '') FROM QJD_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ? "
                                                    "ORDER BY ID_WART_DOD"),
                                     {kind})
                              .rows)
        result << NamedId{r[0].toLongLong(), r[1].toString().trimmed(), {}};
    return result;
}

// Creates an action without a kind and returns its id, or 0 when the call fails; saveAction()
// later fills the row under that id.
qint64 PostingDefinitionEditor::addAction()
{
    qint64 id = 0;
    sqlGuard([&] {
        id = db().call(QStringLiteral("pr_qj_ZapiszWartDodDekr"), {0, 0, m_type.documentType, m_record.id, QString(), QString(), 0, 0, 0})
                 .value(0, 0)
                 .toLongLong();
    });
    return id;
}

// Reads the type of the chosen kind from the database instead of using a.valueType, so the checks
// follow a.kind even when it was just changed.
bool PostingDefinitionEditor::saveAction(const AdditionalAction &a, Focus *focusValue)
{
    if (focusValue)
        *focusValue = Focus::None;
    if (a.kind == 0) {
        information(QStringLiteral("Proszę wybrać rodzaj wartości!"));
        return false;
    }
    QString type;
    if (!sqlGuard([&] {
            type = db().scalar(QStringLiteral("SELECT COALESCE(TYP_FPD, '') FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ?"), {a.kind})
                       .toString()
                       .trimmed();
        }))
        return false;
    const bool list = type == QLatin1String("LW") || type == QLatin1String("LZ");
    const bool built = type == QLatin1String("FBL");
    // A list value counts as set by its id, an "FBL" value by its name, because its id is no
    // lasting key.
    if ((list && a.entry == 0) || (built && a.entryName.trimmed().isEmpty())) {
        information(QStringLiteral("Proszę ustalić wartość warunku!"));
        if (focusValue)
            *focusValue = Focus::Description;
        return false;
    }
    if (type == QLatin1String("P") && a.value.isEmpty() && !platform::ui::askYes(QStringLiteral("Nie ustalono wartości!|Czy pozostawić wartość pustą?"))) {
        if (focusValue)
            *focusValue = Focus::Description;
        return false;
    }
    // One of two arguments carries the value: the text for "P" and "FBL", the entry id for "LW"
    // and "LZ".
    const QString value = type == QLatin1String("P") ? a.value : built ? a.entryName : QString();
    return sqlGuard([&] {
        db().call(QStringLiteral("pr_qj_ZapiszWartDodDekr"),
                  {2, a.id, m_type.documentType, m_record.id, type, value, list ? a.entry : 0, a.kind, 0});
    });
}

bool PostingDefinitionEditor::deleteAction(qint64 id)
{
    // The definition id in the condition keeps an action of another definition from being deleted.
    return sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJS_WART_DOD_DEKR WHERE ID_WART_DOD_DEKR = ? AND ID_DEFINICJI = ?"), {id, m_record.id}); });
}

// The last argument carries the direction, 2 for up and 1 for down, where the other calls pass 0.
// Returns the number the row has afterwards, or 0 after a failure.
int PostingDefinitionEditor::moveAction(qint64 id, bool up)
{
    int nr = 0;
    sqlGuard([&] {
        db().call(QStringLiteral("pr_qj_ZapiszWartDodDekr"), {2, id, m_type.documentType, m_record.id, QString(), QString(), 0, 0, up ? 2 : 1});
        nr = db().scalar(QStringLiteral("SELECT NR FROM QJS_WART_DOD_DEKR WHERE ID_WART_DOD_DEKR = ?"), {id}).toInt();
    });
    return nr;
}

QList<CostSchemaRow> PostingDefinitionEditor::costSchemas() const
{
    QList<CostSchemaRow> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_SCHEMATU, COALESCE(CZY_AUTOMAT, 0), COALESCE(STRONA, ''), COALESCE(NAZWASCHEMATUMPK, '') "
                                                    "FROM V_QJS_SCHEMAT_MPK WHERE ID_DEFINICJI = ? ORDER BY ID_SCHEMATU"),
                                     {m_record.id})
                              .rows)
        result << CostSchemaRow{r[0].toLongLong(), r[1].toInt() == 1, r[2].toString().trimmed(), r[3].toString().trimmed()};
    return result;
}

bool PostingDefinitionEditor::copyCostSchema(qint64 schema)
{
    return sqlGuard([&] { db().call(QStringLiteral("pr_qjs_PowielSchematMPK"), {schema, m_record.id}); });
}

// Decides whether a number can be refused now. Formulas, empty sides and a bare "x" pass, as there
// is nothing to look up yet; "201-x" is looked up as "201".
bool PostingDefinitionEditor::checkAccount(const QString &text, int isFormula) const
{
    if (isFormula || text.trimmed().isEmpty())
        return true;
    QString number = text.trimmed();
    if (const qsizetype at = number.indexOf(kPlaceholder); at >= 0)
        number.truncate(at);
    if (number.isEmpty() || number == QLatin1String("x"))
        return true;
    return trabon::accountExists(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, number);
}

// Checks what is in memory first, then the accounts, the classification and the condition groups,
// and writes last. The first failed check ends it with a message and the field to go to; a
// database failure returns false with Focus::None.
bool PostingDefinitionEditor::save(Focus *focus)
{
    Focus dummy = Focus::None;
    Focus &f = focus ? *focus : dummy;
    f = Focus::None;
    const PostingDefinitionRecord &d = m_record;
    const auto refuse = [&](const QString &message, Focus where) {
        information(message);
        f = where;
        return false;
    };
    if (d.amountType == 0 && d.ownAmount == 0)
        return refuse(QStringLiteral("Proszę wybrać typ dekretowanej kwoty!"), Focus::AmountType);
    if (d.ownDescription == 0 && d.descriptionFormula == 0 && d.descriptionType == 0)
        return refuse(QStringLiteral("Proszę wybrać typ opisu pozycji!"), Focus::DescriptionType);
    if (d.ownAmount == 1 && d.amountFormula.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę wprowadzić formułę dekretowanej kwoty!"), Focus::AmountFormula);
    if (d.debit.trimmed().isEmpty() && d.credit.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę ustalić numery kont!"), Focus::Debit);
    // A typed account must be in the chart of the year; the analytic part is filled in when posting.
    bool debitKnown = true;
    bool creditKnown = true;
    // Both lookups share one guard, and the messages come after it, so a failed query is not
    // reported as a missing account.
    if (!sqlGuard([&] {
            debitKnown = checkAccount(d.debit, d.debitFormula);
            creditKnown = checkAccount(d.credit, d.creditFormula);
        }))
        return false;
    if (!debitKnown)
        return refuse(QStringLiteral("Konta %1 nie ma w planie kont!").arg(d.debit.trimmed()), Focus::Debit);
    if (!creditKnown)
        return refuse(QStringLiteral("Konta %1 nie ma w planie kont!").arg(d.credit.trimmed()), Focus::Credit);
    const BudgetClassification &b = m_budget;
    // Type "n" and a blank type mean no classification, and their fields are not checked. Other
    // types need a checked box and full lengths: section "750", chapter "75023", a three-character
    // paragraph and one more character in its own field.
    if (b.type != QLatin1String("n") && !b.type.trimmed().isEmpty()) {
        if (!b.box[0] && !b.box[1] && !b.box[2] && !b.box[3])
            return refuse(QStringLiteral("Proszę uzupełnić rodzaj klasyfikacji budżetowej !"), Focus::BudgetBox1);
        if (b.section.trimmed().size() != 3)
            return refuse(QStringLiteral("Numer działu klasyfikacji budżetowej powinien składać się z trzech znaków !"), Focus::BudgetSection);
        if (b.chapter.trimmed().size() != 5)
            return refuse(QStringLiteral("Numer rozdziału klasyfikacji budżetowej powinien składać się z pięciu znaków !"), Focus::BudgetChapter);
        if (b.paragraph.trimmed().size() != 3)
            return refuse(QStringLiteral("Numer paragrafu klasyfikacji budżetowej powinien składać się z trzech znaków !"), Focus::BudgetParagraph);
        if (b.paragraph4.trimmed().size() != 1)
            return refuse(QStringLiteral("Błędna 4 cyfra w paragrafie klasyfikacji budżetowej !"), Focus::BudgetParagraph4);
        if (d.merge == 1)
            return refuse(QStringLiteral("Opcja scalania pozycji nie może być zaznaczona jeśli zdefiniowana jest klasyfikacja budżetowa !"),
                          Focus::Merge);
    }
    if (d.ownDescription == 1 && d.descriptionFormula == 0 && d.description.trimmed().size() > 50)
        return refuse(QStringLiteral("Opis pozycji nie może być większy niż 50 znaków !"), Focus::Description);
    // Stands after the field checks, so a refusal above deletes nothing, and before the group
    // check, because removing conditions can leave a group empty.
    offerRemovalOfOtherKinds();
    if (d.ownCondition == 0) {
        QList<ConditionGroup> all;
        QList<QPair<qint64, QString>> empty;
        if (!sqlGuard([&] {
                all = groups();
                for (const auto &r : db().select(QStringLiteral("SELECT G.ID_GRUPY, COALESCE(G.NAZWA, '') FROM QJS_GRUPA_WARUNKOW G WHERE G.ID_DEFINICJI = ? "
                                                                "AND NOT EXISTS (SELECT 1 FROM QJS_WARUNEK_DEKR W WHERE W.ID_GRUPY = G.ID_GRUPY) "
                                                                "ORDER BY G.NR, G.ID_GRUPY"),
                                                 {d.id})
                                          .rows)
                    empty << qMakePair(r[0].toLongLong(), r[1].toString().trimmed());
            }))
            return false;
        // A single group may stay empty, but beside others each group needs a condition: one empty
        // group passes, two groups with one empty are refused, and the empty one becomes the
        // current group. An own condition skips this check.
        if (all.size() > 1 && !empty.isEmpty()) {
            m_refusedGroup = empty.first().first;
            setCurrentGroup(m_refusedGroup);
            return refuse(QStringLiteral("W grupie warunków \"%1\"|nie zdefiniowano żadnego warunku!").arg(empty.first().second), Focus::GroupTab);
        }
    }
    const bool saved = sqlGuard([&] {
        // The definition and its classification are two calls in one transaction, so that one is
        // not stored without the other.
        Transaction t(db());
        db().call(QStringLiteral("pr_qj_ZapiszDefinicjeDekretu"),
                  {2, d.id, m_type.schema, m_type.id, d.amountType, d.descriptionType, d.debitFormula, d.debit, d.creditFormula, d.credit,
                   d.description, d.negation, d.postingKind, d.debitAnalytic, d.creditAnalytic, d.merge, d.ownCondition,
                   d.conditionFormula, d.ownAmount, d.amountFormula, d.ownDescription, d.descriptionFormula});
        const bool w = b.type == QLatin1String("w");
        const bool dd = b.type == QLatin1String("d");
        const auto flag = [](bool on) { return on ? 1 : 0; };
        // Mirrors loadBudget(): with "w", box 3 goes to the last flag; with "d", box 2 does. Flags
        // that belong to the other type are written as 0, so switching the type clears them.
        db().call(QStringLiteral("pr_qj_ZapiszDefinicjeDekretuBT"),
                  {d.id, b.type.trimmed(), b.section.trimmed(), b.chapter.trimmed(), b.paragraph.trimmed(), b.paragraph4.trimmed(),
                   b.subAnalytic.trimmed(), flag(w && b.box[0]), flag(w && b.box[1]), flag(w && b.box[2]), flag(dd && b.box[0]),
                   flag(dd && b.box[1]), flag((w && b.box[3]) || (dd && b.box[2]))});
        t.commit();
    });
    if (saved)
        m_closed = true;
    return saved;
}

// Deletes only a row created at opening and acts once; an existing definition stays, with the
// groups and actions already written to it.
void PostingDefinitionEditor::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_request == vessa::InsertRecord && m_record.id > 0)
        deletePostingDefinition(m_record.id);
}

bool deletePostingDefinition(qint64 id)
{
    if (id <= 0)
        return false;
    // Groups, conditions, actions, the classification and the cost-centre schemas hang on the row and go with it.
    return sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {id}); });
}

namespace {

// The query with its ":ID_FIRMY" and ":ID_LATA_OBROT" markers turned into bound
// values in the order they occur; markers inside quotes stay text.
QString bindMarkers(const QString &query, QVariantList *values)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query.at(i);
        // A doubled quote inside a literal flips this twice and so changes nothing: in 'a''b' the
        // text stays quoted to the end.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char(':')) {
            const QString rest = query.mid(i + 1);
            if (rest.startsWith(QLatin1String("ID_FIRMY"), Qt::CaseInsensitive)) {
                out += QLatin1Char('?');
                *values << vessa::DANE_ID_FIRMY;
                // Moves from the colon to the last of the eight characters of the name; the loop's
                // ++i then steps past it. "= :ID_FIRMY AND" becomes "= ? AND".
                i += 8;
                continue;
            }
            if (rest.startsWith(QLatin1String("ID_LATA_OBROT"), Qt::CaseInsensitive)) {
                out += QLatin1Char('?');
                *values << vessa::DANE_LATA_OBROTOWE;
                i += 13;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

// Checks the text first, then the bound query against the database, and only then runs it. Faults
// are thrown as SqlError, so a caller's sqlGuard handles them like a failed query.
QList<NamedId> formulaListEntries(const QString &query)
{
    const QString text = query.trimmed();
    QString fault = platform::sql::conditionFault(text);
    if (fault.isEmpty() && !text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        fault = QStringLiteral("zapytanie nie zaczyna się od SELECT.");
    QVariantList values;
    const QString bound = bindMarkers(text, &values);
    Database &database = db();
    if (fault.isEmpty())
        fault = platform::sql::parsedConditionFault(database, bound);
    if (!fault.isEmpty())
        throw SqlError(QStringLiteral("Zapytanie listy wartości musi być jednym poleceniem SELECT. %1").arg(fault));
    QList<NamedId> result;
    platform::sql::Rows rows;
    try {
        // The query is the meta layer's text: it may read, never write.
        platform::sql::ReadOnlyScope readOnly(database);
        // Wrapped as a subquery, so the text has to fit as one query; the values are bound in the
        // order in which the markers stood.
        rows = database.select(QStringLiteral("SELECT * FROM (%1) Q").arg(bound), values);
    } catch (const SqlError &e) {
        throw SqlError(QStringLiteral("Nie odczytano listy wartości. %1").arg(platform::sql::ReadOnlyScope::faultText(database, e)));
    }
    qint64 n = 0;
    // Numbers the rows 1, 2, 3 in the order read, so an id holds only for this list and callers
    // store the name. The name is the first column, trimmed and cut to 49 characters; a second
    // column, where there is one, goes into the third field.
    for (const auto &r : rows.rows)
        result << NamedId{++n, r.value(0).toString().trimmed().left(49), r.size() > 1 ? r.value(1).toString().trimmed() : QString()};
    return result;
}

} // namespace lusor1
