/*
 * Turns a posting schema kept in tables into the text of one stored procedure and collects
 * findings about that schema on the way. compile(), check() and generate() each make a Compiler
 * and call run(), which reads the source, firm and year, loads the variables and writes one IF
 * block per document type. Formulas go through translate(), which binds, reads or inlines their
 * @names and notes the formula-defined header variables they use. The blocks are therefore built
 * first, though those variables' statements stand before them in the text. Faults in definitions
 * become findings instead of exceptions; generate() throws at the first error and stores nothing
 * then.
 */
#include "SchemaCompiler.h"

#include "SchemaCodes.h"

#include "BufferModel.h"
#include "ProcedureLanguage.h"
#include "ProcedureStore.h"
#include "ProcedureCheck.h"
#include "VatGroupRule.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/SqlLexer.h"
#include "platform/sql/TypedSql.h"
#include "platform/text/Decimal.h"
#include "platform/text/KindLists.h"
#include "server/Procedures.h"
#include "server/schema/TextWriters.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <QRegularExpression>

namespace server::posting {

namespace {

using platform::sql::Database;
using platform::sql::Rows;
using platform::sql::SqlError;

// "@name" in a generated statement or a formula, the name captured.
const QRegularExpression &variableReference()
{
    // The pattern knows nothing of quotes, so "@x" inside a literal matches too.
    // emitHeaderVariable() blanks the literals before it uses the pattern; writeProcedure() does
    // not, since a false match there only reads one header column more than needed.
    static const QRegularExpression reference(QStringLiteral("@(\\w+)"));
    return reference;
}

// How deep line variables may be inlined into each other. translate() starts at depth 0 and
// resolve() refuses at 8, so a chain of eight nested line variables translates and a ninth is
// reported as a cycle. Without the limit a line variable that names itself would recurse without
// end.
constexpr int kMaxInlineDepth = 8;

// Whether a generated expression gives one value for all of a document's
// lines: it reads no column, only literals, @variables and functions of them.
// Any name it could read a column by (an alias's "P.", a bare name, a
// subquery's) counts as a column, so a doubt keeps the expression per line.
bool sameForEveryLine(const QString &sql)
{
    // Words that may stand without a bracket after them and still read no column: parts of CASE
    // and CAST and the type names. Any other bare word, such as ID_MAGAZYNU or SELECT, makes the
    // answer false. A keyword missing here costs only the shorter merge statement in posting(),
    // not a wrong posting.
    static const QSet<QString> words{QStringLiteral("AS"),     QStringLiteral("NULL"),    QStringLiteral("TEXT"),
                                     QStringLiteral("INTEGER"), QStringLiteral("BIGINT"), QStringLiteral("SMALLINT"),
                                     QStringLiteral("CASE"),   QStringLiteral("WHEN"),    QStringLiteral("THEN"),
                                     QStringLiteral("ELSE"),   QStringLiteral("END"),     QStringLiteral("AND"),
                                     QStringLiteral("OR"),     QStringLiteral("NOT"),     QStringLiteral("IS")};
    // Functions that give a new value for each row although they read no column. They are looked
    // up only for a word with "(" after it.
    static const QSet<QString> changing{QStringLiteral("RANDOM"), QStringLiteral("RANDOMBLOB")};
    const auto tokens = platform::sql::significantTokens(sql);
    // A text that cannot be split into tokens counts as different per line, which leads posting()
    // to the grouped form of the merge.
    if (!tokens)
        return false;
    for (size_t i = 0; i < tokens->size(); ++i) {
        const platform::sql::SqlToken &t = (*tokens)[i];
        if (t.is(platform::sql::SqlToken::Word)) {
            const QString word = platform::sql::tokenText(sql, t).toUpper();
            // A word with "(" after it is a function or a sized type such as VARCHAR(20), and only
            // the changing functions are refused there. So "CAST(@nip AS TEXT)" is the same for
            // every line: CAST has its bracket, AS and TEXT are listed, @nip is a variable.
            // "P.ID_MAGAZYNU" is not, as P is a bare word that is not listed.
            const bool call = i + 1 < tokens->size() && platform::sql::tokenText(sql, (*tokens)[i + 1]) == QLatin1String("(");
            if (call ? changing.contains(word) : !words.contains(word))
                return false;
        } else if (!t.is(platform::sql::SqlToken::Variable) && !t.is(platform::sql::SqlToken::Number)
                   && !t.is(platform::sql::SqlToken::String) && !t.is(platform::sql::SqlToken::Symbol)) {
            // A token of another kind is not understood here, so the doubt is settled in favour of
            // evaluating per line.
            return false;
        }
    }
    return true;
}

// Makes a SQL literal of a text: each quote inside is doubled, so ab'c becomes 'ab''c'. Cut a text
// to its length before calling this, not after, or a doubled quote could be split and the literal
// left open.
QString quote(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// A row of a select read by column name.
struct Record {
    // Borrowed, not owned: a Record is a row number beside a pointer and is good only while the
    // Rows it points at lives, as it does during a forEach() pass.
    const Rows *rows = nullptr;
    int row = 0;
    QVariant value(const QString &column) const { return rows->value(row, rows->columnIndex(column)); }
    QVariant value(const char *column) const { return value(QString::fromLatin1(column)); }
    QString text(const char *column) const { return value(column).toString(); }
    qint64 integer(const char *column) const { return value(column).toLongLong(); }
    bool flag(const char *column) const { return value(column).toInt() != 0; }
};

// Calls f for each row in the order of the select. A return inside the lambda ends that row only,
// which the loaders use to skip a row after reporting its error while the rows after it are still
// read.
template<typename F>
void forEach(const Rows &rows, F f)
{
    for (int i = 0; i < rows.size(); ++i)
        f(Record{&rows, i});
}

// The codes of a stored kind list: "Dekret dla nagłówka|#NAG|…" as the meta
// layer writes it, or the bare "NAG|POZ|".
QStringList kindCodes(const QString &list)
{
    // The two stored forms are told apart by "|#", which the bare form does not contain. Codes
    // come out trimmed and in upper case, so callers compare them with upper-case posting kinds. A
    // blank list gives an empty answer, which callers take as "no restriction" and not as "nothing
    // allowed".
    QStringList codes;
    if (list.contains(QLatin1String("|#"))) {
        for (const platform::text::KindItem &item : platform::text::parseKindList(list, false))
            codes << item.code.trimmed().toUpper();
        return codes;
    }
    // The bare form: "NAG| poz |" gives NAG and POZ. Empty pieces, like the one after the last
    // bar, are dropped.
    for (const QString &code : list.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (!code.trimmed().isEmpty())
            codes << code.trimmed().toUpper();
    return codes;
}

// Where a formula is evaluated: the header alone, or a row of one of the views.
enum class Level { Header, Line, CostLine, Vat };

// The alias of a view's row in the generated statements.
QString aliasOf(Level level)
{
    // These letters are also written out in the FROM clauses of posting(), probe() and vatRows(),
    // so a changed alias has to change there too. The header has none: its values are @variables
    // of the procedure and not columns of a joined row.
    switch (level) {
    case Level::Line:
        return QStringLiteral("P");
    case Level::CostLine:
        return QStringLiteral("K");
    case Level::Vat:
        return QStringLiteral("V");
    case Level::Header:
        break;
    }
    return {};
}

// The posting kind whose rows a level reads.
QString kindOf(Level level)
{
    // Used for the conditions of cost-centre schemas, which must be offered for the kind of the
    // posting they split. A VAT row belongs to no posting kind; the empty answer makes
    // checkConditionRow() leave out the test by kind.
    switch (level) {
    case Level::Line:
        return QStringLiteral("POZ");
    case Level::CostLine:
        return QStringLiteral("PKO");
    case Level::Header:
        return QStringLiteral("NAG");
    case Level::Vat:
        break;
    }
    return {};
}

// Lets resolve() compare the view a variable lives in with the level a formula is evaluated at.
Level levelOf(BufferView view)
{
    switch (view) {
    case BufferView::Line:
        return Level::Line;
    case BufferView::CostLine:
        return Level::CostLine;
    case BufferView::Vat:
        return Level::Vat;
    case BufferView::Header:
        break;
    }
    return Level::Header;
}

// A variable the procedure declares beside the header's columns. The name is in lower case without
// "@"; the type goes as it stands into DECLARE and into the CASTs of values assigned to it.
// isNumeric() tells a number by the prefix "INT", so a slot declared with a type spelled
// otherwise, say BIGINT, would be compared as text.
struct Slot {
    const char *name;
    const char *type;
};

// Variables through which parameters and actions reach staged columns.
const Slot kSlots[] = {
    {"xv_kod_dokumentu", "VARCHAR(20)"}, {"kod_paczki", "VARCHAR(20)"},     {"xv_id_paczka", "INTEGER"},
    {"dok_data_biezaca", "INTEGER"},     {"dok_data_okresu", "INTEGER"},    {"dok_data_wplywu", "INTEGER"},
    {"dok_data_oper_gosp", "INTEGER"},   {"dok_termin_plat", "INTEGER"},    {"vat_data_okresu", "INTEGER"},
    {"vat_typ_rejestru", "VARCHAR(1)"},  {"vat_id_grupy", "INTEGER"},       {"vat_cecha1", "VARCHAR(10)"},
    {"vat_cecha2", "VARCHAR(10)"},       {"vat_cecha3", "VARCHAR(10)"},     {"vat_cecha4", "VARCHAR(10)"},
    {"dekret_czy_vat", "INTEGER"},       {"dekret_id_rozrachunku", "INTEGER"}, {"vat_pomin", "INTEGER"},
    {"dekret_pomin", "INTEGER"},         {"id_typu_dok", "INTEGER"},        {"id_nag_dok", "INTEGER"},
};

// The parameters of the generated procedure, all INTEGER. Their order here is the order of its
// parameter list, so a call that passes arguments by position depends on it.
const char *const kParameters[] = {"id_dokumentu", "id_firmy",     "id_qj_zrdanych",       "id_schematu", "id_transakcji",
                                   "data_dzisiejsza", "id_lata_obrot", "data_okresu_programu", "data_robocza", "tryb"};

// A text of the schema as it goes into the procedure: with the marks of its
// writers other than the role generating (ProcedureCheck.h), which stay with
// it through the translation into whatever statement takes it.
struct Text {
    QString text;
    // Empty for a text the generating role wrote, on SQLite, and for literals made here with
    // quote(). Blankness is judged by the text alone: marks on an empty text do not make it a
    // formula.
    QStringList marks;

    QString trimmed() const { return text.trimmed(); }
    bool isBlank() const { return text.trimmed().isEmpty(); }
};

// A listed text of a row in a select (schema::storedTexts()), read back by
// Compiler::written() under its name: "A.COLUMN AS NAME, A.ZQ_AUTOR_COLUMN AS
// ZQ_AUTOR_NAME", blank where a joined row is missing. A text not on the
// list has no writer to carry, and its select fails.
// Where a listed text or choice of a row stands, for the mark of its origin
// (originMark()): "<its place in the list> AS ZQ_TEKST_NAME, <the row's key> AS ZQ_KLUCZ_NAME".
QString originColumns(const QString &alias, const QString &table, const QString &column, const QString &as)
{
    // Without an alias the table's own name qualifies the key. The list index travels with the row
    // so that origin() can find table and column again, even when the text was selected under
    // another name.
    const schema::StoredText &text = schema::storedText(table, column);
    return QStringLiteral("%1 AS ZQ_TEKST_%2, %3 AS ZQ_KLUCZ_%2")
        .arg(schema::storedTextIndex(table, column))
        .arg(as, text.keyText(alias.isEmpty() ? table : alias));
}

// The origins of every listed text and choice of a posting definition read as D.*, under their own names.
QString ownOrigins(const QString &alias)
{
    // typeBlock() reads the definition with D.*, but origin() looks for the names ZQ_TEKST_… and
    // ZQ_KLUCZ_…, which exist only as aliases in a select. They are added here for each listed
    // text of that table.
    QStringList columns;
    for (const schema::StoredText &text : schema::storedTexts())
        if (text.table == QLatin1String("QJS_DEFINICJA_DEKRETU"))
            columns << originColumns(alias, text.table, text.column, text.column);
    return columns.join(QStringLiteral(", "));
}

// The optional name renames the text, its writer and its origin together, so one select can take
// several texts without a clash. Example: column FORMULA_SQL of alias K read as FORMULA_KWOTY is
// found by written(r, "FORMULA_KWOTY"), and its writer under the writer column of that same new
// name.
QString textColumn(const QString &alias, const QString &table, const char *column, const char *name = nullptr)
{
    const schema::StoredText &text = schema::storedText(table, QString::fromLatin1(column));
    const QString as = QString::fromLatin1(name ? name : column);
    // An empty alias serves a select from one table, as in loadVariables(), where the columns
    // stand bare.
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("COALESCE(%1%2, '') AS %3, %1%4 AS %5, %6")
        .arg(prefix, text.column, as, text.writerColumn(), schema::writerColumn(as), originColumns(alias, table, text.column, as));
}

// A listed choice of a row in a select, read back by Compiler::chosenBy():
// "A.ZQ_AUTOR_COLUMN AS ZQ_AUTOR_COLUMN". A choice not on the list has no
// writer to carry, and its select fails.
QString choiceColumn(const QString &alias, const QString &table, const char *column)
{
    // Selects who made the choice and where it stands, not the chosen value: a caller that needs
    // the id itself has to select that as well. The writer keeps its own column name, because
    // chosenBy() looks it up by that.
    const QString writer = schema::storedText(table, QString::fromLatin1(column)).writerColumn();
    return QStringLiteral("%1.%2 AS %2, %3").arg(alias, writer, originColumns(alias, table, QString::fromLatin1(column), QString::fromLatin1(column)));
}

// The text with more marks, each once.
Text alsoMarked(Text text, const QStringList &marks)
{
    // The text itself stays untouched and the order of the marks is kept. Merging without
    // duplicates matters because a row's choice is often added to texts that may already carry the
    // same writer's mark.
    for (const QString &mark : marks)
        if (!text.marks.contains(mark))
            text.marks << mark;
    return text;
}

// Marks after the first token of the translated text, where the statement
// that takes it keeps them; of a call's arguments, after the first token of
// each (the statement language reads each argument apart).
QString withMarks(const QString &sql, const QStringList &marks, bool eachArgument = false)
{
    // Works on SQL that is already translated, so the positions are those of the final text. With
    // no marks, or with nothing to attach them to, the SQL comes back unchanged.
    const auto tokens = platform::sql::significantTokens(sql);
    if (marks.isEmpty() || !tokens || tokens->empty())
        return sql;
    const QString marked = QLatin1Char(' ') + marks.join(QLatin1Char(' ')) + QLatin1Char(' ');
    // Positions where the marks go, in rising order; the first token's end is one of them in
    // either mode.
    QList<qsizetype> at{tokens->front().end};
    if (eachArgument) {
        // Only commas outside brackets part the arguments. In "a, f(b, c), d" the marks go after
        // a, f and d; the comma between b and c lies at depth 1 and is passed over. The loop stops
        // one token early so that the token after a comma exists.
        int depth = 0;
        for (size_t i = 0; i + 1 < tokens->size(); ++i) {
            const QString token = platform::sql::tokenText(sql, (*tokens)[i]);
            depth += token == QLatin1String("(") ? 1 : token == QLatin1String(")") ? -1 : 0;
            if (depth == 0 && token == QLatin1String(","))
                at << (*tokens)[i + 1].end;
        }
    }
    QString out = sql;
    // Inserted from the last position to the first, since an insertion shifts what stands behind
    // it: going forward, the later offsets would be wrong.
    for (qsizetype i = at.size() - 1; i >= 0; --i)
        out.insert(at[i], marked);
    return out;
}

// A variable defined by a formula of the source's variable definitions.
struct SqlVariable {
    QString name; // lower case, without "@"
    Text formula;
    // True: computed once per document by its own SELECT and read as @name. False: the formula is
    // inlined in brackets wherever the name occurs, because it may read columns of the row.
    bool header = true;
    QString type; // as DECLARE takes it
    // Set by declaredType(); decides whether a condition on this variable compares numbers or
    // upper-cased text.
    bool numeric = false;
};

// Maps the type name kept in the meta tables, Polish or SQL, to a declared type and says through
// numeric whether it holds a number. Whatever is not recognised as a number becomes text.
QString declaredType(const QString &sqlType, int size, int precision, int scale, bool *numeric)
{
    // Compared in lower case and mostly by prefix. "bigint" does not begin with "int", so it
    // passes the first test and is caught by the one for "big".
    const QString t = sqlType.trimmed().toLower();
    *numeric = true;
    if (t.contains(QLatin1String("całk")) || t.startsWith(QLatin1String("int")) || t == QLatin1String("smallint"))
        return QStringLiteral("INTEGER");
    if (t.startsWith(QLatin1String("big")))
        return QStringLiteral("BIGINT");
    // A precision that is not positive becomes 15 and a negative scale becomes 2: precision 0 with
    // scale 4 gives NUMERIC(15,4).
    if (t.startsWith(QLatin1String("liczba")) || t.startsWith(QLatin1String("num")) || t.startsWith(QLatin1String("dec")))
        return QStringLiteral("NUMERIC(%1,%2)").arg(precision > 0 ? precision : 15).arg(scale >= 0 ? scale : 2);
    *numeric = false;
    // A size of 20 gives VARCHAR(20); a size of 0, which is also what a NULL size reads as, gives
    // TEXT without a limit.
    return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("TEXT");
}

class Compiler {
public:
    // The profile is compared with the kind of the schema's source and serves nothing else;
    // without one, as in check(), that comparison is left out. The probe flag adds the checks that
    // need the database's opinion: preparing each formula, looking up accounts in the chart and
    // testing the condition rows.
    Compiler(Database &db, qint64 schema, std::optional<SourceProfile> profile, bool probe = false)
        : m_db(db), m_schema(schema), m_profile(profile), m_probe(probe)
    {
    }

    // Loads before it writes: translate() can resolve a name only once loadVariables() has filled
    // the bound and formula-defined variables. A schema that cannot be read, or whose source has
    // no buffer views, ends here with one error and no text.
    CompiledSchema run()
    {
        // Set before the first return, so even a failed result names its procedure.
        m_result.procedureName = postingProcedureName(m_schema);
        // The outer joins keep a schema whose source or source type is gone: it still gives a row,
        // with an empty kind, and "does not exist" is said only of a schema that is really
        // missing.
        const Rows schemaRows = m_db.select(QStringLiteral("SELECT S.ID_QJ_ZRDANYCH, T.SKROT, S.ID_FIRMY, S.ID_LATA_OBROT FROM QJS_SCHEMAT_KSIEGOWANIA S "
                                                           "LEFT JOIN QJ_ZRDANYCH Z ON Z.ID_QJ_ZRDANYCH = S.ID_QJ_ZRDANYCH "
                                                           "LEFT JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH "
                                                           "WHERE S.ID_SCHEMATU = ?"),
                                            {m_schema});
        if (schemaRows.isEmpty()) {
            error({}, QStringLiteral("Schemat księgowania o id %1 nie istnieje.").arg(m_schema));
            return m_result;
        }
        m_source = schemaRows.value(0, 0).toLongLong();
        m_kind = schemaRows.value(0, 1).toString().trimmed().toUpper();
        m_firm = schemaRows.value(0, 2).toLongLong();
        m_year = schemaRows.value(0, 3).toLongLong();
        if (!kindHasBufferViews(m_kind)) {
            error({}, QStringLiteral("Źródło danych schematu nie jest rodzaju NW, TW ani XML."));
            return m_result;
        }
        // Reported without a return: the text is still built for the source's real kind, and the
        // other findings come with this one.
        if (m_profile && m_kind != profileKind())
            error({}, QStringLiteral("Źródło danych schematu jest rodzaju %1, a generator dotyczy rodzaju %2.").arg(m_kind, profileKind()));
        // Writers of texts and choices are compared with this role. On SQLite it stays empty and
        // is not consulted, because written() and chosenBy() return before that.
        if (m_db.isPostgres())
            m_generating = m_db.scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
        loadVariables();
        writeProcedure();
        return m_result;
    }

private:
    QString profileKind() const
    {
        switch (m_profile.value_or(SourceProfile::NW)) {
        case SourceProfile::TW:
            return QStringLiteral("TW");
        case SourceProfile::XML:
            return QStringLiteral("XML");
        case SourceProfile::NW:
            break;
        }
        return QStringLiteral("NW");
    }

    // Records the finding and lets the caller go on. An empty place means the schema as a whole;
    // schemaType is the ID_QJS_TYP_DOK the finding belongs to, 0 where it belongs to no single
    // document type, as with a formula variable.
    void error(const QString &place, const QString &message, qint64 schemaType = 0)
    {
        m_result.findings << SchemaFinding{SchemaFinding::Error, place, message, schemaType};
    }
    void warning(const QString &place, const QString &message, qint64 schemaType = 0)
    {
        m_result.findings << SchemaFinding{SchemaFinding::Warning, place, message, schemaType};
    }

    // The listed text of the row (textColumn()) with the marks of its writer:
    // none for the role generating and on SQLite, which has no roles.
    Text written(const Record &r, const char *name) const
    {
        Text t{r.text(name), {}};
        if (!m_db.isPostgres())
            return t;
        // A NULL writer reads as an empty name, which is not the generating role, so a text with
        // no known writer is marked instead of passing as the role's own.
        const QString writer = r.value(schema::writerColumn(QString::fromLatin1(name))).toString();
        if (writer != m_generating)
            t.marks << writerMark(writer) << origin(r, writer, QString::fromLatin1(name));
        return t;
    }

    // The mark of where the writer's text or choice read under name stands (originColumns()).
    static QStringList origin(const Record &r, const QString &writer, const QString &name)
    {
        // An index that is missing or outside the list gives no origin mark; the mark of the
        // writer, added by the caller, stays all the same.
        const QVariant index = r.value(QStringLiteral("ZQ_TEKST_") + name);
        const QList<schema::StoredText> &texts = schema::storedTexts();
        if (!index.isValid() || index.toInt() < 0 || index.toInt() >= texts.size())
            return {};
        const schema::StoredText &text = texts[index.toInt()];
        return {originMark(writer, text.table, text.column, r.value(QStringLiteral("ZQ_KLUCZ_") + name).toString())};
    }

    // The mark of the role that made the row's listed choice (read as
    // choiceColumn() names it), for what that choice brings into the
    // procedure: none for the role generating and on SQLite.
    QStringList chosenBy(const Record &r, const QString &table, const char *column) const
    {
        if (!m_db.isPostgres())
            return {};
        // Looks under the table's own writer column, as choiceColumn() selects it. The choice gets
        // a mark of another sort than a text does, since it brings in something its maker chose
        // but did not write.
        const QString writer = r.value(schema::storedText(table, QString::fromLatin1(column)).writerColumn()).toString();
        return writer == m_generating ? QStringList() : QStringList{choiceMark(writer)} + origin(r, writer, QString::fromLatin1(column));
    }

    // ---- variables ----

    void loadVariables()
    {
        // Fills m_types, m_bound and m_sqlVariables in an order that matters: the names the
        // procedure declares itself come first, formulas of the source next, the user's own
        // variables last. Each later group gives way to a name already taken.
        for (const char *p : kParameters)
            m_types.insert(QString::fromLatin1(p), QStringLiteral("INTEGER"));
        for (const Slot &s : kSlots)
            m_types.insert(QString::fromLatin1(s.name), QString::fromLatin1(s.type));
        // The column's variable is stored with "@", the keys of the map without it.
        for (const BufferColumn &c : bufferColumns(BufferView::Header, m_kind))
            m_types.insert(c.variable.mid(1), c.sqlType());
        // From here on these names can be used as @name at every level. This has to come before
        // the formulas are read, because a definition bearing a bound name is skipped below.
        for (auto it = m_types.cbegin(); it != m_types.cend(); ++it)
            m_bound.insert(it.key());
        const Rows rows = m_db.select(QStringLiteral("SELECT NAZWA_SQL, TYP_SQL, ROZMIAR, PRECYZJA, SKALA, LOKALIZACJA, %1 "
                                                     "FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND MET_POB_WAR = 'SQL' "
                                                     "ORDER BY NAZWA_SQL")
                                          .arg(textColumn({}, QStringLiteral("QJD_DEFINICJA_ZMIENNEJ"), "FORMULA_SQL")),
                                      {m_source});
        forEach(rows, [&](const Record &r) {
            SqlVariable v;
            // " @Kwota" becomes "kwota": lookups are made in lower case and without "@", as
            // translate() writes the names it asks for.
            v.name = r.text("NAZWA_SQL").trimmed().toLower();
            if (v.name.startsWith(QLatin1Char('@')))
                v.name = v.name.mid(1);
            // A definition without a name is of no use, and one named like a bound variable would
            // be declared twice; the bound variable stays.
            if (v.name.isEmpty() || m_bound.contains(v.name))
                return;
            v.formula = written(r, "FORMULA_SQL");
            // Only POZ makes a line variable; a blank or unknown location counts as the header.
            v.header = r.text("LOKALIZACJA").trimmed().toUpper() != QLatin1String("POZ");
            v.type = declaredType(r.text("TYP_SQL"), int(r.integer("ROZMIAR")), int(r.integer("PRECYZJA")), int(r.integer("SKALA")),
                                  &v.numeric);
            m_sqlVariables.insert(v.name, v);
            // A line variable gets no type because it is never declared. An action or a parameter
            // that tries to set one is therefore refused as not being a variable of the procedure.
            if (v.header)
                m_types.insert(v.name, v.type);
        });
        // Variables of the user's own, set by actions or parameters whose kind asks for their declaration.
        const Rows declared = m_db.select(
            QStringLiteral("SELECT R.FUNKCJA_ZD AS ZMIENNA FROM QJD_RODZAJ_WART_DOD_DEKR R JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = R.ID_TYPU_DOK "
                           "WHERE T.ID_QJ_ZRDANYCH = ? AND R.DEKLARACJA_ZMIENNEJ = 1 AND UPPER(TRIM(R.TYP_FZD)) = 'Z' "
                           "UNION SELECT CAST(O.NAZWA_ZMIENNEJ_O AS VARCHAR(100)) FROM QJD_OBIEKTY_INNE O "
                           "JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = O.ID_TYPU_DOK "
                           "WHERE T.ID_QJ_ZRDANYCH = ? AND O.DEKLARACJA_ZMIENNEJ = 1 AND UPPER(TRIM(O.TYP_FZD)) = 'Z'"),
            {m_source, m_source});
        // The name goes unquoted into DECLARE, so only letters a to z, digits and underscores
        // pass, and not a digit first. Other names are left out here without a finding; a
        // parameter or action that sets one is reported later as setting an unknown variable.
        static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
        forEach(declared, [&](const Record &r) {
            const QString name = r.text("ZMIENNA").trimmed().toLower().remove(QRegularExpression(QStringLiteral("^@")));
            // Also drops doubles that differ only in spelling: "@Moja" and "moja" are two rows of
            // the UNION but one variable. Names already known keep the type they have.
            if (!identifier.match(name).hasMatch() || m_types.contains(name) || m_sqlVariables.contains(name))
                return;
            // The definitions carry no type, so these variables are texts. Being bound, they can
            // be read at every level, and m_declared keeps them in order for the DECLARE.
            m_types.insert(name, QStringLiteral("VARCHAR(255)"));
            m_bound.insert(name);
            m_declared << name;
        });
    }

    // Whether a variable holds a number (conditions compare numbers as numbers).
    bool isNumeric(const QString &variable) const
    {
        // Takes the variable as the condition names it, with or without "@". What is found in none
        // of the lists counts as text: a function call, an unknown name, and the user's own
        // variables, which are declared VARCHAR(255).
        const QString name = variable.trimmed().toLower().mid(variable.trimmed().startsWith(QLatin1Char('@')) ? 1 : 0);
        // Searches the columns of all the views, not only those of the level the condition is
        // tested at; whether the variable may be used there is for resolve() to say.
        if (auto b = findBufferVariable(m_kind, QLatin1Char('@') + name))
            return b->column.type != ValueType::Text;
        if (m_sqlVariables.contains(name))
            return m_sqlVariables.value(name).numeric;
        for (const Slot &s : kSlots)
            if (name == QLatin1String(s.name))
                return QByteArray(s.type).startsWith("INT");
        for (const char *p : kParameters)
            if (name == QLatin1String(p))
                return true;
        return false;
    }

    // Look at error first: sql means something only when error is empty.
    struct Translation {
        QString sql;
        QString error; // empty when the formula translates
    };

    // The formula as SQL of its level: "dbo." dropped, each @name bound, read
    // from the view's row or inlined; a ";" or a statement never passes. The
    // marks of its writers go with it (of a call's arguments, with each).
    Translation translate(const Text &formula, Level level, int depth = 0, bool arguments = false)
    {
        // Anchored at both ends and matched against one word token at a time: UPDATE is refused, a
        // column called UPDATED is not, and neither is 'UPDATE' inside a literal or a variable
        // @set, which are tokens of other kinds.
        static const QRegularExpression forbidden(
            QStringLiteral("^(INSERT|UPDATE|DELETE|DROP|CREATE|ALTER|EXEC|EXECUTE|PRAGMA|ATTACH|DETACH|BEGIN|COMMIT|ROLLBACK|"
                           "SAVEPOINT|RELEASE|GRANT|TRUNCATE|DECLARE|CALL|SET|VACUUM|REINDEX|COPY)$"));
        using platform::sql::SqlToken;
        Translation t;
        const QString &text = formula.text;
        // Read as both engines read it: a form they would read apart is refused,
        // so no quote or comment can hide a ";" or a second statement.
        const platform::sql::SqlScan scan = platform::sql::scanSql(text);
        // The token count stands for "no fault", an index the loop never reaches. The fault is
        // tested before its token is copied, so an unportable form does not get into the output.
        size_t unportable = scan.tokens.size();
        const QString portability = platform::sql::portabilityFault(text, scan, &unportable);
        QString out;
        // End of the last token dealt with. The text between tokens is copied as it stands and
        // only tokens are rewritten, so "dbo.F( @x )" becomes "F( @x )" with its spaces kept.
        qsizetype copied = 0;
        for (size_t i = 0; i < scan.tokens.size(); ++i) {
            const SqlToken &token = scan.tokens[i];
            if (i == unportable) {
                t.error = QStringLiteral("Formuła: %1").arg(portability);
                return t;
            }
            out += text.mid(copied, token.start - copied);
            copied = token.end;
            const QString written = platform::sql::tokenText(text, token);
            switch (token.kind) {
            case SqlToken::Comment:
                // A line comment would swallow the brackets around the formula.
                if (written.startsWith(QLatin1String("/*")))
                    out += QLatin1Char(' ');
                break;
            case SqlToken::Variable: {
                const QString name = written.mid(1).toLower();
                QString resolved;
                // An unknown or misplaced variable ends the translation at once. Only the first
                // fault of a formula is reported, and the error names the variable.
                if (!resolve(name, level, depth, &resolved, &t.error))
                    return t;
                out += resolved;
                break;
            }
            case SqlToken::Word:
                // Dropped only when the dot touches it, and the dot goes with it: the index moves
                // past the dot and copying resumes behind it. A word dbo without that dot is
                // copied like any other.
                if (written.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && i + 1 < scan.tokens.size()
                    && scan.tokens[i + 1].start == token.end && scan.tokens[i + 1].kind == SqlToken::Symbol
                    && text[token.end] == QLatin1Char('.')) {
                    copied = scan.tokens[++i].end;
                    break;
                }
                if (forbidden.match(written.toUpper()).hasMatch()) {
                    t.error = QStringLiteral("Formuła nie może zawierać polecenia %1.").arg(written.toUpper());
                    return t;
                }
                out += written;
                break;
            case SqlToken::Symbol:
                if (written == QLatin1String(";")) {
                    t.error = QStringLiteral("Formuła nie może zawierać znaku \";\".");
                    return t;
                }
                // A sign with no name after it is a symbol and not a variable token, so resolve()
                // would never see it.
                if (written == QLatin1String("@")) {
                    t.error = QStringLiteral("Nieznana zmienna @");
                    return t;
                }
                out += written;
                break;
            default:
                out += written;
                break;
            }
        }
        // Tested after the loop, so a fault in the readable part before the break is reported
        // first. The character where the scan stopped tells the cause: "/" an open comment, "$" a
        // form the scanner describes itself, anything else an open quote.
        if (!scan.ok()) {
            const QChar c = text[scan.faultAt];
            t.error = c == QLatin1Char('/') ? QStringLiteral("Niezamknięty komentarz w formule.")
                : c == QLatin1Char('$')     ? QStringLiteral("Formuła: %1").arg(scan.fault)
                                            : QStringLiteral("Niezamknięty tekst w formule.");
            return t;
        }
        out += text.mid(copied);
        if (out.trimmed().isEmpty())
            t.error = QStringLiteral("Pusta formuła.");
        // A formula of nothing but comments or spaces arrives here with its error set. The marks
        // go in last, because their places are counted in the finished SQL.
        t.sql = withMarks(out.trimmed(), formula.marks, arguments);
        return t;
    }

    // Turns one name into SQL, trying in turn the bound variables, the columns of the other views
    // and the formula variables. The header's columns are all bound, so a column found in a view
    // here belongs to a line, a cost line or a VAT row.
    bool resolve(const QString &name, Level level, int depth, QString *out, QString *error)
    {
        if (m_bound.contains(name)) {
            *out = QLatin1Char('@') + name;
            return true;
        }
        if (auto b = findBufferVariable(m_kind, QLatin1Char('@') + name)) {
            const Level wanted = levelOf(b->view);
            // A column can be read only from the row at hand: at the line level a line's variable
            // becomes "P." and its column. In the header there is no row, and a posting from cost
            // lines has no VAT row beside it, so both are errors.
            if (wanted == level && level != Level::Header) {
                *out = aliasOf(level) + QLatin1Char('.') + b->column.name;
                return true;
            }
            *error = level == Level::Header ? QStringLiteral("Zmienna pozycji @%1 nie może być użyta w nagłówku.").arg(name)
                                            : QStringLiteral("Zmienna @%1 nie dotyczy tego rodzaju dekretu.").arg(name);
            return false;
        }
        if (m_sqlVariables.contains(name)) {
            const SqlVariable v = m_sqlVariables.value(name);
            if (v.header) {
                // This note is how writeProcedure() learns which header formulas to compute. A
                // formula variable that nothing uses is neither declared nor evaluated.
                m_usedHeaderVariables.insert(name);
                *out = QLatin1Char('@') + name;
                return true;
            }
            if (level == Level::Header) {
                *error = QStringLiteral("Zmienna pozycji @%1 nie może być użyta w nagłówku.").arg(name);
                return false;
            }
            // A cycle among line variables is noticed only by depth, so its message names the
            // variable reached last and not the whole ring.
            if (depth >= kMaxInlineDepth) {
                *error = QStringLiteral("Zmienne SQL odwołują się do siebie w kółko (@%1).").arg(name);
                return false;
            }
            // The inner formula is translated for the level of the outer one and keeps its own
            // writers' marks. Its result goes into brackets: with @a defined as "@x + 1", the
            // formula "@a * 2" must become "(… + 1) * 2" and not add first a doubled one.
            const Translation inner = translate(v.formula, level, depth + 1);
            if (!inner.error.isEmpty()) {
                *error = inner.error;
                return false;
            }
            *out = QLatin1Char('(') + inner.sql + QLatin1Char(')');
            return true;
        }
        *error = QStringLiteral("Nieznana zmienna @%1").arg(name);
        return false;
    }

    // A formula that must translate: an error is reported at the place and NULL is used.
    QString expression(const Text &formula, Level level, const QString &place, qint64 schemaType, const QString &what,
                       bool boolean = false)
    {
        // The NULL returned after an error keeps the surrounding statement well formed, so the
        // rest of the definition is still translated and checked. Such a text is not stored, since
        // generate() stops at any error.
        const Translation t = translate(formula, level);
        const QString prefix = what.isEmpty() ? QString() : what + QStringLiteral(": ");
        if (!t.error.isEmpty()) {
            error(place, prefix + t.error, schemaType);
            return QStringLiteral("NULL");
        }
        // Only check() pays for a round trip per formula; compile() leaves the preparing to
        // ProcedureStore::create().
        if (m_probe) {
            const QString probeError = probe(t.sql, level, boolean);
            if (!probeError.isEmpty())
                error(place, prefix + probeError, schemaType);
        }
        // Looks at the formula as it was typed, not at its translation, and only warns: the
        // formula may still prepare and yet mean something else.
        const QString idiom = foreignIdiom(formula.text);
        if (!idiom.isEmpty())
            warning(place, (what.isEmpty() ? QString() : what + QStringLiteral(": ")) + idiom, schemaType);
        // Brackets let the caller put the result inside any larger expression without regard to
        // operators.
        return QLatin1Char('(') + t.sql + QLatin1Char(')');
    }

    // Prepares the formula in its context with each variable a typed NULL; the driver's text when it does not prepare.
    QString probe(const QString &sql, Level level, bool boolean)
    {
        // Rebuilds the SQL with "@vat_pomin + 1" turned into "CAST(NULL AS INTEGER) + 1": the
        // engine checks names and types without needing values. A name without a known type is
        // tried as TEXT.
        QString typed;
        qsizetype copied = 0;
        for (const platform::sql::SqlToken &token : platform::sql::scanSql(sql).tokens) {
            if (token.kind != platform::sql::SqlToken::Variable)
                continue;
            const QString name = sql.mid(token.start + 1, token.end - token.start - 1).toLower();
            typed += sql.mid(copied, token.start - copied);
            typed += QStringLiteral("CAST(NULL AS %1)").arg(m_types.value(name, QStringLiteral("TEXT")));
            copied = token.end;
        }
        typed += sql.mid(copied);
        QString from;
        // The same alias letters as aliasOf(), since the translated formula already contains them.
        // A header formula needs no FROM.
        if (level == Level::Line)
            from = QStringLiteral(" FROM %1 P").arg(bufferViewName(BufferView::Line, int(m_source)));
        else if (level == Level::CostLine)
            from = QStringLiteral(" FROM %1 K").arg(bufferViewName(BufferView::CostLine, int(m_source)));
        else if (level == Level::Vat)
            from = QStringLiteral(" FROM %1 V").arg(bufferViewName(BufferView::Vat, int(m_source)));
        // A condition may be a predicate and not a value, so it is tried in a WHERE; other
        // formulas are tried as a selected column. "1 = 0" keeps either statement from giving
        // rows.
        const QString statement = boolean ? QStringLiteral("SELECT 1 AS X%1 WHERE (%2) AND 1 = 0").arg(from, typed)
                                          : QStringLiteral("SELECT (%1) AS X%2 WHERE 1 = 0").arg(typed, from);
        // A statement that does not prepare spoils an open PostgreSQL transaction: each probe under a savepoint.
        platform::sql::Transaction transaction(m_db);
        QString message;
        try {
            platform::sql::prepareOnly(m_db, statement);
        } catch (const SqlError &e) {
            message = driverMessage(e.text());
        }
        // Rolled back after success as well as after failure: nothing a probe does is to be kept.
        transaction.rollback();
        return message;
    }

    // Habits of the other SQL dialect that our engines read differently or not at all.
    static QString foreignIdiom(const QString &formula)
    {
        // Gives the first habit found as the text of a warning, or an empty text. It works on
        // patterns alone, so a "+" between two text columns goes unnoticed; only one that touches
        // a literal is seen.
        static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
        static const QRegularExpression plusBesideText(QStringLiteral("'(?:[^']|'')*'\\s*\\+|\\+\\s*'"));
        static const QRegularExpression words(QStringLiteral("\\b(ISNULL\\s*\\(|TOP\\b|GETDATE\\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (plusBesideText.match(formula).hasMatch())
            return QStringLiteral("znak \"+\" przy tekście nie łączy tekstów (użyj \"||\").");
        QString bare = formula;
        // Literals are emptied first so that a word inside quotes, as in 'TOP 10', is not taken
        // for the construct. The test for "+" above runs before this, as it needs no words but the
        // quotes themselves.
        bare.replace(literal, QStringLiteral("''"));
        const auto m = words.match(bare);
        // The spaces are taken out of the match, so "ISNULL  (" is shown as "ISNULL(".
        if (m.hasMatch())
            return QStringLiteral("konstrukcja %1 nie należy do obsługiwanego języka SQL.").arg(m.captured(1).toUpper().remove(QLatin1Char(' ')));
        return {};
    }

    // ---- conditions ----

    struct Condition {
        Text variable;     // the kind's variable or function
        // As stored; conditionTest() trims it, puts it in upper case and reads a blank one as "=".
        QString op;
        QString value;     // WARTOSC, or the chosen value as documents carry it
        bool negated = false;
        // ID_GRUPY for postings and cost-centre schemas. The conditions of a parameter have no
        // groups and all carry 1.
        qint64 group = 0;
    };

    // What a condition row must agree with: its kind offered where it is used
    // (availability flag, posting kinds) and a chosen value of that same kind.
    void checkConditionRow(const Record &r, const QString &postingKind, const char *availability, const QString &place,
                           qint64 schemaType)
    {
        // Reports and nothing else: conditionsOf() and parametersOf() build the condition from the
        // row whatever is found here. Called only when probing.
        const QString kindName = r.text("NAZWA_RODZAJU").trimmed();
        // NULL when the outer join found no kind for the row; the other tests would have nothing
        // to compare with.
        if (r.value("RODZAJ").isNull()) {
            error(place, QStringLiteral("Warunek nie ma rodzaju."), schemaType);
            return;
        }
        const QStringList kinds = kindCodes(r.text("TYP_DEKRETU_RODZAJU"));
        // The availability flag is always required. The kinds are compared only when the posting
        // kind is known and the condition's kind names some: a parameter passes no posting kind,
        // and a blank list means it suits all.
        const bool offered = r.flag(availability) && (postingKind.isEmpty() || kinds.isEmpty() || kinds.contains(postingKind));
        if (!offered) {
            // A line's condition in a header posting cannot be evaluated at all.
            const bool lineOnly = postingKind == QLatin1String("NAG") && !kinds.isEmpty() && !kinds.contains(QStringLiteral("NAG"));
            const QString text = QStringLiteral("Rodzaj warunku \"%1\" nie jest dostępny w tym miejscu.").arg(kindName);
            if (lineOnly)
                error(place, text, schemaType);
            else
                warning(place, text, schemaType);
        }
        // A chosen value is joined by its id, so RODZAJ_WARTOSCI is NULL once the value was
        // removed from the list. A value that still exists but sits under another kind is a
        // separate mistake.
        if (r.integer("ID_WARUNKU") > 0) {
            if (r.value("RODZAJ_WARTOSCI").isNull())
                error(place, QStringLiteral("Wybranej wartości warunku \"%1\" nie ma już na liście.").arg(kindName), schemaType);
            else if (r.integer("RODZAJ_WARTOSCI") != r.integer("RODZAJ"))
                error(place, QStringLiteral("Wybrana wartość warunku należy do innego rodzaju niż \"%1\".").arg(kindName), schemaType);
        }
        // Concerns a typed list only. A chosen value replaces WARTOSC in conditionFrom(), so a
        // blank WARTOSC does no harm there.
        if (r.text("OPERATOR").trimmed().toUpper() == QLatin1String("IN") && r.integer("ID_WARUNKU") <= 0
            && r.text("WARTOSC").trimmed().isEmpty())
            error(place, QStringLiteral("Pusta lista wartości warunku IN."), schemaType);
    }

    // A condition row: the kind's variable (or its function), and a value
    // typed in or chosen from the list; the marks of the row's choice of kind
    // and value go with the variable.
    Condition conditionFrom(const Record &r, qint64 group, const QString &table) const
    {
        Condition c;
        c.group = group;
        // A kind with both a variable and a function is tested by its variable. Who chose the kind
        // is marked as well as who wrote the text, since either of them decides what gets into the
        // procedure.
        c.variable = alsoMarked(r.text("ZMIENNA").trimmed().isEmpty() ? written(r, "FUNKCJA") : written(r, "ZMIENNA"),
                               chosenBy(r, table, "ID_RODZAJU_WARUNKU"));
        c.variable.text = c.variable.trimmed();
        c.op = r.text("OPERATOR");
        // The chosen entry wins over typed text, and it is the imported code that is taken,
        // because the documents carry that and not the entry's name.
        c.value = r.integer("ID_WARUNKU") > 0 ? r.text("WARTOSC_IMP") : r.text("WARTOSC");
        c.negated = r.flag("CZY_NEGACJA");
        return c;
    }

    // The items of an IN list: split at commas outside quotes, quotes dropped.
    static QStringList inItems(const QString &value)
    {
        // Reads the list character by character with one state, inside or outside quotes. The text
        // a, 'b,c', 'd''e' gives three items: a, then b,c, then d'e.
        QStringList items;
        QString current;
        bool quoted = false;
        for (int i = 0; i < value.size(); ++i) {
            const QChar c = value[i];
            if (c == QLatin1Char('\'')) {
                // Two quotes in a row inside a quoted item stand for one quote; the second is
                // skipped so that it does not close the item.
                if (quoted && i + 1 < value.size() && value[i + 1] == QLatin1Char('\'')) {
                    current += c;
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (c == QLatin1Char(',') && !quoted) {
                items << current.trimmed();
                current.clear();
            } else {
                current += c;
            }
        }
        items << current.trimmed();
        // Items are trimmed and empty ones removed, so "1,,2" gives 1 and 2, and a list of commas
        // alone ends up empty, which the caller reports.
        items.removeAll(QString());
        return items;
    }

    // One condition as "1 when met": a NULL variable never meets it.
    QString conditionTest(const Condition &c, Level level, const QString &place, qint64 schemaType)
    {
        // Builds one comparison in three steps: the variable as SQL, the value as a number or a
        // literal, and a CASE around the two. Whether numbers or texts are compared is decided by
        // the variable, never by how the value looks.
        const QString variable = expression(c.variable, level, place, schemaType, QStringLiteral("Warunek"));
        const bool numeric = isNumeric(c.variable.text);
        QString op = c.op.trimmed().toUpper();
        if (op.isEmpty())
            op = QStringLiteral("=");
        static const QStringList comparisons{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<"),
                                             QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
        auto literal = [&](const QString &v) -> QString {
            // Numbers go in unquoted, so the pattern must let through nothing but a sign, digits
            // and one point. "12,50" becomes 12.50. In an IN list the commas part the items first:
            // 1,5 is two items, while '1,5' in quotes is the one number 1.5.
            if (numeric) {
                // Digits alone go into the text as they are: a value carries no writer of its own.
                static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
                const QString written = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
                if (!number.match(written).hasMatch()) {
                    error(place, QStringLiteral("Wartość \"%1\" warunku nie jest liczbą.").arg(v), schemaType);
                    return QStringLiteral("NULL");
                }
                return written;
            }
            // Both sides are put in upper case and lose their trailing spaces, so "Abc " in the
            // document equals "ABC" in the condition, and columns padded to a width compare as
            // expected.
            return QStringLiteral("UPPER(RTRIM(%1))").arg(quote(v));
        };
        const QString left = numeric ? variable : QStringLiteral("UPPER(RTRIM(CAST(%1 AS TEXT)))").arg(variable);
        QString test;
        if (op == QLatin1String("IN") || op == QLatin1String("NOT IN")) {
            const QStringList items = inItems(c.value);
            if (items.isEmpty()) {
                error(place, QStringLiteral("Pusta lista wartości warunku IN."), schemaType);
                // Only fills the gap in the text: an error was reported just before, so generate()
                // will not store it.
                return QStringLiteral("0");
            }
            QStringList values;
            for (const QString &item : items)
                values << literal(item);
            test = QStringLiteral("%1 %2 (%3)").arg(left, op, values.join(QStringLiteral(", ")));
        } else if (op == QLatin1String("LIKE") || op == QLatin1String("NOT LIKE")) {
            // A pattern is matched against text even when the variable is a number, and the
            // pattern keeps its trailing spaces.
            test = QStringLiteral("UPPER(RTRIM(CAST(%1 AS TEXT))) %2 UPPER(%3)").arg(variable, op, quote(c.value));
        } else if (comparisons.contains(op)) {
            test = QStringLiteral("%1 %2 %3").arg(left, op == QLatin1String("!=") ? QStringLiteral("<>") : op, literal(c.value));
        } else {
            error(place, QStringLiteral("Nieznany operator warunku \"%1\".").arg(c.op), schemaType);
            return QStringLiteral("0");
        }
        // The CASE turns an unknown result into 0. With a NULL variable a plain condition gives "0
        // = 1" and fails, while a negated one gives "0 = 0" and holds; a bare NOT would have left
        // it unknown and let the row fall out.
        return QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END) = %2").arg(test, c.negated ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // OR over the groups, AND within a group; a lone empty group holds.
    QString conditionOf(const QList<Condition> &conditions, const QList<qint64> &groups, Level level, const QString &place,
                        qint64 schemaType)
    {
        // Groups 5 and 7, with two conditions and one, give "(c1 AND c2) OR (c3)". The whole is
        // not bracketed: ownerCondition() and parametersOf() put it into "CASE WHEN (…)"
        // themselves.
        QStringList ors;
        for (qint64 group : groups) {
            QStringList ands;
            for (const Condition &c : conditions)
                if (c.group == group)
                    ands << conditionTest(c, level, place, schemaType);
            if (ands.isEmpty()) {
                // Among several groups an empty one is an error, since read as "always true" it
                // would make the other groups pointless. It is left out of the OR here.
                if (groups.size() > 1)
                    error(place, QStringLiteral("Pusta grupa warunków wśród kilku grup."), schemaType);
                continue;
            }
            ors << QLatin1Char('(') + ands.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        // No groups, or a single empty one, means no restriction: the posting or parameter applies
        // to each document or row.
        if (ors.isEmpty())
            return QStringLiteral("1 = 1");
        return ors.join(QStringLiteral(" OR "));
    }

    // ---- the procedure ----

    struct TypeRow {
        // Two ids that must not be mixed up: schemaType is the type's row in this schema, under
        // which its definitions and findings are kept; documentType is the type of the source,
        // which the procedure compares with @id_typu_dok.
        qint64 schemaType = 0;
        qint64 documentType = 0;
        QString signature, name;
        bool merging = false;
        // Only that an id is given. Whether the row exists, is active and fits the firm and year
        // is checked in loadTypes().
        bool ledgerTypeSet = false, journalSet = false;
        QString description; // SQL of the header description, already translated
        QStringList postingKinds, analytics; // what the type allows; empty allows all
    };

    // Assembles the text in another order than it is computed. Translating the type blocks shows
    // which header formulas are needed, and those formulas together with the blocks show which
    // header columns are read, so the procedure's first statement is the last one to be made.
    void writeProcedure()
    {
        // emitHeaderVariable() adds the formula variables to this list later; that is why the
        // DECLARE line is written only at the end.
        QStringList declarations;
        for (const BufferColumn &c : bufferColumns(BufferView::Header, m_kind))
            declarations << QStringLiteral("%1 %2").arg(c.variable, c.sqlType());
        for (const Slot &s : kSlots)
            declarations << QStringLiteral("@%1 %2").arg(QLatin1String(s.name), QLatin1String(s.type));
        for (const QString &name : std::as_const(m_declared))
            declarations << QStringLiteral("@%1 %2").arg(name, m_types.value(name));

        QStringList body;
        const QList<TypeRow> types = loadTypes();
        QStringList typeBlocks;
        QList<qint64> typeIds;
        // A type without posting definitions gives an empty block and stays out of typeIds. A
        // document of such a type finds no @id_typu_dok when the procedure runs and is refused as
        // having no definition.
        for (const TypeRow &type : types) {
            const QString block = typeBlock(type);
            if (block.isEmpty())
                continue;
            typeBlocks << block;
            typeIds << type.documentType;
        }

        // Header variables defined by formulas, computed once for the document,
        // each after the ones its formula reads.
        QStringList sqlHeader;
        QSet<QString> done;
        // Repeats until a pass adds nothing, because translating one formula can put further names
        // into m_usedHeaderVariables. The copy made in each pass keeps that growth from disturbing
        // the iteration. It ends, since emitHeaderVariable() marks every name it is given as done.
        for (bool more = true; more;) {
            more = false;
            const QStringList used(m_usedHeaderVariables.begin(), m_usedHeaderVariables.end());
            for (const QString &name : used) {
                if (done.contains(name))
                    continue;
                QStringList stack;
                emitHeaderVariable(name, stack, done, sqlHeader, declarations);
                more = true;
            }
        }
        body << sqlHeader;

        // With no usable type this statement is left out, @id_typu_dok stays NULL, and the check
        // below refuses the document.
        if (!typeIds.isEmpty()) {
            QStringList ids;
            for (qint64 id : typeIds)
                ids << QString::number(id);
            // Several types of the source can share one signature. The one whose parent type has
            // the document's kind as its second character comes first, and among equals the one
            // with the highest POZIOM; LIMIT 1 takes that one.
            body << QStringLiteral("SELECT D.ID_TYPU_DOK FROM QJD_TYP_DOK D WHERE D.ID_QJ_ZRDANYCH = @id_qj_zrdanych\n"
                                   "  AND RTRIM(D.TYP_DOKUMENTU) = RTRIM(@typ_dokumentu) AND D.ID_TYPU_DOK IN (%1)\n"
                                   "  ORDER BY CASE WHEN SUBSTR(D.TYP_NADRZEDNY,2,1) = @rodzaj_dokumentu THEN 0 ELSE 1 END, "
                                   "D.POZIOM DESC LIMIT 1;")
                        .arg(ids.join(QStringLiteral(", ")));
        }
        // A document missing from the buffer has no type either: one check tells the two apart.
        body << QStringLiteral("SELECT ZQ_BLAD(CASE WHEN @typ_dokumentu IS NULL THEN 'Dokument o id ' || CAST(@id_dokumentu AS TEXT) "
                               "|| ' nie istnieje w buforze źródła.' ELSE 'Dokument ' || COALESCE(RTRIM(@d_numer), '') || ': typ ' "
                               "|| RTRIM(@typ_dokumentu) || ' nie ma definicji w schemacie.' END) AS B WHERE @id_typu_dok IS NULL;");
        // Placed after the check, so no block starts for a document without a type.
        body << typeBlocks;

        // The header's columns that some statement reads: the document's other
        // values would be read, and carried, for every document in vain.
        QSet<QString> read;
        // Goes over all the statements gathered so far, the formula variables' among them: a
        // header column read by nothing but a used formula is found too.
        for (const QString &statement : std::as_const(body))
            for (auto match = variableReference().globalMatch(statement); match.hasNext();)
                read.insert(match.next().captured(1).toLower());
        QStringList headerColumns;
        for (const BufferColumn &c : bufferColumns(BufferView::Header, m_kind))
            if (read.contains(c.variable.mid(1).toLower()))
                headerColumns << QStringLiteral("N.") + c.name;
        // Put in front because all that follows reads the variables this SELECT fills. It can be
        // written only now, when the list of columns is known.
        body.prepend(QStringLiteral("SELECT %1 FROM %2 N WHERE N.ID_DOKUMENTU = @id_dokumentu;")
                         .arg(headerColumns.join(QStringLiteral(", ")), bufferViewName(BufferView::Header, int(m_source))));

        QStringList parameters;
        // The names and their order come from kParameters, the list loadVariables() bound them
        // from, so a formula cannot name a parameter the procedure lacks.
        for (const char *p : kParameters)
            parameters << QStringLiteral("@%1 INTEGER").arg(QLatin1String(p));
        QString text = QStringLiteral("CREATE PROCEDURE %1 (%2) AS\n").arg(m_result.procedureName, parameters.join(QStringLiteral(", ")));
        text += QStringLiteral("DECLARE %1;\n").arg(declarations.join(QStringLiteral(", ")));
        text += body.join(QLatin1Char('\n')) + QLatin1Char('\n');
        // The limit is the one of ProcedureStore. The long text is still handed back with the
        // error, and generate() will not store it.
        if (text.size() > kMaxProcedureText)
            error({}, QStringLiteral("Tekst procedury przekracza %1 znaków.").arg(kMaxProcedureText));
        m_result.text = text;
    }

    // Walks the formulas depth first and writes a variable after those it reads: where @a reads
    // @b, the SELECT for b comes before the one for a. The stack holds the names on the way down
    // and done the names finished, whether written or given up.
    void emitHeaderVariable(const QString &name, QStringList &stack, QSet<QString> &done, QStringList &statements,
                            QStringList &declarations)
    {
        if (done.contains(name))
            return;
        const QString place = QStringLiteral("Zmienna @%1").arg(name);
        // The name is met again below itself. For a reading b reading a, the stack is a, b when a
        // comes back: the ring is reported once and a is marked done, which stops the recursion.
        if (stack.contains(name)) {
            error(place, QStringLiteral("Zmienne SQL odwołują się do siebie w kółko (@%1).").arg(stack.join(QStringLiteral(", @"))));
            done.insert(name);
            return;
        }
        stack << name;
        const SqlVariable v = m_sqlVariables.value(name);
        static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
        // Literals are emptied so that '@x' within a text is not followed as a dependency.
        QString bare = v.formula.text;
        bare.replace(literal, QStringLiteral("''"));
        for (auto it = variableReference().globalMatch(bare); it.hasNext();) {
            const QString dependency = it.next().captured(1).toLower();
            if (m_sqlVariables.contains(dependency) && m_sqlVariables.value(dependency).header)
                emitHeaderVariable(dependency, stack, done, statements, declarations);
        }
        stack.removeLast();
        // Done can be set here only by a ring that led back to this very name while its
        // dependencies were handled. Its error is reported already, so no statement is written for
        // it.
        if (done.contains(name))
            return;
        done.insert(name);
        // Declaration and statement are added together: a used variable has both, and an unused
        // one neither.
        declarations << QStringLiteral("@%1 %2").arg(name, v.type);
        statements << QStringLiteral("SELECT %1 AS %2;").arg(expression(v.formula, Level::Header, place, 0, {}), name.toUpper());
    }

    QList<TypeRow> loadTypes()
    {
        // The order by signature and key keeps the blocks of an unchanged schema in the same
        // sequence from one run to the next. The descriptions are translated here, before any
        // block, so formula variables used by them are noted in time.
        const Rows rows = m_db.select(
            QStringLiteral("SELECT Q.ID_QJS_TYP_DOK, Q.ID_TYPU_DOK, D.TYP_DOKUMENTU, D.NAZWA, D.CZY_SCALANIE_POZ, D.TYPY_DEKRETOW, D.ANALITYKA, %1, "
                           "Q.CZY_OPIS_WLASNY, Q.CZY_OPIS_SQL, %2, Q.ID_XV_TYP_DOK, Q.ID_XV_PACZKA, T.ID_FIRMY AS FIRMA_TYPU, "
                           "T.CZY_AKTYWNY, P.ID_FIRMY AS FIRMA_DZIENNIKA, P.ID_LATA_OBROT AS ROK_DZIENNIKA, P.CZY_AKTYWNA, %3 "
                           "FROM QJS_TYP_DOK Q JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK "
                           "LEFT JOIN TYP_DOK T ON T.ID_TYP_DOK = Q.ID_XV_TYP_DOK LEFT JOIN PACZKA P ON P.ID_PACZKA = Q.ID_XV_PACZKA "
                           "LEFT JOIN QJD_TYP_OPISU O ON O.ID_TYPU_OPISU = Q.ID_TYPU_OPISU AND Q.ID_TYPU_OPISU > 0 "
                           "WHERE Q.ID_SCHEMATU = ? ORDER BY D.TYP_DOKUMENTU, Q.ID_QJS_TYP_DOK")
                .arg(textColumn(QStringLiteral("Q"), QStringLiteral("QJS_TYP_DOK"), "OPIS"),
                     textColumn(QStringLiteral("O"), QStringLiteral("QJD_TYP_OPISU"), "FORMULA"),
                     choiceColumn(QStringLiteral("Q"), QStringLiteral("QJS_TYP_DOK"), "ID_TYPU_OPISU")),
            {m_schema});
        QList<TypeRow> types;
        // Checks of the chosen ledger type and journal are errors only where one was chosen;
        // leaving them out is a warning, given in typeBlock() because a parameter may supply them.
        forEach(rows, [&](const Record &r) {
            TypeRow t;
            t.schemaType = r.integer("ID_QJS_TYP_DOK");
            t.documentType = r.integer("ID_TYPU_DOK");
            t.signature = r.text("TYP_DOKUMENTU").trimmed();
            t.name = r.text("NAZWA").trimmed();
            t.merging = r.flag("CZY_SCALANIE_POZ");
            t.postingKinds = kindCodes(r.text("TYPY_DEKRETOW"));
            t.analytics = kindCodes(r.text("ANALITYKA"));
            const QString place = QStringLiteral("%1 %2").arg(t.signature, t.name);
            t.ledgerTypeSet = r.integer("ID_XV_TYP_DOK") > 0;
            t.journalSet = r.integer("ID_XV_PACZKA") > 0;
            // FIRMA_TYPU is NULL when the outer join found no such ledger type, which is how a
            // deleted one is noticed.
            if (t.ledgerTypeSet && (r.value("FIRMA_TYPU").isNull() || r.integer("FIRMA_TYPU") != m_firm || !r.flag("CZY_AKTYWNY")))
                error(place, QStringLiteral("Skojarzony typ dokumentu Telvoa nie istnieje, jest nieaktywny lub należy do innej firmy."), t.schemaType);
            if (t.journalSet && (r.value("FIRMA_DZIENNIKA").isNull() || r.integer("FIRMA_DZIENNIKA") != m_firm
                                 || r.integer("ROK_DZIENNIKA") != m_year || !r.flag("CZY_AKTYWNA")))
                error(place, QStringLiteral("Skojarzony dziennik nie istnieje, jest nieaktywny lub należy do innej firmy albo innego roku."),
                      t.schemaType);
            const Text own = written(r, "OPIS");
            // Four sources in order of preference: the type's own SQL, its own plain text, the
            // formula of the chosen description kind, nothing. The SQL flag with a blank text
            // falls through to the next ones. Plain text is cut to 50 characters before quoting,
            // the length the header takes.
            if (r.flag("CZY_OPIS_SQL") && !own.isBlank())
                t.description = expression(own, Level::Header, place, t.schemaType, QStringLiteral("Opis dokumentu"));
            else if (r.flag("CZY_OPIS_WLASNY"))
                t.description = quote(own.text.left(50));
            else if (const Text formula = alsoMarked(written(r, "FORMULA"), chosenBy(r, QStringLiteral("QJS_TYP_DOK"), "ID_TYPU_OPISU"));
                     !formula.isBlank())
                t.description = expression(formula, Level::Header, place, t.schemaType, QStringLiteral("Opis dokumentu"));
            else
                t.description = QStringLiteral("''");
            types << t;
        });
        return types;
    }

    // The statements of one type: mapping, header, postings, VAT; empty for a type without definitions.
    QString typeBlock(const TypeRow &type)
    {
        // Reads the definitions in the order of their ids, which is the order in which the
        // postings are written. The joins on ids above 0 leave the columns of amount and
        // description kind NULL where none is chosen.
        const Rows definitions = m_db.select(
            QStringLiteral("SELECT D.*, %1, COALESCE(K.TYP_DEKRETU, '') AS TYP_KWOTY, %2, K.ID_TYPU_DOK AS TYP_KWOTY_DOK, "
                           "%3, %4 FROM QJS_DEFINICJA_DEKRETU D "
                           "LEFT JOIN QJD_TYP_KWOTY K ON K.ID_TYPU_KWOTY = D.ID_TYPU_KWOTY AND D.ID_TYPU_KWOTY > 0 "
                           "LEFT JOIN QJD_TYP_OPISU O ON O.ID_TYPU_OPISU = D.ID_TYPU_OPISU AND D.ID_TYPU_OPISU > 0 "
                           "WHERE D.ID_QJS_TYP_DOK = ? ORDER BY D.ID_DEFINICJI")
                .arg(textColumn(QStringLiteral("K"), QStringLiteral("QJD_TYP_KWOTY"), "FORMULA_SQL", "FORMULA_KWOTY"),
                     textColumn(QStringLiteral("K"), QStringLiteral("QJD_TYP_KWOTY"), "FORMULA_SQL_WAL", "FORMULA_KWOTY_WAL"),
                     textColumn(QStringLiteral("O"), QStringLiteral("QJD_TYP_OPISU"), "FORMULA", "FORMULA_OPISU"), ownOrigins(QStringLiteral("D"))),
            {type.schemaType});
        // Returns before the parameters are read, so a type without postings adds neither
        // parameter findings nor to their count.
        if (definitions.isEmpty())
            return {};
        const QList<Parameter> parameters = parametersOf(type);
        // A place-1 parameter aimed at one of these three variables may supply the ledger type or
        // journal while the procedure runs, so the warning about a missing mapping would be
        // premature.
        const bool mappingByParameter = std::any_of(parameters.begin(), parameters.end(), [](const Parameter &p) {
            return p.place == 1
                   && (p.target == QLatin1String("kod_paczki") || p.target == QLatin1String("xv_id_paczka")
                       || p.target == QLatin1String("xv_kod_dokumentu"));
        });
        if ((!type.ledgerTypeSet || !type.journalSet) && !mappingByParameter)
            warning(QStringLiteral("%1 %2").arg(type.signature, type.name),
                    QStringLiteral("Typ ma definicje dekretów, ale nie skojarzono go z dziennikiem lub typem dokumentu Telvoa; "
                                   "jego dokumenty pozostaną w buforze."),
                    type.schemaType);
        QStringList s;
        s << QStringLiteral("IF @id_typu_dok = %1 THEN").arg(type.documentType);
        // Decides between two shapes. Without place-1 statements the mapping is read, checked and
        // given its VAT period in one SELECT; with them these steps have to wait until the
        // parameters have run.
        const QStringList beforeHeader = statementsAt(parameters, 1);
        const QString noJournal =
            QStringLiteral("ZQ_BLAD('Dokument ' || COALESCE(RTRIM(@d_numer), '') || ': nie ustalono dziennika lub kodu dokumentu Telvoa.')");
        // Without place-1 parameters the mapping is final as read: its checks go into the same statement.
        const QString mappingChecks =
            beforeHeader.isEmpty() ? QStringLiteral(", KB_OkresTelvoaZDaty(COALESCE(NULLIF(@d_data_sprzedazy, 0), @d_data_wystawienia)) "
                                                    "AS VAT_DATA_OKRESU, CASE WHEN P.ID_PACZKA IS NULL OR COALESCE(RTRIM(T.SYM_TYP_DOK_UZ), '') = '' "
                                                    "THEN %1 END AS B")
                                         .arg(noJournal)
                                   : QString();
        // Ledger code and journal are read from the type's row when the procedure runs; the text
        // holds only the key of that row. Dates fall back on the issue date when they are 0 or
        // NULL: with @d_termin_plat at 0, COALESCE(NULLIF(0, 0), …) gives @d_data_wystawienia. The
        // skip and VAT marks start at 0.
        s << QStringLiteral("SELECT T.SYM_TYP_DOK_UZ AS XV_KOD_DOKUMENTU, P.ID_PACZKA AS XV_ID_PACZKA, P.KOD_PACZKI AS KOD_PACZKI, "
                            "@d_data_wystawienia AS DOK_DATA_BIEZACA, KB_OkresTelvoaZDaty(@d_data_wystawienia) AS DOK_DATA_OKRESU, "
                            "COALESCE(NULLIF(@d_data_wplywu, 0), @d_data_wystawienia) AS DOK_DATA_WPLYWU, "
                            "COALESCE(NULLIF(@d_data_sprzedazy, 0), @d_data_wystawienia) AS DOK_DATA_OPER_GOSP, "
                            "COALESCE(NULLIF(@d_termin_plat, 0), @d_data_wystawienia) AS DOK_TERMIN_PLAT, 0 AS DEKRET_CZY_VAT, "
                            "@d_id_rozrachunku AS DEKRET_ID_ROZRACHUNKU, 0 AS VAT_POMIN, 0 AS DEKRET_POMIN%2\n"
                            "  FROM QJS_TYP_DOK Q LEFT JOIN TYP_DOK T ON T.ID_TYP_DOK = Q.ID_XV_TYP_DOK "
                            "LEFT JOIN PACZKA P ON P.ID_PACZKA = Q.ID_XV_PACZKA WHERE Q.ID_QJS_TYP_DOK = %1;")
                 .arg(type.schemaType)
                 .arg(mappingChecks);
        // A place-1 parameter may have set another journal code, so the journal's id is looked up
        // again by code within the firm and year. MIN gives NULL instead of no row when nothing is
        // found, and the check that follows then refuses the document.
        if (!beforeHeader.isEmpty()) {
            s << beforeHeader;
            s << QStringLiteral("SELECT (SELECT MIN(P.ID_PACZKA) FROM PACZKA P WHERE P.ID_FIRMY = @id_firmy AND P.ID_LATA_OBROT = @id_lata_obrot "
                                "AND P.KOD_PACZKI = @kod_paczki) AS XV_ID_PACZKA;");
            s << QStringLiteral("SELECT %1 AS B WHERE @xv_id_paczka IS NULL OR COALESCE(RTRIM(@xv_kod_dokumentu), '') = '';").arg(noJournal);
            // Filled in only where no parameter has set the period, and taken from the operation
            // date as it stands after the parameters.
            s << QStringLiteral("SELECT KB_OkresTelvoaZDaty(@dok_data_oper_gosp) AS VAT_DATA_OKRESU WHERE @vat_data_okresu IS NULL;");
        }
        // RETURNING brings the new header's key into @id_nag_dok. Postings, splits, budget rows
        // and VAT rows all refer to it, so none of them can be written earlier.
        s << QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, "
                            "KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, "
                            "TERMIN_PLATNOSCI, OPIS, SYM_WALUTY, KURS_WALUTY, TYP_DOKUMENTU, ID_DOKUMENTU_NOX, KWOTA_DOKUMENTU, "
                            "KWOTA_DOKUMENTU_W, ID_DOKUMENTU_IMP)\n"
                            "  VALUES (@id_transakcji, @id_firmy, @id_lata_obrot, @xv_kod_dokumentu, @xv_id_paczka, @kod_paczki, "
                            "@kod_kontrahenta, @d_numer, @d_data_wystawienia, @dok_data_oper_gosp, @dok_data_wplywu, @dok_data_okresu, "
                            "@dok_data_biezaca, @dok_termin_plat, SUBSTR(COALESCE(CAST(%1 AS TEXT), ''), 1, 50), @d_sym_wal, "
                            "@d_kurs_waluty, @rodzaj_dokumentu, @d_id_dokumentu_oryg, @d_brutto, @d_brutto_wal, @id_dokumentu) "
                            "RETURNING ID_NAG_DOK;")
                 .arg(type.description);
        // Place 2 is the first at which a parameter can use @id_nag_dok and the last at which it
        // can still influence the postings.
        s << statementsAt(parameters, 2);
        // Reset for each type and set by posting() when a definition has a currency formula, so
        // types without one do without the two updates of currencyColumns().
        m_currencyInType = false;
        forEach(definitions, [&](const Record &r) {
            ++m_result.definitions;
            s << posting(type, r);
        });
        // After the last posting, as the updates go over all the rows of the document at once.
        if (m_currencyInType)
            s << currencyColumns();
        // Contains only what runs once for the document. VAT slots set at this place carry no
        // statement; vatRows() works them into its SELECT.
        s << statementsAt(parameters, 3);
        s << vatRows(parameters);
        s << statementsAt(parameters, 4);
        // DISTINCT leaves one row for each combination in use, and costSplits() writes only the
        // statements these call for. The splits read finished postings, so they follow them.
        const Rows splits = m_db.select(QStringLiteral("SELECT DISTINCT S.STRONA, S.CZY_AUTOMAT, S.CZY_DOPELNIENIE FROM QJS_SCHEMAT_MPK S "
                                                       "JOIN QJS_DEFINICJA_DEKRETU D ON D.ID_DEFINICJI = S.ID_DEFINICJI WHERE D.ID_QJS_TYP_DOK = ?"),
                                        {type.schemaType});
        if (!splits.isEmpty())
            s << costSplits(splits);
        // With @tryb at 1 the block answers the postings and then drops its changes. It has to
        // stay last, so that everything before it, splits and VAT included, was carried out and
        // could fail as in a real run.
        s << QStringLiteral("IF @tryb = 1 THEN\n"
                            "SELECT P.ID_DEFINICJI, P.NR_ZRODLA, P.KONTO_WN, P.KWOTA_WN, P.KONTO_MA, P.KWOTA_MA, P.TRESC_POZ_DOK "
                            "FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = @id_nag_dok ORDER BY P.ID_POZ_DOK;\n"
                            "DISCARD CHANGES;\n"
                            "END IF;");
        s << QStringLiteral("END IF;");
        return s.join(QLatin1Char('\n'));
    }

    // What the chart says of a literal account or of a template's synthetic account.
    struct AccountFlags {
        // Account and the two flags below are filled by checkChart(), which runs only when
        // probing; otherwise they stay empty and false, and the warnings in posting() that rest on
        // them do not arise.
        QString account;
        bool currency = false;
        bool costCentres = false;
        // Cut to 50 characters like the account itself, so that filledAccount() can compare the
        // two for equality.
        QString analyticTemplate; // a template of an analytic kind, as staged when nothing fills its "x"
        QString analyticKind;
    };

    // An account of a definition side as SQL: a formula, an analytic template, or a literal.
    QString account(const Record &r, bool debit, Level level, const TypeRow &type, const QString &place, AccountFlags *flags)
    {
        // The local name hides the method, hence this->.
        const Text written = this->written(r, debit ? "KONTO_WN" : "KONTO_MA");
        const QString text = written.trimmed();
        const bool own = r.flag(debit ? "CZY_KONTO_WN_WLASNE" : "CZY_KONTO_MA_WLASNE");
        QString kind = r.text(debit ? "KOD_RODZAJU_ANALITYKI_WN" : "KOD_RODZAJU_ANALITYKI_MA").trimmed().toUpper();
        if (kind.isEmpty())
            kind = QStringLiteral("BEZ");
        // Typed NULL, so the column X.KW or X.KM is a text even when the definition has only one
        // side.
        if (text.isEmpty())
            return QStringLiteral("CAST(NULL AS TEXT)");
        const QString side = debit ? QStringLiteral("Konto Wn") : QStringLiteral("Konto Ma");
        QString sql;
        if (own) {
            sql = expression(written, level, place, type.schemaType, side);
        } else {
            // A template ends in "-x" or is just "x", in either case: 201-x is one, 201-1x is not.
            // Template and kind of analytics belong together, so having either without the other
            // is an error.
            static const QRegularExpression analytic(QStringLiteral("(^|-)x$"), QRegularExpression::CaseInsensitiveOption);
            const bool template_ = analytic.match(text).hasMatch();
            if (kind != QLatin1String("BEZ") && !template_)
                error(place, QStringLiteral("%1 %2: przy analityce %3 konto musi kończyć się znakiem \"x\".").arg(side, text, kind), type.schemaType);
            else if (kind == QLatin1String("BEZ") && template_)
                error(place, QStringLiteral("%1 %2 zawiera \"x\", a nie wybrano rodzaju analityki.").arg(side, text), type.schemaType);
            if (kind != QLatin1String("BEZ") && !type.analytics.isEmpty() && !type.analytics.contains(kind))
                error(place, QStringLiteral("Rodzaj analityki %1 nie jest dostępny dla typu dokumentu.").arg(kind), type.schemaType);
            // A literal account is looked up whole. Of a template only the part before the first
            // dash can be checked now: 201-x is looked up as 201, because the rest depends on the
            // document.
            if (m_probe)
                checkChart(kind == QLatin1String("BEZ") ? text : text.section(QLatin1Char('-'), 0, 0), kind == QLatin1String("BEZ"), side,
                           place, type.schemaType, flags);
            if (kind != QLatin1String("BEZ")) {
                if (template_) {
                    flags->analyticTemplate = text.left(50);
                    flags->analyticKind = kind;
                }
                // Warehouse and category come from the line when the posting is made per line;
                // elsewhere the header's warehouse is taken and the category is NULL. This makes
                // such accounts differ per line, which sameForEveryLine() notices by the "P.".
                const bool line = level == Level::Line;
                sql = QStringLiteral("KB_LusorUstalAnalityke(%1, @id_lata_obrot, @id_firmy, @kod_kontrahenta, @kod_platnika, 0, %2, %3, NULL, "
                                     "@id_kasy, @id_rachunku, @kod_pracownika, @id_urzedu, %4, @id_qj_zrdanych)")
                          .arg(quote(text), quote(kind), line ? QStringLiteral("P.ID_MAGAZYNU") : QStringLiteral("@d_id_magazynu"),
                               line ? QStringLiteral("P.ID_KATEGORII") : QStringLiteral("NULL"));
            } else {
                sql = quote(text);
            }
        }
        // An account that comes out empty becomes NULL, which posting() takes as "no account on
        // this side" and gives an amount of 0. The cut to 50 applies to formulas as well.
        return QStringLiteral("NULLIF(SUBSTR(CAST(%1 AS TEXT), 1, 50), '')").arg(sql);
    }

    // What a template's "x" stands for, told when the document lacks it.
    static QString missingValue(const QString &kind)
    {
        // Two ways to put it: for the first group the document itself lacks a code, for the second
        // the source's analytics hold no account for the document's value. MAG is of the second
        // group, KON of the first; an unlisted kind gets the general word.
        static const QHash<QString, QString> codes{{QStringLiteral("KON"), QStringLiteral("kodu kontrahenta")},
                                                   {QStringLiteral("PLA"), QStringLiteral("kodu płatnika")},
                                                   {QStringLiteral("PRA"), QStringLiteral("kodu pracownika")},
                                                   {QStringLiteral("URZ"), QStringLiteral("kodu urzędu")}};
        static const QHash<QString, QString> values{{QStringLiteral("MAG"), QStringLiteral("magazynu")},
                                                    {QStringLiteral("MGS"), QStringLiteral("drugiego magazynu")},
                                                    {QStringLiteral("KAS"), QStringLiteral("kasy")},
                                                    {QStringLiteral("RNK"), QStringLiteral("rachunku bankowego")},
                                                    {QStringLiteral("KAT"), QStringLiteral("kategorii")}};
        if (codes.contains(kind))
            return QStringLiteral("dokument nie ma %1").arg(codes.value(kind));
        return QStringLiteral("analityka %1 źródła nie ma konta dla %2 dokumentu").arg(kind, values.value(kind, QStringLiteral("wartości")));
    }

    // A template left with its "x" is an account no chart holds: the
    // document is refused, naming the template and what it lacks. Guarded
    // where the posting is written, so one that carries nothing refuses nothing.
    static QString filledAccount(const QString &column, bool debit, const AccountFlags &flags)
    {
        // Only a template of an analytic kind can be left unfilled; literal accounts and formulas
        // pass as they are.
        if (flags.analyticTemplate.isEmpty())
            return column;
        const QString told = QStringLiteral(": w szablonie konta %1 \"%2\" nie ma czym zastąpić \"x\" – %3.")
                                 .arg(debit ? QStringLiteral("Wn") : QStringLiteral("Ma"), flags.analyticTemplate, missingValue(flags.analyticKind));
        // Equality with the template means its "x" was not replaced. ZQ_BLAD stands in a CASE
        // branch so that it is reached only for such a row, and the CAST gives both branches the
        // type of an account. The caller applies this after its filter for skipped and zero
        // postings.
        return QStringLiteral("CASE WHEN %1 = %2 THEN CAST(ZQ_BLAD('Dokument ' || COALESCE(RTRIM(@d_numer), '') || %3) AS TEXT) ELSE %1 END")
            .arg(column, quote(flags.analyticTemplate), quote(told));
    }

    // A literal account must be in the chart of the schema's firm and year; a template's synthetic account too.
    void checkChart(const QString &account, bool whole, const QString &side, const QString &place, qint64 schemaType, AccountFlags *flags)
    {
        // The part before the first dash: 401-01 has the synthetic account 401, whose row holds
        // the currency and cost-centre flags.
        const QString synthetic = account.section(QLatin1Char('-'), 0, 0).trimmed();
        // One query answers both questions. No row means the synthetic account is missing; a row
        // with JEST at 0 means it exists but the full account does not, which matters only for a
        // literal.
        const Rows rows = m_db.select(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM WARTOSCI_KONT W WHERE W.ID_FIRMY = ? AND W.ID_LATA_OBROT = ? AND W.NR_KONTA = ?) AS JEST, "
                           "S.CZY_WALUTOWE, S.CZY_MPK FROM KONTA_SYNT S WHERE S.ID_FIRMY = ? AND S.ID_LATA_OBROT = ? "
                           "AND CAST(S.NR_KONTA_SYN AS TEXT) = ?"),
            {m_firm, m_year, account, m_firm, m_year, synthetic});
        if (rows.isEmpty() || (whole && rows.value(0, 0).toLongLong() == 0)) {
            error(place, whole ? QStringLiteral("%1 %2 nie występuje w planie kont.").arg(side, account)
                               : QStringLiteral("%1: konto syntetyczne %2 nie występuje w planie kont.").arg(side, synthetic),
                  schemaType);
            return;
        }
        // Filled only for an account that was found, so a missing account does not bring further
        // warnings after its error.
        flags->account = account;
        flags->currency = rows.value(0, 1).toInt() != 0;
        flags->costCentres = rows.value(0, 2).toInt() != 0;
    }


    // The condition groups and conditions of a posting definition (suffix "") or of a cost-centre schema ("_MPK").
    QList<Condition> conditionsOf(qint64 owner, const QString &suffix, QList<qint64> *groups, const QString &postingKind,
                                  const QString &place, qint64 schemaType)
    {
        // One method serves two sets of tables of the same build, told apart by the suffix; the
        // names below must be changed in pairs.
        const QString ownerColumn = suffix.isEmpty() ? QStringLiteral("ID_DEFINICJI") : QStringLiteral("ID_SCHEMATU");
        const QString kindTable = suffix.isEmpty() ? QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR") : QStringLiteral("QJD_RODZAJ_WARUNKU_MPK");
        const QString valueTable = suffix.isEmpty() ? QStringLiteral("QJD_WARUNEK_DEKR") : QStringLiteral("QJD_WARUNEK_MPK");
        const QString conditionTable = suffix.isEmpty() ? QStringLiteral("QJS_WARUNEK_DEKR") : QStringLiteral("QJS_WARUNEK_MPK");
        const QString conditionKey = suffix.isEmpty() ? QStringLiteral("ID_WARUNKU_DEKR") : QStringLiteral("ID_WARUNKU_MPK");
        const Rows g = m_db.select(QStringLiteral("SELECT ID_GRUPY FROM QJS_GRUPA_WARUNKOW%1 WHERE %2 = ? ORDER BY NR, ID_GRUPY").arg(suffix, ownerColumn),
                                   {owner});
        // The groups are read apart from the conditions because a group without conditions must
        // still be known: conditionOf() reports it when there are others.
        forEach(g, [&](const Record &r) { *groups << r.integer("ID_GRUPY"); });
        const Rows rows = m_db.select(
            QStringLiteral("SELECT W.ID_GRUPY, W.OPERATOR, W.WARTOSC, W.CZY_NEGACJA, W.ID_WARUNKU, %7, %8, %9, "
                           "COALESCE(V.ID_WARTOSCI_IMP, '') AS WARTOSC_IMP, "
                           "R.ID_RODZAJU_WARUNKU AS RODZAJ, COALESCE(R.NAZWA, '') AS NAZWA_RODZAJU, COALESCE(R.TYP_DEKRETU, '') AS TYP_DEKRETU_RODZAJU, "
                           "R.DOST_DEKR, R.DOST_MPK, V.ID_RODZAJU_WARUNKU AS RODZAJ_WARTOSCI "
                           "FROM %1 W JOIN QJS_GRUPA_WARUNKOW%2 G ON G.ID_GRUPY = W.ID_GRUPY "
                           "LEFT JOIN %3 R ON R.ID_RODZAJU_WARUNKU = W.ID_RODZAJU_WARUNKU "
                           "LEFT JOIN %4 V ON V.ID_WARUNKU = W.ID_WARUNKU "
                           "WHERE G.%5 = ? AND W.ID_GRUPY <> 0 ORDER BY W.%6")
                .arg(conditionTable, suffix, kindTable, valueTable, ownerColumn, conditionKey,
                     textColumn(QStringLiteral("R"), kindTable, "NAZWA_ZMIENNEJ", "ZMIENNA"), textColumn(QStringLiteral("R"), kindTable, "FUNKCJA_PD", "FUNKCJA"))
                .arg(choiceColumn(QStringLiteral("W"), conditionTable, "ID_RODZAJU_WARUNKU")),
            {owner});
        QList<Condition> conditions;
        forEach(rows, [&](const Record &r) {
            if (m_probe)
                checkConditionRow(r, postingKind, suffix.isEmpty() ? "DOST_DEKR" : "DOST_MPK", place, schemaType);
            // Built even when the row's check found faults: the condition's formula may hold
            // further errors worth telling in the same run.
            conditions << conditionFrom(r, r.integer("ID_GRUPY"), conditionTable);
        });
        return conditions;
    }

    // The condition of a definition or cost-centre schema as "1 when it holds".
    QString ownerCondition(const Record &r, qint64 owner, const QString &suffix, Level level, const QString &postingKind,
                           const QString &place, qint64 schemaType)
    {
        // Either the definition's own formula or the groups of conditions, never both. The formula
        // is probed as a predicate, since it need not be something that can be selected.
        QString condition;
        if (r.flag("CZY_WARUNEK_WLASNY")) {
            condition = expression(written(r, "WARUNEK_WLASNY"), level, place, schemaType, QStringLiteral("Warunek"), true);
        } else {
            QList<qint64> groups;
            const QList<Condition> conditions = conditionsOf(owner, suffix, &groups, postingKind, place, schemaType);
            condition = conditionOf(conditions, groups, level, place, schemaType);
            // An empty set of conditions gives "1 = 1"; negated, it asks for 0 where the CASE
            // gives 1, so the posting or split can never come about.
            if (conditions.isEmpty() && r.flag("CZY_NEGACJA"))
                warning(place, QStringLiteral("Zaprzeczenie bez warunków: nic nie zostanie utworzone."), schemaType);
        }
        // Negation compares with 0 instead of using NOT. A condition that comes out unknown counts
        // as 0, so it fails when plain and holds when negated, as in conditionTest().
        return QStringLiteral("(CASE WHEN (%1) THEN 1 ELSE 0 END) = %2").arg(condition, r.flag("CZY_NEGACJA") ? QStringLiteral("0")
                                                                                                        : QStringLiteral("1"));
    }

    struct Parameter {
        // 1 before the header, 2 after it, 3 before the VAT rows, 4 after them. Of statement and
        // vatCase exactly one is filled in the parameters that parametersOf() hands back.
        int place = 1;
        QString target;    // the variable set, lower case without "@"
        QString statement; // empty for a VAT slot set per VAT row
        QString vatCase;   // "WHEN <condition of the row> THEN <value>", place 3 only
    };

    // The value of a parameter or an action as a formula (raw, to be translated
    // at its level): the chosen entry's expression, the function's, or the text typed in.
    static Text rawValue(const QString &fpd, const Text &entryExpression, const QString &entryName, bool hasEntry, const Text &function,
                         const QString &typed)
    {
        // The first source that applies wins. A chosen entry without an expression stands for its
        // own name as a literal. Typed text is always quoted, so "@x" typed as a value stays those
        // two characters and is not read as a variable.
        if (hasEntry)
            return entryExpression.isBlank() ? Text{quote(entryName), {}} : entryExpression;
        if (fpd == QLatin1String("FPD"))
            return function;
        if (fpd == QLatin1String("B"))
            return {};
        return {quote(typed.trimmed()), {}};
    }

    // The value of a call "F" translated at the header, the marks of its
    // writers kept beside it; nullopt (and an error) when it does not translate.
    std::optional<Text> callValue(const Text &raw, const QString &place, qint64 schemaType)
    {
        // No value is not an error for a call: procedureCall() puts NULL in its place.
        if (raw.isBlank())
            return Text{};
        const Translation t = translate(raw, Level::Header);
        if (!t.error.isEmpty()) {
            error(place, QStringLiteral("Wartość: ") + t.error, schemaType);
            return std::nullopt;
        }
        // The marks are returned apart from the SQL because procedureCall() translates the joined
        // text once more and then sets them on each argument.
        return Text{t.sql, raw.marks};
    }

    // "F": the kind's procedure called with "<parametr>" replaced by the value;
    // empty (and an error) when the procedure is unknown or its arguments do
    // not translate. The call text's writers and the value's hold each argument.
    QString procedureCall(const Text &callText, const Text &value, Level level, const QString &place, qint64 schemaType)
    {
        // Worked example: a call text of dbo.USTAW with the placeholder and 1 as arguments, and
        // the value '5', becomes "CALL USTAW(('5'), 1);". The brackets around the value keep it
        // one argument and one operand.
        QString text = callText.trimmed();
        text.replace(QStringLiteral("<parametr>"), value.isBlank() ? QStringLiteral("NULL") : QLatin1Char('(') + value.text + QLatin1Char(')'),
                     Qt::CaseInsensitive);
        // A name with optional "dbo." and at most one pair of outer brackets reaching to the end;
        // anything after them fails the match. The dot also matches line breaks, as an argument
        // list may run over several lines.
        static const QRegularExpression call(QStringLiteral("^(?:dbo\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*(?:\\((.*)\\))?$"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = call.match(text);
        if (!m.hasMatch()) {
            error(place, QStringLiteral("Niepoprawne wywołanie procedury \"%1\".").arg(callText.trimmed()), schemaType);
            return {};
        }
        const QString name = m.captured(1);
        // Asked now, so that a misspelt name is a finding of the schema and not a failure with the
        // first document.
        if (!ProcedureRegistry::instance().hasProcedure(m_db, name)) {
            error(place, QStringLiteral("Procedura %1 nie istnieje.").arg(name), schemaType);
            return {};
        }
        QString arguments;
        // Without arguments the call is written "NAME()" and translate() is not asked, since it
        // would report an empty formula.
        if (!m.captured(2).trimmed().isEmpty()) {
            QStringList marks = callText.marks;
            for (const QString &mark : value.marks)
                if (!marks.contains(mark))
                    marks << mark;
            // Translated as a list: each argument gets the marks of both the call text and the
            // value, as each may hold a part of either.
            const Translation t = translate(Text{m.captured(2), marks}, level, 0, true);
            if (!t.error.isEmpty()) {
                error(place, QStringLiteral("Wywołanie procedury: ") + t.error, schemaType);
                return {};
            }
            arguments = t.sql;
        }
        return QStringLiteral("CALL %1(%2);").arg(name, arguments);
    }

    // Slots read once when the header is written, and those read by the VAT rows and by postings.
    static bool isHeaderSlot(const QString &name)
    {
        // These variables are read by the header's INSERT for the last time, apart from the VAT
        // period derived before it; parametersOf() uses this to warn about setting them at a later
        // place.
        return name == QLatin1String("xv_kod_dokumentu") || name == QLatin1String("kod_paczki") || name == QLatin1String("xv_id_paczka")
               || name.startsWith(QLatin1String("dok_"));
    }

    // The type's parameter definitions: "Z" sets a variable of the procedure,
    // "F" calls a procedure, each when the definition's conditions (all of
    // them) hold; the last one of a place and target wins, as the statements
    // run in definition order. At place 3 a VAT slot is set per VAT row, so
    // its conditions may test the row's variables.
    QList<Parameter> parametersOf(const TypeRow &type)
    {
        // Outer joins, so that a definition whose object or chosen value is gone gives a row and
        // an error instead of vanishing from the procedure. The order by id is the order in which
        // the settings run.
        const Rows rows = m_db.select(
            QStringLiteral("SELECT I.ID_DEFINICJI, I.ID_FUNKCJI, I.WARTOSC, I.CZY_NEGACJA, I.MIEJSCE_WYWOLANIA, I.ID_OBIEKTU, I.DOTYCZY, "
                           "O.ID_OBIEKTU AS OBIEKT, O.ID_TYPU_DOK AS TYP_OBIEKTU, O.DOTYCZY AS DOTYCZY_OBIEKTU, COALESCE(O.NAZWA, '') AS NAZWA_OBIEKTU, "
                           "COALESCE(O.TYP_FPD, '') AS TYP_FPD, %1, %2, "
                           "COALESCE(O.TYP_FZD, '') AS TYP_FZD, F.ID_FUNKCJI AS FUNKCJA, COALESCE(F.NAZWA, '') AS NAZWA_FUNKCJI, "
                           "%3, F.ID_OBIEKTU AS OBIEKT_FUNKCJI, %4 "
                           "FROM QJS_DEFINICJA_INNE I LEFT JOIN QJD_OBIEKTY_INNE O ON O.ID_OBIEKTU = I.ID_OBIEKTU "
                           "LEFT JOIN QJD_FUNKCJE_INNE F ON F.ID_FUNKCJI = I.ID_FUNKCJI AND I.ID_FUNKCJI > 0 "
                           "WHERE I.ID_QJS_TYP_DOK = ? ORDER BY I.ID_DEFINICJI")
                .arg(textColumn(QStringLiteral("O"), QStringLiteral("QJD_OBIEKTY_INNE"), "FUNKCJA_PD"),
                     textColumn(QStringLiteral("O"), QStringLiteral("QJD_OBIEKTY_INNE"), "NAZWA_ZMIENNEJ_O", "ZMIENNA"),
                     textColumn(QStringLiteral("F"), QStringLiteral("QJD_FUNKCJE_INNE"), "NAZWA_ZMIENNEJ_F", "ZMIENNA_F"),
                     choiceColumn(QStringLiteral("I"), QStringLiteral("QJS_DEFINICJA_INNE"), "ID_OBIEKTU")),
            {type.schemaType});
        QList<Parameter> parameters;
        forEach(rows, [&](const Record &r) {
            // Counts every definition read, the faulty ones too.
            ++m_result.parameterDefinitions;
            const qint64 id = r.integer("ID_DEFINICJI");
            const QString place = QStringLiteral("%1 %2, definicja parametru %3").arg(type.signature, type.name, QString::number(id));
            // Without its object a definition has neither target nor kind of value. The mismatches
            // tested after this are reported but do not end the work on the row.
            if (r.value("OBIEKT").isNull()) {
                error(place, QStringLiteral("Nie wybrano obiektu parametru."), type.schemaType);
                return;
            }
            if (r.integer("TYP_OBIEKTU") != type.documentType)
                error(place, QStringLiteral("Parametr \"%1\" należy do innego typu dokumentu.").arg(r.text("NAZWA_OBIEKTU")), type.schemaType);
            if (r.integer("DOTYCZY_OBIEKTU") != r.integer("DOTYCZY"))
                error(place, QStringLiteral("Parametr \"%1\" dotyczy czego innego niż jego definicja (%2).")
                                 .arg(r.text("NAZWA_OBIEKTU"), codeText(parameterKinds(), QString::number(r.integer("DOTYCZY")))),
                      type.schemaType);
            if (!r.value("FUNKCJA").isNull() && r.integer("OBIEKT_FUNKCJI") != r.integer("OBIEKT"))
                error(place, QStringLiteral("Wybrana wartość należy do innego parametru niż \"%1\".").arg(r.text("NAZWA_OBIEKTU")),
                      type.schemaType);
            Parameter p;
            p.place = int(r.integer("MIEJSCE_WYWOLANIA"));
            // A place outside 1 to 4, such as 0 for a NULL, is read as place 1.
            if (p.place < 1 || p.place > 4)
                p.place = 1;
            const QString fzd = r.text("TYP_FZD").trimmed().toUpper();
            const QString fpd = r.text("TYP_FPD").trimmed().toUpper();
            const bool call = fzd == QLatin1String("F");
            if (!call) {
                p.target = variableName(r.text("ZMIENNA"));
                // The target must be declared in the procedure. Formula variables of the header
                // are in m_types too, line variables are not.
                if (!m_types.contains(p.target)) {
                    error(place, QStringLiteral("Parametr ustawia @%1, która nie jest zmienną procedury.").arg(p.target), type.schemaType);
                    return;
                }
                // Warnings follow the order of the statements: header slots are used up by place
                // 2, the dekret_ slots by place 3 when the postings exist, the vat_ slots by place
                // 4 when the VAT rows do.
                if (p.place == 1 && p.target == QLatin1String("id_nag_dok"))
                    warning(place, QStringLiteral("Na miejscu 1 nagłówek jeszcze nie istnieje: @id_nag_dok nie ma wartości."), type.schemaType);
                else if ((p.place > 1 && isHeaderSlot(p.target)) || (p.place == 4 && p.target.startsWith(QLatin1String("vat_")))
                         || (p.place > 2 && p.target.startsWith(QLatin1String("dekret_"))))
                    warning(place, QStringLiteral("Na miejscu %1 ustawienie @%2 nie ma już wpływu na dokument.").arg(p.place).arg(p.target),
                            type.schemaType);
            }
            // A VAT slot at place 3 is decided per VAT row.
            const bool perVatRow = !call && p.place == 3 && p.target.startsWith(QLatin1String("vat_"));
            // At the VAT level both value and conditions may read columns of the VAT row;
            // elsewhere only what is known for the whole document.
            const Level level = perVatRow ? Level::Vat : Level::Header;
            // The object's target and the definition's choice of object and value hold what the value brings.
            const QStringList chooser = chosenBy(r, QStringLiteral("QJS_DEFINICJA_INNE"), "ID_OBIEKTU");
            const Text targetText = written(r, "ZMIENNA");
            // For a variable the marks of the target's writer go with the value. For a call they
            // stay with the call text, which procedureCall() merges in itself.
            const Text raw = alsoMarked(rawValue(fpd, written(r, "ZMIENNA_F"), r.text("NAZWA_FUNKCJI"), !r.value("FUNKCJA").isNull(),
                                                written(r, "FUNKCJA_PD"), r.text("WARTOSC")),
                                       chooser + (call ? QStringList() : targetText.marks));
            if (!call && raw.isBlank()) {
                error(place, QStringLiteral("Nie podano wartości parametru."), type.schemaType);
                return;
            }
            // Needed beside the test above: blank typed text becomes the literal '' in rawValue()
            // and no longer looks blank, so the stored value itself is asked.
            if (!call && fpd != QLatin1String("FPD") && r.value("FUNKCJA").isNull() && r.text("WARTOSC").trimmed().isEmpty()) {
                error(place, QStringLiteral("Nie podano wartości parametru."), type.schemaType);
                return;
            }
            // Only a typed value is known now; what a function or a chosen expression gives is
            // known when the procedure runs.
            if (!call && fpd != QLatin1String("FPD") && r.value("FUNKCJA").isNull())
                checkVatLiteral(p.target, r.text("WARTOSC").trimmed(), place, type.schemaType);
            const Rows conditionRows = m_db.select(
                QStringLiteral("SELECT W.OPERATOR, W.WARTOSC, W.CZY_NEGACJA, W.ID_WARUNKU, %1, %2, %3, COALESCE(V.ID_WARTOSCI_IMP, '') AS WARTOSC_IMP, "
                               "R.ID_RODZAJU_WARUNKU AS RODZAJ, COALESCE(R.NAZWA, '') AS NAZWA_RODZAJU, '' AS TYP_DEKRETU_RODZAJU, "
                               "R.DOST_PAR_DOK, R.DOST_PAR_VAT, V.ID_RODZAJU_WARUNKU AS RODZAJ_WARTOSCI "
                               "FROM QJS_WARUNEK_INNE W LEFT JOIN QJD_RODZAJ_WARUNKU_INNE R ON R.ID_RODZAJU_WARUNKU = W.ID_RODZAJU_WARUNKU "
                               "LEFT JOIN QJD_WARUNEK_INNE V ON V.ID_WARUNKU = W.ID_WARUNKU WHERE W.ID_DEFINICJI = ? ORDER BY W.ID_WARUNKU_INNE")
                    .arg(textColumn(QStringLiteral("R"), QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), "NAZWA_ZMIENNEJ", "ZMIENNA"),
                         textColumn(QStringLiteral("R"), QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), "FUNKCJA_PD", "FUNKCJA"),
                         choiceColumn(QStringLiteral("W"), QStringLiteral("QJS_WARUNEK_INNE"), "ID_RODZAJU_WARUNKU")),
                {id});
            QList<Condition> conditions;
            forEach(conditionRows, [&](const Record &c) {
                if (m_probe)
                    checkConditionRow(c, {}, r.integer("DOTYCZY") == 2 ? "DOST_PAR_VAT" : "DOST_PAR_DOK", place, type.schemaType);
                conditions << conditionFrom(c, 1, QStringLiteral("QJS_WARUNEK_INNE"));
            });
            // All conditions carry group 1, so they are joined by AND; with none the result is "1
            // = 1" and the parameter applies to each document.
            const QString holds = QStringLiteral("(CASE WHEN (%1) THEN 1 ELSE 0 END) = %2")
                                      .arg(conditionOf(conditions, {1}, level, place, type.schemaType),
                                           r.flag("CZY_NEGACJA") ? QStringLiteral("0") : QStringLiteral("1"));
            if (call) {
                const std::optional<Text> value = callValue(raw, place, type.schemaType);
                if (!value)
                    return;
                const QString statement = procedureCall(alsoMarked(targetText, chooser), *value, Level::Header, place, type.schemaType);
                if (statement.isEmpty())
                    return;
                // A call has no value to keep back, so its condition stands in an IF around it,
                // not in a WHERE as for a variable.
                p.statement = QStringLiteral("IF %1 THEN\n%2\nEND IF;").arg(holds, statement);
                parameters << p;
                return;
            }
            // Cast to the declared type of the target: a typed '5' meant for an INTEGER slot is
            // then a number in CASE and COALESCE beside other numbers.
            const QString value = QStringLiteral("CAST(%1 AS %2)")
                                      .arg(expression(raw, level, place, type.schemaType, QStringLiteral("Wartość")), m_types.value(p.target));
            // For a VAT row the pair becomes a WHEN branch. Otherwise the SELECT gives no row when
            // the condition fails and the variable keeps what it had, which is why the last
            // definition that holds wins.
            if (perVatRow)
                p.vatCase = QStringLiteral("WHEN %1 THEN %2").arg(holds, value);
            else
                p.statement = QStringLiteral("SELECT %1 AS %2 WHERE %3;").arg(value, p.target.toUpper(), holds);
            parameters << p;
        });
        return parameters;
    }

    // A VAT row must end with a group the VAT-7 can count: a typed group must
    // be one of the dictionary, a typed register one that has groups.
    void checkVatLiteral(const QString &target, const QString &value, const QString &place, qint64 schemaType)
    {
        // Targets other than these two are accepted without a check.
        if (target == QLatin1String("vat_id_grupy")) {
            bool number = false;
            const int group = value.toInt(&number);
            if (!number || m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAT_GRUPY WHERE ID_GRUPY = ?"), {group}).toInt() == 0)
                error(place, QStringLiteral("Grupa VAT \"%1\" nie istnieje w słowniku grup VAT: zapisy VAT nie dostałyby grupy.").arg(value),
                      schemaType);
        } else if (target == QLatin1String("vat_typ_rejestru")) {
            // The length is tested first because contains() also holds for an empty text and for a
            // piece such as "SZ".
            if (value.size() != 1 || !QStringLiteral("SZDN").contains(value))
                error(place, QStringLiteral("Typ rejestru VAT \"%1\" nie jest jednym z S, Z, D, N: zapisy VAT nie dostałyby grupy.").arg(value),
                      schemaType);
        }
    }

    // Keeps the order of the definitions. Per-row VAT settings have an empty statement and are
    // passed over; vatSlot() picks them up.
    static QStringList statementsAt(const QList<Parameter> &parameters, int place)
    {
        QStringList statements;
        for (const Parameter &p : parameters)
            if (p.place == place && !p.statement.isEmpty())
                statements << p.statement;
        return statements;
    }

    // A VAT slot as the VAT rows read it: the place-3 settings of the row, the last one first, else the slot.
    static QString vatSlot(const QList<Parameter> &parameters, const QString &slot)
    {
        // CASE takes the first branch that holds, but the last definition is to win, so the
        // branches are put in reverse. Definitions 10 and 20 give "CASE WHEN c20 THEN v20 WHEN c10
        // THEN v10 ELSE @slot END"; the ELSE keeps what an earlier place had set.
        QStringList whens;
        for (const Parameter &p : parameters)
            if (!p.vatCase.isEmpty() && p.target == slot)
                whens.prepend(p.vatCase);
        if (whens.isEmpty())
            return QLatin1Char('@') + slot;
        return QStringLiteral("CASE %1 ELSE @%2 END").arg(whens.join(QLatin1Char(' ')), slot);
    }

    static QString variableName(const QString &text)
    {
        // " @Vat_Cecha1 " becomes "vat_cecha1", the form in which m_types and the slots are keyed.
        QString name = text.trimmed().toLower();
        return name.startsWith(QLatin1Char('@')) ? name.mid(1) : name;
    }

    // Which cost-centre schema splits a side: the first (by id) whose condition holds.
    QString costSchemaOf(qint64 definition, const QString &side, bool hasAccount, Level level, const QString &place, qint64 schemaType)
    {
        // RAZEM and NAJMNIEJ are the sum and the smallest of the percentages, from the automaton's
        // lines or the schema's own, whichever the row uses. Both serve only the warnings below.
        const Rows rows = m_db.select(QStringLiteral("SELECT ID_SCHEMATU, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, CZY_NEGACJA, CZY_WARUNEK_WLASNY, "
                                                     "%1, (SELECT COUNT(*) FROM QJS_DEFINICJA_MPK L WHERE L.ID_SCHEMATU = S.ID_SCHEMATU) AS LINIE, "
                                                     "CASE WHEN S.CZY_AUTOMAT = 1 THEN (SELECT SUM(A.PROCENT) FROM MPK_SCHEMAT_POZ A "
                                                     "WHERE A.ID_MPK_SCHEMAT_NAG = S.ID_MPK_SCHEMAT_NAG) ELSE (SELECT SUM(L.KWOTA_WSKAZNIK) "
                                                     "FROM QJS_DEFINICJA_MPK L WHERE L.ID_SCHEMATU = S.ID_SCHEMATU) END AS RAZEM, "
                                                     "CASE WHEN S.CZY_AUTOMAT = 1 THEN (SELECT MIN(A.PROCENT) FROM MPK_SCHEMAT_POZ A "
                                                     "WHERE A.ID_MPK_SCHEMAT_NAG = S.ID_MPK_SCHEMAT_NAG) ELSE (SELECT MIN(L.KWOTA_WSKAZNIK) "
                                                     "FROM QJS_DEFINICJA_MPK L WHERE L.ID_SCHEMATU = S.ID_SCHEMATU) END AS NAJMNIEJ "
                                                     "FROM QJS_SCHEMAT_MPK S WHERE S.ID_DEFINICJI = ? AND S.STRONA = ? ORDER BY ID_SCHEMATU")
                                          .arg(textColumn(QStringLiteral("S"), QStringLiteral("QJS_SCHEMAT_MPK"), "WARUNEK_WLASNY")),
                                      {definition, side});
        // posting() recognises a side without a split by the beginning "CAST(NULL" of this text,
        // so its wording must not change on one side alone.
        if (rows.isEmpty())
            return QStringLiteral("CAST(NULL AS INTEGER)");
        // Warned about and ignored: without an account the side has no amount that could be
        // divided.
        if (!hasAccount) {
            warning(place, QStringLiteral("Schemat MPK strony %1 bez konta na tej stronie.").arg(side), schemaType);
            return QStringLiteral("CAST(NULL AS INTEGER)");
        }
        QStringList whens;
        forEach(rows, [&](const Record &r) {
            const qint64 id = r.integer("ID_SCHEMATU");
            const QString schemaPlace = place + QStringLiteral(", schemat MPK %1").arg(id);
            if (r.flag("CZY_AUTOMAT") ? r.integer("ID_MPK_SCHEMAT_NAG") == 0 : r.integer("LINIE") == 0)
                error(schemaPlace, r.flag("CZY_AUTOMAT") ? QStringLiteral("Nie wybrano automatu MPK.") : QStringLiteral("Schemat MPK nie ma linii."),
                      schemaType);
            else if (m_probe && !r.value("RAZEM").isNull()) {
                // Accepted as they are, but a split that does not make 100 % leaves or takes a part of the amount.
                const platform::text::Decimal total = platform::text::Decimal::fromVariant(r.value("RAZEM"));
                // Counted in hundredths of a percent, so 100 % is 10000. Three lines of 33.33 make
                // 9999 and are reported as 99,99.
                if (total.unitsAt(2) != 10000)
                    warning(schemaPlace, QStringLiteral("Linie schematu MPK dają razem %1 %, a nie 100 %.").arg(total.toString(2).replace(QLatin1Char('.'), QLatin1Char(','))), schemaType);
                if (platform::text::Decimal::fromVariant(r.value("NAJMNIEJ")).unitsAt(2) < 0)
                    warning(schemaPlace, QStringLiteral("Schemat MPK ma linię z ujemnym procentem."), schemaType);
            }
            // The first branch that holds is taken, which by the order of the select is the schema
            // with the lowest id. There is no ELSE: when none holds the result is NULL and the
            // posting is not split.
            whens << QStringLiteral("WHEN %1 THEN %2").arg(ownerCondition(r, id, QStringLiteral("_MPK"), level, kindOf(level), schemaPlace, schemaType),
                                                         QString::number(id));
        });
        return QStringLiteral("CASE %1 END").arg(whens.join(QLatin1Char(' ')));
    }

    // Shares of the document's split postings, the remainder on the largest share, no zero shares.
    // Only the kinds of split the type's schemas use (side, own lines or automaton, remainder) get their statements.
    QString costSplits(const Rows &used)
    {
        // Rows of used are STRONA, CZY_AUTOMAT and CZY_DOPELNIENIE, read by position, so they
        // depend on the column order of the select in typeBlock().
        auto uses = [&](const QString &side, int automaton) {
            for (const auto &row : used.rows)
                if (row[0].toString().trimmed().toUpper() == side && row[1].toInt() == automaton)
                    return true;
            return false;
        };
        bool remainder = false;
        for (const auto &row : used.rows)
            remainder = remainder || row[2].toInt() != 0;
        QStringList s;
        QString indicators, lineIndicators;
        // The same five indicator columns are listed twice, once for the INSERT and once with the
        // alias of the split line; the two lists must stay parallel.
        for (int i = 1; i <= 5; ++i) {
            indicators += QStringLiteral(", WSKAZNIK_%1_ID").arg(i);
            lineIndicators += QStringLiteral(", L.WSKAZNIK_%1_ID").arg(i);
        }
        for (const QString &side : {QStringLiteral("WN"), QStringLiteral("MA")}) {
            const QString amount = side == QLatin1String("WN") ? QStringLiteral("P.KWOTA_WN") : QStringLiteral("P.KWOTA_MA");
            // Own lines: each posting is joined to its schema through the column that posting()
            // filled, so a posting with NULL there is left out. The side appears both as a value
            // and as the end of that column's name.
            if (uses(side, 0))
                s << QStringLiteral("INSERT INTO QJ_MPK_DANE (ID_NAG_DOK, ID_POZ_DOK, ID_SCHEMATU_MPK, ID_LINII, STRONA, NAZWA_SCHEMATU, KWOTA, "
                                    "KWOTA_DOPELNIENIA, DRZEWO_ZBIOR_ID%1)\n"
                                    "SELECT P.ID_NAG_DOK, P.ID_POZ_DOK, S.ID_SCHEMATU, L.ID_DEFINICJI, '%2', SUBSTR(S.NAZWA, 1, 30), "
                                    "ZQ_UDZIAL(%3, L.KWOTA_WSKAZNIK), 0, L.DRZEWO_ZBIOR_ID%4\n"
                                    "FROM QJ_POZ_DOK P JOIN QJS_SCHEMAT_MPK S ON S.ID_SCHEMATU = P.ID_SCHEMATU_MPK_%2 "
                                    "JOIN QJS_DEFINICJA_MPK L ON L.ID_SCHEMATU = S.ID_SCHEMATU\n"
                                    "WHERE P.ID_NAG_DOK = @id_nag_dok AND S.CZY_AUTOMAT = 0 ORDER BY P.ID_POZ_DOK, L.ID_DEFINICJI;")
                         .arg(indicators, side, amount, lineIndicators);
            // The automaton's form differs in where lines, percentage and name come from; the
            // columns filled are the same, so the remainder step below treats both alike.
            if (uses(side, 1))
                s << QStringLiteral("INSERT INTO QJ_MPK_DANE (ID_NAG_DOK, ID_POZ_DOK, ID_SCHEMATU_MPK, ID_LINII, STRONA, NAZWA_SCHEMATU, KWOTA, "
                                    "KWOTA_DOPELNIENIA, DRZEWO_ZBIOR_ID%1)\n"
                                    "SELECT P.ID_NAG_DOK, P.ID_POZ_DOK, S.ID_SCHEMATU, L.ID_MPK_SCHEMAT_POZ, '%2', SUBSTR(N.NAZWA, 1, 30), "
                                    "ZQ_UDZIAL(%3, L.PROCENT), 0, L.DRZEWO_ZBIOR_ID%4\n"
                                    "FROM QJ_POZ_DOK P JOIN QJS_SCHEMAT_MPK S ON S.ID_SCHEMATU = P.ID_SCHEMATU_MPK_%2 "
                                    "JOIN MPK_SCHEMAT_NAG N ON N.ID_MPK_SCHEMAT_NAG = S.ID_MPK_SCHEMAT_NAG "
                                    "JOIN MPK_SCHEMAT_POZ L ON L.ID_MPK_SCHEMAT_NAG = N.ID_MPK_SCHEMAT_NAG\n"
                                    "WHERE P.ID_NAG_DOK = @id_nag_dok AND S.CZY_AUTOMAT = 1 ORDER BY P.ID_POZ_DOK, L.ID_MPK_SCHEMAT_POZ;")
                         .arg(indicators, side, amount, lineIndicators);
        }
        // The remainder and the share it completes are written in whole grosze,
        // as PostgreSQL's NUMERIC keeps them: on SQLite 100.00 - 99.99 is
        // 0.010000000000005116.
        if (remainder) {
            // Amount less the sum of the shares, put on the share with the largest absolute
            // amount, and on the lowest line id among equals. 100.00 in three shares of 33.33
            // leaves 0.01, noted on the first line. Only schemas that ask for a remainder take
            // part.
            s << QStringLiteral("UPDATE QJ_MPK_DANE SET KWOTA_DOPELNIENIA = ZQ_KWOTA("
                                "(SELECT CASE WHEN QJ_MPK_DANE.STRONA = 'WN' THEN P.KWOTA_WN ELSE P.KWOTA_MA END FROM QJ_POZ_DOK P "
                                "WHERE P.ID_POZ_DOK = QJ_MPK_DANE.ID_POZ_DOK) - "
                                "(SELECT SUM(M.KWOTA) FROM QJ_MPK_DANE M WHERE M.ID_POZ_DOK = QJ_MPK_DANE.ID_POZ_DOK AND M.STRONA = QJ_MPK_DANE.STRONA))\n"
                                "WHERE QJ_MPK_DANE.ID_NAG_DOK = @id_nag_dok AND QJ_MPK_DANE.ID_SCHEMATU_MPK IN "
                                "(SELECT S.ID_SCHEMATU FROM QJS_SCHEMAT_MPK S WHERE S.CZY_DOPELNIENIE = 1) "
                                "AND QJ_MPK_DANE.ID_QJ_MPK_DANE = (SELECT M.ID_QJ_MPK_DANE FROM QJ_MPK_DANE M WHERE M.ID_POZ_DOK = QJ_MPK_DANE.ID_POZ_DOK "
                                "AND M.STRONA = QJ_MPK_DANE.STRONA ORDER BY ABS(M.KWOTA) DESC, M.ID_LINII LIMIT 1);");
            // A step of its own, after the remainders are fixed: 33.33 becomes 33.34 and the
            // shares add up to 100.00 again.
            s << QStringLiteral("UPDATE QJ_MPK_DANE SET KWOTA = ZQ_KWOTA(KWOTA + KWOTA_DOPELNIENIA) WHERE ID_NAG_DOK = @id_nag_dok AND KWOTA_DOPELNIENIA <> 0;");
        }
        // Last of all, because a share of 0 may just have received a remainder and then has to
        // stay.
        s << QStringLiteral("DELETE FROM QJ_MPK_DANE WHERE ID_NAG_DOK = @id_nag_dok AND KWOTA = 0;");
        return s.join(QLatin1Char('\n'));
    }

    // One INSERT … SELECT of a definition's postings.
    QString posting(const TypeRow &type, const Record &r)
    {
        const qint64 id = r.integer("ID_DEFINICJI");
        const QString kind = r.text("TYP_DEKRETU").trimmed().toUpper();
        const QString place = QStringLiteral("%1 %2, definicja %3 (%4)").arg(type.signature, type.name, QString::number(id), kind);
        Level level = Level::Header;
        QString from;
        if (!type.postingKinds.isEmpty() && !type.postingKinds.contains(kind) && !kind.isEmpty())
            error(place, QStringLiteral("Typ dokumentu nie pozwala na dekrety rodzaju %1.").arg(kind), type.schemaType);
        if (kind == QLatin1String("POZ")) {
            level = Level::Line;
            // Each FROM ends in "AND " or "WHERE " so that the condition can follow it directly;
            // ownerCondition() returns a comparison that fits after either.
            from = QStringLiteral(" FROM %1 P WHERE P.ID_DOKUMENTU = @id_dokumentu AND ").arg(bufferViewName(BufferView::Line, int(m_source)));
        } else if (kind == QLatin1String("PKO")) {
            level = Level::CostLine;
            from = QStringLiteral(" FROM %1 K WHERE K.ID_DOKUMENTU = @id_dokumentu AND ")
                       .arg(bufferViewName(BufferView::CostLine, int(m_source)));
        } else if (kind == QLatin1String("NAG")) {
            from = QStringLiteral(" WHERE ");
        } else {
            // Without a known kind there is no level to translate the formulas at, so the
            // definition ends here.
            error(place, QStringLiteral("Nieznany rodzaj dekretu \"%1\".").arg(kind), type.schemaType);
            return {};
        }
        // The line the posting comes from, 0 for the header. Merged postings keep the lowest
        // number of their lines.
        const QString number = level == Level::Header ? QStringLiteral("0") : aliasOf(level) + QStringLiteral(".ID_POZYCJI");

        // amount, and the amount in the document's currency for currency accounts
        Text amountFormula, currencyFormula;
        // An amount formula of the definition's own has no counterpart in currency, so
        // currencyFormula stays blank and the currency amount is 0.
        if (r.flag("CZY_KWOTA_WLASNA")) {
            amountFormula = written(r, "KWOTA_WLASNA");
            if (amountFormula.isBlank())
                error(place, QStringLiteral("Pusta formuła kwoty własnej."), type.schemaType);
        } else if (r.integer("ID_TYPU_KWOTY") > 0) {
            const QStringList chooser = chosenBy(r, QStringLiteral("QJS_DEFINICJA_DEKRETU"), "ID_TYPU_KWOTY");
            amountFormula = alsoMarked(written(r, "FORMULA_KWOTY"), chooser);
            currencyFormula = alsoMarked(written(r, "FORMULA_KWOTY_WAL"), chooser);
            // The joined row's document type is NULL when the amount kind no longer exists; one
            // that exists must belong to this document type and, where it names posting kinds, to
            // this kind.
            if (r.value("TYP_KWOTY_DOK").isNull())
                error(place, QStringLiteral("Wybrany typ kwoty nie istnieje."), type.schemaType);
            else if (r.integer("TYP_KWOTY_DOK") != type.documentType
                     || (!r.text("TYP_KWOTY").trimmed().isEmpty()
                         && !kindCodes(r.text("TYP_KWOTY")).contains(kind)))
                error(place, QStringLiteral("Typ kwoty należy do innego typu dokumentu lub innego rodzaju dekretu."), type.schemaType);
        }
        QString amount = QStringLiteral("NULL");
        // A blank formula of one's own was reported above already, so it is left out here and not
        // told twice.
        if (amountFormula.isBlank() && !r.flag("CZY_KWOTA_WLASNA"))
            error(place, QStringLiteral("Brak kwoty dekretu."), type.schemaType);
        else if (!amountFormula.isBlank())
            amount = QStringLiteral("ZQ_KWOTA(%1)").arg(expression(amountFormula, level, place, type.schemaType, QStringLiteral("Kwota")));
        const QString currencyAmount = currencyFormula.isBlank()
                                           ? QStringLiteral("0")
                                           : QStringLiteral("COALESCE(ZQ_KWOTA(%1), 0)")
                                                 .arg(expression(currencyFormula, level, place, type.schemaType, QStringLiteral("Kwota walutowa")));
        // Tells typeBlock() that this type needs the clean-up of currency amounts after its
        // postings.
        if (!currencyFormula.isBlank())
            m_currencyInType = true;

        // description
        QString description = QStringLiteral("''");
        const Text ownText = written(r, "OPIS");
        // The same preference as for the header's description. A plain text longer than 50
        // characters is an error, while the result of a formula is cut to 100 in the select below.
        if (r.flag("CZY_OPIS_SQL") && !ownText.isBlank())
            description = expression(ownText, level, place, type.schemaType, QStringLiteral("Opis"));
        else if (r.flag("CZY_OPIS_WLASNY")) {
            if (ownText.text.size() > 50)
                error(place, QStringLiteral("Opis własny dekretu jest dłuższy niż 50 znaków."), type.schemaType);
            description = quote(ownText.text.left(50));
        } else if (const Text formula = alsoMarked(written(r, "FORMULA_OPISU"), chosenBy(r, QStringLiteral("QJS_DEFINICJA_DEKRETU"), "ID_TYPU_OPISU"));
                   !formula.isBlank())
            description = expression(formula, level, place, type.schemaType, QStringLiteral("Opis"));
        else if (m_probe)
            error(place, QStringLiteral("Nie podano opisu dekretu."), type.schemaType);

        // Collect what is learnt of each account while it is translated, for the warnings and for
        // filledAccount().
        AccountFlags debitFlags, creditFlags;
        const QString debit = account(r, true, level, type, place, &debitFlags);
        const QString credit = account(r, false, level, type, place, &creditFlags);
        if (r.text("KONTO_WN").trimmed().isEmpty() && r.text("KONTO_MA").trimmed().isEmpty())
            error(place, QStringLiteral("Nie podano ani konta Wn, ani konta Ma."), type.schemaType);

        const QString condition = ownerCondition(r, id, {}, level, kind, place, type.schemaType);
        const QString debitSplit = costSchemaOf(id, QStringLiteral("WN"), !r.text("KONTO_WN").trimmed().isEmpty(), level, place, type.schemaType);
        const QString creditSplit = costSchemaOf(id, QStringLiteral("MA"), !r.text("KONTO_MA").trimmed().isEmpty(), level, place, type.schemaType);
        const AccountFlags *sides[] = {&debitFlags, &creditFlags};
        const QString splits[] = {debitSplit, creditSplit};
        // Both warnings rest on flags set by checkChart(), so only check() can give them.
        for (int side = 0; side < 2; ++side) {
            if (sides[side]->currency && currencyFormula.isBlank())
                warning(place, QStringLiteral("Konto %1 jest walutowe, a typ kwoty nie ma formuły dla kont walutowych.").arg(sides[side]->account),
                        type.schemaType);
            if (sides[side]->costCentres && splits[side].startsWith(QLatin1String("CAST(NULL")))
                warning(place, QStringLiteral("Konto %1 wymaga podziału na MPK, a dekret nie ma schematu MPK tej strony.").arg(sides[side]->account),
                        type.schemaType);
        }

        // Merging needs the definition's wish, a posting made per line and the type's consent;
        // when the wish cannot be met that is an error, and the statement is written unmerged.
        const bool merge = r.flag("SCALAJ_POZYCJE") && level == Level::Line && type.merging;
        if (r.flag("SCALAJ_POZYCJE") && !merge)
            error(place, QStringLiteral("Scalanie dekretów dozwolone jest tylko dla dekretów pozycji typu, który na nie pozwala."),
                  type.schemaType);

        // By default a row takes the document's variable. An action replaces the entry by an
        // expression evaluated for each row, which is why these three can differ within one INSERT
        // … SELECT.
        QHash<QString, QString> slotValues{{QStringLiteral("dekret_pomin"), QStringLiteral("@dekret_pomin")},
                                      {QStringLiteral("dekret_czy_vat"), QStringLiteral("@dekret_czy_vat")},
                                      {QStringLiteral("dekret_id_rozrachunku"), QStringLiteral("@dekret_id_rozrachunku")}};
        QStringList after;
        // Must run before the inner select is put together, as it changes slotValues. The EXISTS
        // repeats the posting's own FROM and condition, so a call follows when at least one line,
        // or the header itself, meets them.
        const QString before = actions(id, level, kind, QStringLiteral("EXISTS (SELECT 1%1%2)").arg(from, condition), place, type.schemaType,
                                       &slotValues, &after);
        // Gives the parts short names that the outer select uses several times, so a long account
        // or amount formula is written once. Skipped and zero rows are still in it; the outer
        // select removes them.
        const QString inner =
            QStringLiteral("SELECT %1 AS NR, %2 AS KW, %3 AS KM, %4 AS KWOTA, %5 AS KWOTA_W, SUBSTR(COALESCE(CAST(%6 AS TEXT), ''), 1, 100) AS TRESC, ")
                .arg(number, debit, credit, amount, currencyAmount, description)
            + QStringLiteral("%1 AS MW, %2 AS MM, %3 AS POMIN, %4 AS CZY_VAT, %5 AS ROZR%6%7")
                  .arg(debitSplit, creditSplit, slotValues.value(QStringLiteral("dekret_pomin")),
                       slotValues.value(QStringLiteral("dekret_czy_vat")), slotValues.value(QStringLiteral("dekret_id_rozrachunku")), from,
                       condition);
        // Passes on the wish to merge as well as the merge itself, so a budget classification on a
        // definition that asks for merging is reported even where merging was refused.
        const QString budget = budgetRows(id, merge || r.flag("SCALAJ_POZYCJE"), place, type.schemaType);
        const QString calls = after.isEmpty() ? QString() : QLatin1Char('\n') + after.join(QLatin1Char('\n'));
        // Statements that set variables come before the INSERT, budget rows and calls after it,
        // because those refer to postings already written. The column order must match all three
        // outer selects below.
        const QString columns = before + QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, ID_DEFINICJI, NR_ZRODLA, KONTO_WN, KONTO_MA, KWOTA_WN, "
                                               "KWOTA_MA, KWOTA_WN_W, KWOTA_MA_W, CZY_VAT, ID_ROZRACHUNKU_NOX, TRESC_POZ_DOK, "
                                               "ID_SCHEMATU_MPK_WN, ID_SCHEMATU_MPK_MA)\n");
        // Where every key of the merge is the same for all the lines, they make
        // one posting at most: no groups to sort, nor postings to order.
        if (merge && sameForEveryLine(debit) && sameForEveryLine(credit) && sameForEveryLine(description)
            && sameForEveryLine(debitSplit) && sameForEveryLine(creditSplit))
            return columns
                   + QStringLiteral("SELECT @id_nag_dok, %1, MIN(X.NR), %3, %4, CASE WHEN MIN(X.KW) IS NULL THEN 0 ELSE SUM(X.KWOTA) END, "
                                    "CASE WHEN MIN(X.KM) IS NULL THEN 0 ELSE SUM(X.KWOTA) END, CASE WHEN MIN(X.KW) IS NULL THEN 0 ELSE SUM(X.KWOTA_W) END, "
                                    "CASE WHEN MIN(X.KM) IS NULL THEN 0 ELSE SUM(X.KWOTA_W) END, MAX(X.CZY_VAT), MAX(X.ROZR), MIN(X.TRESC), MIN(X.MW), "
                                    "MIN(X.MM)\nFROM (%2) X\nWHERE X.POMIN = 0 HAVING SUM(X.KWOTA) <> 0;")
                         .arg(id)
                         .arg(inner, filledAccount(QStringLiteral("MIN(X.KW)"), true, debitFlags),
                              filledAccount(QStringLiteral("MIN(X.KM)"), false, creditFlags))
                   + budget + calls;
        // Lines with the same accounts, description and splits become one posting: 10 and 15 give
        // 25, while 10 and -10 give 0 and no posting. The form above does without GROUP BY; with
        // no lines it would still form one row, but its SUM is NULL then and HAVING drops it.
        if (merge)
            return columns
                   + QStringLiteral("SELECT @id_nag_dok, %1, MIN(X.NR), %3, %4, CASE WHEN X.KW IS NULL THEN 0 ELSE SUM(X.KWOTA) END, "
                                    "CASE WHEN X.KM IS NULL THEN 0 ELSE SUM(X.KWOTA) END, CASE WHEN X.KW IS NULL THEN 0 ELSE SUM(X.KWOTA_W) END, "
                                    "CASE WHEN X.KM IS NULL THEN 0 ELSE SUM(X.KWOTA_W) END, MAX(X.CZY_VAT), MAX(X.ROZR), X.TRESC, X.MW, X.MM\n"
                                    "FROM (%2) X\nWHERE X.POMIN = 0 GROUP BY X.KW, X.KM, X.TRESC, X.MW, X.MM HAVING SUM(X.KWOTA) <> 0 "
                                    "ORDER BY MIN(X.NR);")
                         .arg(id)
                         .arg(inner, filledAccount(QStringLiteral("X.KW"), true, debitFlags), filledAccount(QStringLiteral("X.KM"), false, creditFlags))
                   + budget + calls;
        // One posting per line. A NULL amount fails "<> 0" and falls out together with the zeros;
        // a side without an account gets 0 and not the amount.
        return columns
               + QStringLiteral("SELECT @id_nag_dok, %1, X.NR, %4, %5, CASE WHEN X.KW IS NULL THEN 0 ELSE X.KWOTA END, "
                                "CASE WHEN X.KM IS NULL THEN 0 ELSE X.KWOTA END, CASE WHEN X.KW IS NULL THEN 0 ELSE X.KWOTA_W END, "
                                "CASE WHEN X.KM IS NULL THEN 0 ELSE X.KWOTA_W END, X.CZY_VAT, X.ROZR, X.TRESC, X.MW, X.MM\n"
                                "FROM (%2) X\nWHERE X.POMIN = 0 AND X.KWOTA <> 0%3;")
                     .arg(id)
                     .arg(inner,
                          // A header's posting is one row at most: sorting it would cost a sort for every document.
                          level == Level::Header ? QString() : QStringLiteral(" ORDER BY X.NR"),
                          filledAccount(QStringLiteral("X.KW"), true, debitFlags), filledAccount(QStringLiteral("X.KM"), false, creditFlags))
               + budget + calls;
    }


    // The definition's actions. "Z" sets a variable: the posting's own slots
    // become columns of its rows; in a header posting another variable is set
    // before the posting. Of several on one target the lowest NR wins. "F"
    // calls the kind's procedure after the postings, when the definition's
    // condition holds for the document (for a line, for any of its lines).
    QString actions(qint64 definition, Level level, const QString &postingKind, const QString &holds, const QString &place,
                    qint64 schemaType, QHash<QString, QString> *slotValues, QStringList *after)
    {
        // Read from the highest NR to the lowest: a later row overwrites the slot set by an
        // earlier one, and a later SELECT runs after an earlier one, so the lowest NR has the last
        // word on a variable.
        const Rows rows = m_db.select(
            QStringLiteral("SELECT A.ID_WART_DOD_DEKR, A.WARTOSC, A.NR, R.ID_RODZAJU_WART AS RODZAJ, COALESCE(R.NAZWA, '') AS NAZWA, "
                           "COALESCE(R.TYP_FPD, '') AS TYP_FPD, %1, %2, "
                           "COALESCE(R.TYP_FZD, '') AS TYP_FZD, COALESCE(R.TYP_DEKRETU, '') AS TYP_DEKRETU, V.ID_WART_DOD AS WPIS, "
                           "V.ID_RODZAJU_WART AS RODZAJ_WPISU, COALESCE(V.NAZWA, '') AS NAZWA_WPISU, "
                           "%3, %4 FROM QJS_WART_DOD_DEKR A "
                           "LEFT JOIN QJD_RODZAJ_WART_DOD_DEKR R ON R.ID_RODZAJU_WART = A.ID_RODZAJU_WART "
                           "LEFT JOIN QJD_WART_DOD_DEKR V ON V.ID_WART_DOD = A.ID_WART_DOD AND A.ID_WART_DOD > 0 "
                           "WHERE A.ID_DEFINICJI = ? ORDER BY A.NR DESC, A.ID_WART_DOD_DEKR DESC")
                .arg(textColumn(QStringLiteral("R"), QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), "FUNKCJA_PD"),
                     textColumn(QStringLiteral("R"), QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), "FUNKCJA_ZD"),
                     textColumn(QStringLiteral("V"), QStringLiteral("QJD_WART_DOD_DEKR"), "NAZWA_ZMIENNEJ_F", "ZMIENNA_F"),
                     choiceColumn(QStringLiteral("A"), QStringLiteral("QJS_WART_DOD_DEKR"), "ID_RODZAJU_WART")),
            {definition});
        QStringList statements;
        QStringList calls;
        forEach(rows, [&](const Record &r) {
            const QString actionPlace = place + QStringLiteral(", akcja %1").arg(r.integer("NR"));
            if (r.value("RODZAJ").isNull()) {
                error(actionPlace, QStringLiteral("Nie wybrano rodzaju akcji."), schemaType);
                return;
            }
            // A blank list of kinds allows the action for every posting; a mismatch is reported
            // and the action still translated.
            const QStringList kinds = kindCodes(r.text("TYP_DEKRETU"));
            if (!kinds.isEmpty() && !kinds.contains(postingKind))
                error(actionPlace, QStringLiteral("Akcja \"%1\" nie jest dostępna dla dekretów %2.").arg(r.text("NAZWA"), postingKind), schemaType);
            const QString fzd = r.text("TYP_FZD").trimmed().toUpper();
            const QString fpd = r.text("TYP_FPD").trimmed().toUpper();
            const bool listed = fpd == QLatin1String("LW") || fpd == QLatin1String("LZ") || fpd == QLatin1String("FBL");
            // Kinds that offer a list need a chosen entry. FBL is the exception: there a typed
            // value will do as well.
            if (listed && r.value("WPIS").isNull() && (fpd != QLatin1String("FBL") || r.text("WARTOSC").trimmed().isEmpty())) {
                error(actionPlace, QStringLiteral("Nie wybrano wartości akcji z listy."), schemaType);
                return;
            }
            if (!r.value("WPIS").isNull() && r.integer("RODZAJ_WPISU") != r.integer("RODZAJ"))
                error(actionPlace, QStringLiteral("Wybrana wartość należy do innej akcji niż \"%1\".").arg(r.text("NAZWA")), schemaType);
            // The kind's target and the action's choice of kind and value hold what the value brings.
            const QStringList chooser = chosenBy(r, QStringLiteral("QJS_WART_DOD_DEKR"), "ID_RODZAJU_WART");
            const Text targetText = written(r, "FUNKCJA_ZD");
            const bool calling = fzd == QLatin1String("F");
            // The same rule of precedence as for parameters, with the marks of the target's writer
            // on the value only when a variable is set.
            const Text raw = alsoMarked(rawValue(fpd, written(r, "ZMIENNA_F"), r.text("NAZWA_WPISU"), !r.value("WPIS").isNull(),
                                                written(r, "FUNKCJA_PD"), r.text("WARTOSC")),
                                       chooser + (calling ? QStringList() : targetText.marks));
            if (calling) {
                const std::optional<Text> value = callValue(raw, actionPlace, schemaType);
                if (!value)
                    return;
                const QString call = procedureCall(alsoMarked(targetText, chooser), *value, Level::Header, actionPlace, schemaType);
                if (!call.isEmpty())
                    calls.prepend(call); // the lowest NR last, as with "Z"
                return;
            }
            // A kind that needs no value has nothing to assign, so as a setting it leaves no
            // trace; as a call it was dealt with above.
            if (fpd == QLatin1String("B"))
                return;
            const QString target = variableName(r.text("FUNKCJA_ZD"));
            if (!m_types.contains(target)) {
                error(actionPlace, QStringLiteral("Akcja ustawia @%1, która nie jest zmienną procedury.").arg(target), schemaType);
                return;
            }
            const QString typed =
                QStringLiteral("CAST(%1 AS %2)").arg(expression(raw, level, actionPlace, schemaType, QStringLiteral("Wartość")), m_types.value(target));
            // Kept as an expression and not as a statement: it goes into the inner select and may
            // read columns of the row the posting is made from.
            if (slotValues->contains(target)) {
                slotValues->insert(target, typed);
            } else if (level == Level::Header) {
                // In a header posting there is a single row, so setting the variable once before
                // the INSERT is enough.
                statements << QStringLiteral("SELECT %1 AS %2;").arg(typed, target.toUpper());
            } else {
                // All the lines are posted by one INSERT … SELECT, and an ordinary variable cannot
                // change from row to row within it.
                error(actionPlace, QStringLiteral("W dekrecie pozycji akcja może ustawić tylko zmienne dekretu (@dekret_…), nie @%1.").arg(target),
                      schemaType);
            }
        });
        // The calls share one IF, since they all depend on the same condition of the definition.
        if (!calls.isEmpty())
            *after << QStringLiteral("IF %1 THEN\n%2\nEND IF;").arg(holds, calls.join(QLatin1Char('\n')));
        // Ends with a line break because posting() puts the INSERT directly behind it.
        return statements.isEmpty() ? QString() : statements.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    // Budget classification of a definition's postings ("w" expenses, "d" income): one row per posting.
    QString budgetRows(qint64 definition, bool merged, const QString &place, qint64 schemaType)
    {
        const Rows rows = m_db.select(QStringLiteral("SELECT * FROM QJS_DEFINICJA_BT WHERE ID_DEFINICJI = ?"), {definition});
        if (rows.isEmpty())
            return {};
        // Only the first row is used; a definition has one classification.
        const Record r{&rows, 0};
        const QString kind = r.text("TYP").trimmed().toLower();
        // Any other type, "n" for undefined among them, means no budget rows, and the codes are
        // then not checked.
        if (kind != QLatin1String("w") && kind != QLatin1String("d"))
            return {};
        if (merged)
            error(place, QStringLiteral("Dekretów z klasyfikacją budżetową nie można scalać."), schemaType);
        const QString section = r.text("KLAS_DZIAL").trimmed(), chapter = r.text("KLAS_ROZDZIAL").trimmed(),
                      paragraph = r.text("KLAS_PARAGRAF").trimmed(), fourth = r.text("KLAS_PARAGRAF_4").trimmed(),
                      sub = r.text("KLAS_SUBANALITYKA").trimmed();
        // Lengths only, not whether the codes exist. Section 750, chapter 75023, paragraph 421 and
        // fourth digit 0 give "750-75023-4210"; a subanalytic would follow after another dash.
        if (section.size() != 3 || chapter.size() != 5 || paragraph.size() != 3 || fourth.size() != 1)
            error(place, QStringLiteral("Klasyfikacja budżetowa wymaga działu (3 znaki), rozdziału (5), paragrafu (3) i czwartej cyfry paragrafu (1)."),
                  schemaType);
        // The order must be that of the columns RODZAJ_WY, RODZAJ_K, RODZAJ_Z, RODZAJ_D, RODZAJ_WP
        // and RODZAJ_X in the INSERT below, as the values are matched by position.
        const char *const flags[] = {"WYDATEK", "KOSZT", "ZAANGAZOWANIE", "DOCHOD", "WPLYW", "SRODKI_PIENIEZNE"};
        QStringList values;
        bool any = false;
        for (const char *flag : flags) {
            values << (r.flag(flag) ? QStringLiteral("1") : QStringLiteral("0"));
            any = any || r.flag(flag);
        }
        if (!any)
            error(place, QStringLiteral("Nie wybrano rodzaju klasyfikacji budżetowej."), schemaType);
        QString classification = QStringLiteral("%1-%2-%3%4").arg(section, chapter, paragraph, fourth);
        if (!sub.isEmpty())
            classification += QLatin1Char('-') + sub;
        // Finds the definition's postings by header and definition id, so it has to run after they
        // are inserted. The amount is the Wn side's when there is such an account, otherwise the
        // Ma side's.
        return QStringLiteral("\nINSERT INTO QJ_BT_DANE (ID_POZ_DOK, BT_KLASYFIKACJA, KWOTA, TYP, RODZAJ_WY, RODZAJ_K, RODZAJ_Z, RODZAJ_D, "
                              "RODZAJ_WP, RODZAJ_X)\nSELECT P.ID_POZ_DOK, %1, CASE WHEN P.KONTO_WN IS NULL THEN P.KWOTA_MA ELSE P.KWOTA_WN END, "
                              "%2, %3 FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = @id_nag_dok AND P.ID_DEFINICJI = %4 ORDER BY P.ID_POZ_DOK;")
            .arg(quote(classification.left(30)), quote(kind), values.join(QStringLiteral(", ")), QString::number(definition));
    }

    // Amounts in the document's currency stay only on currency accounts, which also get its symbol.
    static QString currencyColumns()
    {
        // Two steps in this order: the first clears currency amounts of accounts that are not kept
        // in currency, the second gives the symbol to the amounts that are left. The other way
        // round, cleared sides would keep a symbol.
        return QStringLiteral("UPDATE QJ_POZ_DOK SET KWOTA_WN_W = CASE WHEN KONTO_WN IS NOT NULL AND ZQ_KONTO_WALUTOWE(@id_firmy, @id_lata_obrot, KONTO_WN) = 1 "
                              "THEN KWOTA_WN_W ELSE 0 END, KWOTA_MA_W = CASE WHEN KONTO_MA IS NOT NULL AND "
                              "ZQ_KONTO_WALUTOWE(@id_firmy, @id_lata_obrot, KONTO_MA) = 1 THEN KWOTA_MA_W ELSE 0 END\n"
                              "WHERE ID_NAG_DOK = @id_nag_dok AND (KWOTA_WN_W <> 0 OR KWOTA_MA_W <> 0);\n"
                              "UPDATE QJ_POZ_DOK SET SYM_WALUTY_WN = CASE WHEN KWOTA_WN_W <> 0 THEN @d_sym_wal END, "
                              "SYM_WALUTY_MA = CASE WHEN KWOTA_MA_W <> 0 THEN @d_sym_wal END\n"
                              "WHERE ID_NAG_DOK = @id_nag_dok AND (KWOTA_WN_W <> 0 OR KWOTA_MA_W <> 0);");
    }

    // The buffer carries no VAT group: a row that no parameter gives one takes
    // the group of its register, rate and period by the common rule.
    QString vatRows(const QList<Parameter> &parameters)
    {
        // The register type and period go into the row and also into the group rule, as the same
        // expressions, so a register changed by a parameter gets a group that fits it.
        const QString registerType = QStringLiteral("COALESCE(%1, V.TYP_REJESTRU)").arg(vatSlot(parameters, QStringLiteral("vat_typ_rejestru")));
        const QString period = vatSlot(parameters, QStringLiteral("vat_data_okresu"));
        // A group set by a parameter comes first; the rule is the fallback where the slot and its
        // per-row settings give NULL.
        const QString group = QStringLiteral("COALESCE(%1, %2)")
                                  .arg(vatSlot(parameters, QStringLiteral("vat_id_grupy")),
                                       vatGroupRuleSql(registerType, QStringLiteral("V.ID_STAWKI"), period));
        // One row for each VAT row of the document unless vat_pomin is set for it. The mapping
        // SELECT sets that slot to 0, so rows are kept by default, and a place-3 parameter can
        // leave out single ones by their own columns.
        return QStringLiteral("INSERT INTO QJ_VAT (ID_FIRMY, ID_LATA_OBROT, ID_GRUPY, ID_STAWKI, ID_NAG_DOK, DATA_OKRESU, TYP_REJESTRU, "
                              "KOD_KONTRAHENTA, NAZWA, ADRES, NIP, KW_NETTO, KW_BRUTTO, KW_PODATKU, CECHA1, CECHA2, CECHA3, CECHA4)\n"
                              "SELECT @id_firmy, @id_lata_obrot, %2, V.ID_STAWKI, @id_nag_dok, %3, "
                              "%4, @kod_kontrahenta, @nazwa, @adres, SUBSTR(@nip, 1, 20), "
                              "V.KW_NETTO, V.KW_BRUTTO, V.KW_PODATKU, %5, %6, %7, %8\n"
                              "FROM %1 V WHERE V.ID_DOKUMENTU = @id_dokumentu AND %9 = 0 ORDER BY V.ID_POZYCJI;")
            .arg(bufferViewName(BufferView::Vat, int(m_source)), group, period, registerType,
                 vatSlot(parameters, QStringLiteral("vat_cecha1")), vatSlot(parameters, QStringLiteral("vat_cecha2")),
                 vatSlot(parameters, QStringLiteral("vat_cecha3")), vatSlot(parameters, QStringLiteral("vat_cecha4")),
                 vatSlot(parameters, QStringLiteral("vat_pomin")));
    }

    Database &m_db;
    qint64 m_schema;
    std::optional<SourceProfile> m_profile;
    bool m_probe = false;
    QString m_generating; // the role generating, on a server
    // Also says which names an action or a parameter may set, and gives the type their values are
    // cast to.
    QHash<QString, QString> m_types; // of the bound variables, for probes
    // m_source picks the buffer views and the variable definitions; m_firm and m_year limit the
    // checks of accounts, ledger types and journals.
    qint64 m_source = 0, m_firm = 0, m_year = 0;
    QString m_kind;
    CompiledSchema m_result;
    // Names written as @name at every level without a further look: parameters, slots, header
    // columns and the user's declared variables.
    QSet<QString> m_bound;
    QHash<QString, SqlVariable> m_sqlVariables;
    // Filled by resolve() while formulas are translated and emptied never, so writeProcedure() can
    // pick up whatever any type has used.
    QSet<QString> m_usedHeaderVariables;
    QStringList m_declared; // variables the meta definitions ask to declare
    bool m_currencyInType = false;
};

} // namespace

QString SchemaFinding::severityText(Severity severity)
{
    // Error shares the closing return, so a value outside the enumeration would be shown as an
    // error too.
    switch (severity) {
    case Warning:
        return QStringLiteral("Ostrzeżenie");
    case Information:
        return QStringLiteral("Informacja");
    case Error:
        break;
    }
    return QStringLiteral("Błąd");
}

bool CompiledSchema::hasErrors() const
{
    // Warnings and information do not count: a schema that has only those can be generated.
    return std::any_of(findings.begin(), findings.end(), [](const SchemaFinding &f) { return f.severity == SchemaFinding::Error; });
}

QString CompiledSchema::firstError() const
{
    // First in the order of finding, not by weight; the place goes in front where there is one.
    // Empty when there are no errors, so ask hasErrors() where the difference matters.
    for (const SchemaFinding &f : findings)
        if (f.severity == SchemaFinding::Error)
            return f.place.isEmpty() ? f.message : f.place + QStringLiteral(": ") + f.message;
    return {};
}

// Depends on the schema's id alone, so generating again replaces the same procedure.
QString postingProcedureName(qint64 schema) { return QStringLiteral("PR_QJ_DEKRET_%1").arg(schema); }

CompiledSchema SchemaCompiler::compile(Database &db, qint64 schema, std::optional<SourceProfile> profile)
{
    // Without probing: formulas are translated but not prepared and accounts not looked up. Stores
    // nothing.
    return Compiler(db, schema, profile).run();
}

CompiledSchema SchemaCompiler::check(Database &db, qint64 schema)
{
    // Takes a source of any supported kind, as no profile is given, and probes every formula it
    // translates, so it costs many more round trips than compile().
    return Compiler(db, schema, std::nullopt, true).run();
}

CompiledSchema SchemaCompiler::generate(Database &db, qint64 schema, SourceProfile profile)
{
    // The text is made completely before anything is written, and the first error ends the call
    // here with the old procedure and the schema's row untouched.
    CompiledSchema compiled = compile(db, schema, profile);
    if (compiled.hasErrors())
        throw SqlError(compiled.firstError());
    // Replaces an earlier procedure of that name. It throws when the text fails its own checks,
    // and the status below is then not changed, so a schema is marked as unmodified only with a
    // procedure that was stored.
    ProcedureStore::create(db, compiled.text, schema, true);
    db.exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET NAZWA_PROCEDURY_SQL = ?, STATUS = 0 WHERE ID_SCHEMATU = ?"),
            {compiled.procedureName, schema});
    return compiled;
}

} // namespace server::posting
