#pragma once

#include "ConditionEditor.h"
#include "ConditionGroups.h"

#include <QList>
#include <QString>

#include <memory>

namespace lusor1 {

// The schema document type the schema window stands on (its V_QJS_TYP_DOK row):
// the posting definition and parameter definition forms work for it.
extern qint64 VQJSTD_ID_QJS_TYP_DOK;

struct SchemaDocumentType {
    qint64 id = 0;           // ID_QJS_TYP_DOK
    qint64 schema = 0;       // ID_SCHEMATU
    qint64 documentType = 0; // ID_TYPU_DOK
    qint64 source = 0;
    QString analytics;       // ANALITYKA
    QString postingKinds;    // TYPY_DEKRETOW
    bool mergeAllowed = false;
};
// Throws SqlError; an id that does not exist gives an empty record.
SchemaDocumentType readSchemaDocumentType(qint64 id);

// A row of QJS_DEFINICJA_DEKRETU as the form edits it.
struct PostingDefinitionRecord {
    qint64 id = 0;
    qint64 amountType = 0;
    qint64 descriptionType = 0;
    QString debit;
    QString debitAnalytic = QStringLiteral("BEZ");
    int debitFormula = 0;
    QString credit;
    QString creditAnalytic = QStringLiteral("BEZ");
    int creditFormula = 0;
    QString postingKind = QStringLiteral("NAG");
    int ownAmount = 0;
    QString amountFormula;
    QString description;
    int ownDescription = 1;
    int descriptionFormula = 0;
    int negation = 0;
    int ownCondition = 0;
    QString conditionFormula;
    int merge = 0;
};

// The budget classification of a definition (QJS_DEFINICJA_BT) as the tab holds it.
struct BudgetClassification {
    QString type = QStringLiteral("n");
    QString section, chapter, paragraph, paragraph4, subAnalytic;
    bool box[4] = {false, false, false, false};
    // The labels of the four boxes for the type; box 4 hidden for "d" (empty label), all disabled for "n".
    QStringList labels() const;
    // The picker's kind text of a level (1 section … 5 sub-analytic position): "w2".
    QString pickerKind(int level) const;
    // Takes what the picker chose for a level as the tab does.
    void picked(int level, const QString &symbol);
};

struct NamedId {
    qint64 id = 0;
    QString name;
    QString kind; // posting kind of an amount type; value type of an action kind
};

struct AdditionalAction {
    qint64 id = 0;
    qint64 kind = 0;
    QString kindName;
    QString valueType;
    qint64 entry = 0;
    QString entryName;
    QString value;
    int nr = 0;
    QString shownValue() const;
};

struct CostSchemaRow {
    qint64 id = 0;
    bool automaton = false;
    QString side;
    QString name;
};

// The posting definition form's rules and its writing, without widgets.
class PostingDefinitionEditor {
public:
    enum class Focus {
        None, AmountType, DescriptionType, AmountFormula, Debit, Credit, Description,
        BudgetBox1, BudgetSection, BudgetChapter, BudgetParagraph, BudgetParagraph4, Merge, GroupTab
    };
    enum class Side { Debit, Credit };

    // request: vessa::InsertRecord (the row is created now), ChangeRecord or
    // ViewRecord. groupName: the document group the type lies under.
    PostingDefinitionEditor(int request, qint64 id, const QString &groupName, qint64 schemaDocumentType);
    // False when the opening failed (shown); the form is not to be opened then.
    bool isOpen() const { return m_open; }

    int request() const { return m_request; }
    qint64 id() const { return m_record.id; }
    const SchemaDocumentType &type() const { return m_type; }
    PostingDefinitionRecord &record() { return m_record; }
    BudgetClassification &budget() { return m_budget; }

