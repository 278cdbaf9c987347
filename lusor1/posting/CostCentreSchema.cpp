/*
 * Keeps the rules and the database work for cost-centre schemas and their own lines, apart from
 * the windows that show them. A schema being added gets its row as soon as its editor opens, so
 * that lines and condition groups have an id to refer to; save then updates that row and cancel
 * deletes it. A line, by contrast, is written only by its own save. Methods that return lists or
 * totals run their statements unguarded and leave the handling of errors to the caller, while
 * those returning bool guard their own writes.
 */
#include "CostCentreSchema.h"

#include "lusor1/common/WindowServices.h"
#include "product/trabon/CostCentreTree.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

namespace lusor1 {

using platform::text::Decimal;
using platform::ui::information;
using platform::ui::sqlGuard;

namespace {

// The five indicator codes of a line: one left join per dictionary.
QString indicatorJoins(const QString &lines)
{
    // For number 1 and the alias L this gives a join of W1 on W1.ID_MPK_SLOWNIK_WSKAZNIK =
    // L.WSKAZNIK_1_ID. The joins are left joins because a line may have indicators unset, and an
    // inner join would drop such a line from the list.
    QString joins;
    for (int i = 1; i <= 5; ++i)
        joins += QStringLiteral(" LEFT JOIN MPK_SLOWNIK_WSKAZNIK W%1 ON W%1.ID_MPK_SLOWNIK_WSKAZNIK = %2.WSKAZNIK_%1_ID").arg(i).arg(lines);
    return joins;
}

const ConditionGroups &costGroups()
{
    // Built on first use and shared by all schema editors; the schema's id is passed with each
    // call instead of being kept here.
    static const ConditionGroups groups(QStringLiteral("QJS_GRUPA_WARUNKOW_MPK"), QStringLiteral("ID_SCHEMATU"));
    return groups;
}

} // namespace

// The database function turns the stored selection into readable codes. If the call fails, the
// guard ends it and the result is an empty text, so a list that calls this for each of its lines
// still gets its other columns.
QString GETMPKKODDRZEWA(const QString &selection)
{
    QString code;
    sqlGuard([&] {
        code = db().call(QStringLiteral("fn_qj_ShowMpkKodDrzewa"), {selection, QStringLiteral(";"), QStringLiteral("-")}).value(0, 0).toString();
    });
    return code.left(300);
}

bool deleteCostCentreSchema(qint64 id)
{
    // An id of 0 means that no row was ever written, for instance after a failed insert, so there
    // is nothing to delete.
    if (id <= 0)
        return false;
    // Lines, groups and their conditions hang on the row and go with it.
    return sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJS_SCHEMAT_MPK WHERE ID_SCHEMATU = ?"), {id}); });
}

CostCentreSchemaEditor::CostCentreSchemaEditor(int request, const QString &kind, qint64 definition, qint64 documentType, qint64 schema)
    : m_request(request), m_kind(kind.trimmed()), m_documentType(documentType)
{
    m_record.id = schema;
    m_record.definition = definition;
    m_conditions = std::make_unique<ConditionStore>(costConditionTables(), documentType);
    // Offers only conditions marked for cost centres whose TYP_DEKRETU contains the kind: "POZ"
    // becomes the pattern "%POZ%", which also finds it among other kinds in the same column.
    m_conditions->setKindFilter(QStringLiteral("A.DOST_MPK = 1 AND A.TYP_DEKRETU LIKE ?"), {QLatin1Char('%') + m_kind + QLatin1Char('%')});
    m_open = sqlGuard([&] {
        if (m_request == vessa::InsertRecord) {
            // The leading 1 adds a row, where save passes 2 to update one. The remaining values
            // are the defaults of an empty schema: no name, no automaton, side WN, no negation and
            // no own formula. The new id comes back in the first cell, and load then reads the row
            // just like an existing one.
            m_record.id = db().call(QStringLiteral("pr_qj_ZapiszSchematMPK"),
                                    {1, 0, definition, QString(), 0, 0, QStringLiteral("WN"), 0, 0, QString(), 0})
                              .value(0, 0)
                              .toLongLong();
        }
        return load();
    });
    // The id may already be set at this point, when the row was added but could not be read back.
    // The caller must therefore call cancel on an editor that did not open too, or the added row
    // would remain.
    if (!m_open)
        return;
    sqlGuard([&] {
        // The first group becomes current so that the condition store has an owner from the start;
        // 0 stands for no group.
        const QList<ConditionGroup> all = groups();
        setCurrentGroup(all.isEmpty() ? 0 : all.first().id);
    });
}

bool CostCentreSchemaEditor::load()
{
    const auto rows = db().select(QStringLiteral("SELECT ID_DEFINICJI, COALESCE(NAZWA, ''), COALESCE(CZY_AUTOMAT, 0), COALESCE(ID_MPK_SCHEMAT_NAG, 0), "
                                                 "COALESCE(STRONA, 'WN'), COALESCE(CZY_NEGACJA, 0), COALESCE(CZY_WARUNEK_WLASNY, 0), "
                                                 "COALESCE(WARUNEK_WLASNY, ''), COALESCE(CZY_DOPELNIENIE, 0) FROM QJS_SCHEMAT_MPK WHERE ID_SCHEMATU = ?"),
                                  {m_record.id});
    if (rows.isEmpty()) {
        information(QStringLiteral("Schemat MPK nie istnieje."));
        return false;
    }
    const auto &r = rows.rows[0];
    CostCentreSchemaRecord &s = m_record;
    s.definition = r[0].toLongLong();
    s.name = r[1].toString().trimmed();
    s.automatonOn = r[2].toInt();
    s.automaton = r[3].toLongLong();
    // Anything but "MA", in upper or lower case, is read as "WN", so the record holds one of just
    // these two values.
    s.side = r[4].toString().trimmed().toUpper() == QLatin1String("MA") ? QStringLiteral("MA") : QStringLiteral("WN");
    s.negation = r[5].toInt();
    s.ownCondition = r[6].toInt();
    s.conditionFormula = r[7].toString();
    s.remainder = r[8].toInt();
    return true;
}

QString CostCentreSchemaEditor::conditionsCaption() const
{
    if (m_kind == QLatin1String("POZ"))
        return QStringLiteral("Generuj schemat MPK dla pozycji dokumentu");
    if (m_kind == QLatin1String("PKO"))
        return QStringLiteral("Generuj schemat MPK dla pozycji kosztowych dokumentu");
    return QStringLiteral("Generuj schemat MPK dla nagłówka dokumentu");
}

QList<NamedId> CostCentreSchemaEditor::automata() const
{
    QList<NamedId> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_MPK_SCHEMAT_NAG, COALESCE(NAZWA, '') FROM MPK_SCHEMAT_NAG WHERE ID_FIRMY = ? "
                                                    "ORDER BY NAZWA, ID_MPK_SCHEMAT_NAG"),
                                     {vessa::DANE_ID_FIRMY})
                              .rows)
        result << NamedId{r[0].toLongLong(), r[1].toString().trimmed(), {}};
    return result;
}