    // Amount and description types of the document type for the posting kind.
    QList<NamedId> amountTypes() const;
    QList<NamedId> descriptionTypes() const;
    QString amountTypeName() const { return m_amountTypeName; }
    QString descriptionTypeName() const;
    void setAmountType(qint64 id);
    void setDescriptionType(qint64 id) { m_record.descriptionType = id; }
    bool descriptionTypeFixed() const { return m_descriptionFixed; }

    // Accounts.
    QString &account(Side side) { return side == Side::Debit ? m_record.debit : m_record.credit; }
    QString &analytic(Side side) { return side == Side::Debit ? m_record.debitAnalytic : m_record.creditAnalytic; }
    int &formula(Side side) { return side == Side::Debit ? m_record.debitFormula : m_record.creditFormula; }
    void setAnalytic(Side side, const QString &code);
    void setAccountFormula(Side side, bool formula);
    // The book button in account mode: the chart picker; true when an account was taken.
    bool pickAccount(Side side);
    // The analytic kind of a picked account: its card letter through the synthetic account.
    QString analyticOfPicked(const QString &account) const;

    // Posting kind: filters, caption, merging; conditions of other kinds offered for removal.
    void setPostingKind(const QString &kind);
    QString conditionsCaption() const;
    bool mergeVisible() const;
    void setAmountFormula(bool formula) { m_record.ownAmount = formula ? 1 : 0; }
    // Description modes: own text or formula, never both.
    void setOwnDescription(bool on);
    void setDescriptionFormula(bool on);

    // Condition groups, in tab order.
    QList<ConditionGroup> groups() const;
    qint64 currentGroup() const { return m_currentGroup; }
    void setCurrentGroup(qint64 group);
    bool addGroup(const QString &name);
    bool deleteGroup(qint64 group);
    bool moveGroup(qint64 group, bool left);
    ConditionStore &conditions() { return *m_conditions; }
    // Conditions in this definition's groups whose kind is not for the posting kind: asked, removed on "Tak".
    void offerRemovalOfOtherKinds();

    // Additional actions, by priority.
    QList<AdditionalAction> actions() const;
    QList<NamedId> actionKinds() const;
    // Entries of a list kind ("LW", "LZ", "FBL"); an FBL kind's query runs read-only.
    QList<NamedId> actionEntries(qint64 kind) const;
    qint64 addAction();
    bool saveAction(const AdditionalAction &action, Focus *focusValue = nullptr);
    bool deleteAction(qint64 id);
    // Moves the action one place up (higher priority) or down; its new NR.
    int moveAction(qint64 id, bool up);

    // Cost-centre schemas of the definition.
    QList<CostSchemaRow> costSchemas() const;
    bool copyCostSchema(qint64 schema);

    // "Zapisz": the checks in order (the first failing one shown, its field
    // returned, nothing written), then the definition and its classification
    // in one unit of work.
    bool save(Focus *focus = nullptr);
    // Closing without saving: a definition created at opening goes with what hangs on it.
    void cancel();
    // The group tab of the last empty-group refusal.
    qint64 refusedGroup() const { return m_refusedGroup; }

private:
    bool load();
    void loadBudget();
    bool checkAccount(const QString &account, int formula) const;

    int m_request;
    QString m_groupName;
    SchemaDocumentType m_type;
    PostingDefinitionRecord m_record;
    BudgetClassification m_budget;
    QString m_amountTypeName;
    bool m_descriptionFixed = false;
    bool m_open = false;
    bool m_closed = false;
    qint64 m_currentGroup = 0;
    qint64 m_refusedGroup = 0;
    std::unique_ptr<ConditionStore> m_conditions;
};

// The entries of an "FBL" list: its query (one SELECT, the first column the
// name, a second the description) run read-only, with ":ID_FIRMY" and
// ":ID_LATA_OBROT" bound to the user's firm and fiscal year. Throws SqlError;
// a text that is not one SELECT is refused with the reason.
QList<NamedId> formulaListEntries(const QString &query);

// Deletes a posting definition with all that hangs on it.
bool deletePostingDefinition(qint64 id);

} // namespace lusor1