QList<CostCentreLineRow> CostCentreSchemaEditor::lines() const
{
    QList<CostCentreLineRow> result;
    const auto rows = db().select(QStringLiteral("SELECT L.ID_DEFINICJI, COALESCE(L.KWOTA_WSKAZNIK, 0), COALESCE(L.DRZEWO_ZBIOR_ID, ''), "
                                                 "COALESCE(W1.KOD, ''), COALESCE(W2.KOD, ''), COALESCE(W3.KOD, ''), COALESCE(W4.KOD, ''), "
                                                 "COALESCE(W5.KOD, '') FROM QJS_DEFINICJA_MPK L%1 WHERE L.ID_SCHEMATU = ? ORDER BY L.ID_DEFINICJI")
                                      .arg(indicatorJoins(QStringLiteral("L"))),
                                  {m_record.id});
    for (const auto &r : rows.rows) {
        // Percentages are rounded to two places here and in percentTotal alike, so the total
        // matches the figures the user sees. The tree codes take a separate database call for each
        // line.
        CostCentreLineRow line{r[0].toLongLong(), Decimal::fromVariant(r[1]).rounded(2), GETMPKKODDRZEWA(r[2].toString().trimmed()), {}};
        for (int i = 0; i < 5; ++i)
            line.indicators[i] = r[3 + i].toString().trimmed();
        result << line;
    }
    return result;
}

// Each percentage is rounded before it is added: three lines of 33.33 give 99.99, not 100. The
// negative flag is separate because the total alone can hide such a line: 120 and -20 also make
// 100.
Decimal CostCentreSchemaEditor::percentTotal(bool *negative) const
{
    Decimal total = Decimal::fromUnits(0, 2);
    bool below = false;
    for (const auto &r : db().select(QStringLiteral("SELECT COALESCE(KWOTA_WSKAZNIK, 0) FROM QJS_DEFINICJA_MPK WHERE ID_SCHEMATU = ?"), {m_record.id}).rows) {
        const Decimal percent = Decimal::fromVariant(r[0]).rounded(2);
        below = below || percent.sign() < 0;
        total += percent;
    }
    if (negative)
        *negative = below;
    return total.rounded(2);
}

// The result tells whether the statement ran; whether it found a row is not looked at.
bool CostCentreSchemaEditor::deleteLine(qint64 line)
{
    return sqlGuard([&] {
        db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_MPK WHERE ID_DEFINICJI = ? AND ID_SCHEMATU = ?"), {line, m_record.id});
    });
}

QList<ConditionGroup> CostCentreSchemaEditor::groups() const { return costGroups().list(m_record.id); }

// The current group and the owner of the condition store must change together, otherwise
// conditions would be read or added under a different group than the one reported by currentGroup.
void CostCentreSchemaEditor::setCurrentGroup(qint64 group)
{
    m_currentGroup = group;
    m_conditions->setOwner(group);
}

bool CostCentreSchemaEditor::addGroup(const QString &name)
{
    // 0 means that no group was added, and the current group then stays. A new group becomes
    // current at once, so the next conditions go into it.
    const qint64 id = costGroups().add(m_record.id, name);
    if (id == 0)
        return false;
    setCurrentGroup(id);
    return true;
}

// Leaves the current group as it was; after deleting that one, the caller has to select another
// through setCurrentGroup.
bool CostCentreSchemaEditor::deleteGroup(qint64 group) { return costGroups().remove(m_record.id, group); }

bool CostCentreSchemaEditor::moveGroup(qint64 group, bool left) { return costGroups().move(m_record.id, group, left); }

// Focus::None together with false means that a statement failed, not that a field was refused. A
// schema run by an automaton needs only the automaton chosen; its name and own lines are not
// checked.
bool CostCentreSchemaEditor::save(Focus *focus)
{
    Focus dummy = Focus::None;
    Focus &f = focus ? *focus : dummy;
    f = Focus::None;
    CostCentreSchemaRecord &s = m_record;
    const auto refuse = [&](const QString &message, Focus where) {
        information(message);
        f = where;
        return false;
    };
    if (s.automatonOn == 0 && s.name.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę wprowadzić nazwę schematu."), Focus::Name);
    if (s.automatonOn == 1 && s.automaton == 0)
        return refuse(QStringLiteral("Proszę wybrać automat MPK."), Focus::Automaton);
    if (s.automatonOn == 0) {
        qint64 lineCount = 0;
        Decimal total;
        bool negative = false;
        if (!sqlGuard([&] {
                lineCount = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_DEFINICJA_MPK WHERE ID_SCHEMATU = ?"), {s.id}).toLongLong();
                total = percentTotal(&negative);
            }))
            return false;
        // Tested before the total, because a schema without lines totals 0 and would otherwise
        // only raise the question about percentages, which the user could answer with yes.
        if (lineCount == 0)
            return refuse(QStringLiteral("Proszę zdefiniować co najmniej jedną definicję MPK."), Focus::Lines);
        // The posting splits by these lines as they stand; a total other than 100 % is the user's call.
        if (total != Decimal(100) || negative) {
            QString text = QStringLiteral("Suma procentów pozycji MPK wynosi %1 %.").arg(total.toString(2).replace(QLatin1Char('.'), QLatin1Char(',')));
            if (negative)
                text += QStringLiteral("|Co najmniej jedna pozycja MPK ma ujemny procent.");
            if (!platform::ui::askYes(text + QStringLiteral("|Czy mimo to zapisać schemat?"), 2)) {
                f = Focus::Lines;
                return false;
            }
        }
    }
    const bool saved = sqlGuard([&] {
        // Always an update, even for a schema being added, since its row has existed since the
        // editor opened.
        db().call(QStringLiteral("pr_qj_ZapiszSchematMPK"), {2, s.id, s.definition, s.name.trimmed(), s.automatonOn, s.automaton, s.side,
                                                             s.negation, s.ownCondition, s.conditionFormula, s.remainder});
    });
    // From here on cancel does nothing, so closing the window can't delete the schema just saved.
    // After a failed write the editor stays open to cancel.
    if (saved)
        m_closed = true;
    return saved;
}

// May be called more than once: the form calls it when it is dismissed and QJSSchematMPK_Update
// again afterwards, and only the first call acts. A schema opened for change or view is never
// deleted here.
void CostCentreSchemaEditor::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_request == vessa::InsertRecord && m_record.id > 0)
        deleteCostCentreSchema(m_record.id);
}

CostCentreLineEditor::CostCentreLineEditor(int request, qint64 schema, qint64 line) : m_request(request)
{
    m_record.id = line;
    m_record.schema = schema;
    // Nothing is written or read for a new line; the record's defaults are what the form shows,
    // and the row appears only with a successful save.
    if (request == vessa::InsertRecord) {
        m_open = true;
        return;
    }
    m_open = sqlGuard([&] {
        const auto rows = db().select(QStringLiteral("SELECT ID_SCHEMATU, COALESCE(KWOTA_WSKAZNIK, 0), COALESCE(DRZEWO_ZBIOR_ID, ''), "
                                                     "COALESCE(WSKAZNIK_1_ID, 0), COALESCE(WSKAZNIK_2_ID, 0), COALESCE(WSKAZNIK_3_ID, 0), "
                                                     "COALESCE(WSKAZNIK_4_ID, 0), COALESCE(WSKAZNIK_5_ID, 0) FROM QJS_DEFINICJA_MPK WHERE ID_DEFINICJI = ?"),
                                      {line});
        if (rows.isEmpty()) {
            information(QStringLiteral("Definicja MPK nie istnieje."));
            return false;
        }
        const auto &r = rows.rows[0];
        // The schema stored in the row replaces the one passed in, so saving can't move the line
        // to another schema.
        m_record.schema = r[0].toLongLong();
        m_record.percent = Decimal::fromVariant(r[1]).toString(2);
        m_record.tree = r[2].toString().trimmed();
        for (int i = 0; i < 5; ++i)
            m_record.indicator[i] = r[3 + i].toLongLong();
        return true;
    });
}

QList<IndicatorEntry> CostCentreLineEditor::indicators(int number) const
{
    QList<IndicatorEntry> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_MPK_SLOWNIK_WSKAZNIK, COALESCE(KOD, ''), COALESCE(NAZWA, '') FROM MPK_SLOWNIK_WSKAZNIK "
                                                    "WHERE ID_FIRMY = ? AND NR_WSKAZNIKA = ? ORDER BY NAZWA, ID_MPK_SLOWNIK_WSKAZNIK"),
                                     {vessa::DANE_ID_FIRMY, number})
                              .rows)
        result << IndicatorEntry{r[0].toLongLong(), r[1].toString().trimmed(), r[2].toString().trimmed()};
    return result;
}

// An empty answer leaves the record untouched. Otherwise the part before "!*!" is the selection:
// "A!*!B" stores "A", and an answer without the marker is stored whole. In both cases at most 160
// characters are kept, the same limit save applies.
bool CostCentreLineEditor::pickTree()
{
    const QString answer = trabon::MPK_DRZEWO(QStringLiteral("1"), QStringLiteral("0")).left(330);
    if (answer.isEmpty())
        return false;
    const qsizetype marker = answer.indexOf(QStringLiteral("!*!"));
    m_record.tree = (marker < 0 ? answer : answer.left(marker)).left(300).left(160);
    return true;
}

QString CostCentreLineEditor::treeCode() const { return GETMPKKODDRZEWA(m_record.tree); }

bool CostCentreLineEditor::save(Focus *focus)
{
    Focus dummy = Focus::None;
    Focus &f = focus ? *focus : dummy;
    f = Focus::None;
    CostCentreLineRecord &l = m_record;
    const QString typed = l.percent.trimmed();
    // An empty field counts as 0, whereas text that is not a number gives no value and is refused
    // below.
    const std::optional<Decimal> percent = typed.isEmpty() ? std::optional<Decimal>(Decimal(0)) : Decimal::parse(typed);
    // KWOTA_WSKAZNIK holds five digits with two decimals.
    if (!percent || percent->abs() >= Decimal(1000)) {
        information(QStringLiteral("Wskaźnik kwoty w % musi być liczbą od -999,99 do 999,99."));
        f = Focus::Percent;
        return false;
    }
    bool anyIndicator = false;
    for (qint64 id : l.indicator)
        anyIndicator = anyIndicator || id != 0;
    // A line needs a tree or at least one indicator; a percentage alone would not say which cost
    // centre it belongs to.
    if (!anyIndicator && l.tree.trimmed().isEmpty()) {
        information(QStringLiteral("Proszę wypełnić co najmniej jeden ze wskaźników."));
        f = Focus::Tree;
        return false;
    }
    return sqlGuard([&] {
        const qint64 id = db().call(QStringLiteral("pr_qj_ZapiszDefinicjeMPK"),
                                    {m_request == vessa::InsertRecord ? 1 : 2, l.id, l.schema, percent->toString(2), l.tree.left(160),
                                     l.indicator[0], l.indicator[1], l.indicator[2], l.indicator[3], l.indicator[4]})
                              .value(0, 0)
                              .toLongLong();
        // The returned id and the changed request make a second save on this editor update the
        // same row instead of adding another. Both are set only after the call succeeded, so a
        // failed insert can be tried again as an insert.
        l.id = id;
        m_request = vessa::ChangeRecord;
    });
}

} // namespace lusor1
