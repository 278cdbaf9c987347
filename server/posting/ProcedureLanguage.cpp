/*
 * Turns the text of a stored procedure into a Procedure: its variables, a tree of statements and,
 * for each, the SQL to send. scan() cuts the whole text into tokens first; the Parser then walks
 * them once, its position only moving forward, with parseBlock() and parseIf() calling each other
 * for nested IFs. SQL is not analysed but copied by offsets from the text, with each @variable
 * replaced by a typed placeholder and its index listed in binds, so a variable has to be declared
 * earlier in the text than its first use. A fault is thrown as a ProcedureError with its line, so
 * a caller of parseProcedure() gets a complete procedure or none. VariableType::coerce() does the
 * matching work on values, fitting them to the declared types.
 */
#include "ProcedureLanguage.h"

#include "platform/sql/SqlLexer.h"
#include "platform/text/Decimal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace server::posting {

using platform::sql::SqlError;
using platform::text::Decimal;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("server", text); }

// start and end are offsets into the procedure's text, end exclusive. Statements are later cut out
// of the text by them, so blanks, comments and letter case survive although text is normalised for
// comparing.
struct Token {
    enum Kind { Word, Variable, String, QuotedName, Number, Symbol, End };
    Kind kind = End;
    qsizetype start = 0;
    qsizetype end = 0;
    int line = 1;
    QString text; // words upper-cased; strings without quotes; the rest as written
};

// Splits the text into tokens; comments and blanks fall between them. A form
// that the two engines would read apart, or one never closed, is refused
// here, so every statement boundary found later is the driver's own. The
// comments that may be writers' marks go to marks, wherever they stand.
std::vector<Token> scan(const QString &text, QStringList *marks)
{
    using platform::sql::SqlToken;
    const platform::sql::SqlScan scanned = platform::sql::scanSql(text);
    size_t unportable = 0;
    // Asked before scanned.ok(), so a text with both kinds of fault is reported for the unportable
    // form.
    const QString portability = platform::sql::portabilityFault(text, scanned, &unportable);
    if (!portability.isEmpty())
        throw ProcedureError(scanned.tokens[unportable].line, portability);
    if (!scanned.ok()) {
        // The character where the scan failed picks the message: a quote of either kind means a
        // string or name never closed, anything else keeps the scanner's own wording.
        const QChar c = text[scanned.faultAt];
        throw ProcedureError(scanned.faultLine, c == QLatin1Char('\'') || c == QLatin1Char('"')
                                                    ? tr("niezamknięty tekst w apostrofach lub cudzysłowie.")
                                                    : scanned.fault);
    }
    std::vector<Token> tokens;
    // One more than the scan found, for the End token added below.
    tokens.reserve(scanned.tokens.size() + 1);
    for (const SqlToken &s : scanned.tokens) {
        Token t;
        t.start = s.start;
        t.end = s.end;
        t.line = s.line;
        switch (s.kind) {
        case SqlToken::Comment:
            // A comment never becomes a token, so the parser needs no case for it. One standing
            // inside a statement still reaches the SQL, because bind() copies everything between
            // tokens. Only a block comment with the prefix directly after its opening counts as a
            // mark.
            if (const QString comment = platform::sql::tokenText(text, s); comment.startsWith(QLatin1String("/*ZQ_")))
                marks->append(comment);
            continue;
        case SqlToken::Word:
            t.kind = Token::Word;
            t.text = platform::sql::tokenText(text, s).toUpper();
            break;
        case SqlToken::Variable:
            t.kind = Token::Variable;
            // Drops the leading sign: @Total gives Total, with its case kept. Lookups and messages
            // work with this bare name, and the messages put the @ back themselves.
            t.text = text.mid(s.start + 1, s.end - s.start - 1);
            break;
        case SqlToken::String:
        case SqlToken::QuotedName:
            // A quoted name stays a kind of its own, so a column quoted as "END" or "THEN" is not
            // taken for the keyword, and readName() does not accept one as a procedure's name.
            t.kind = s.kind == SqlToken::String ? Token::String : Token::QuotedName;
            t.text = platform::sql::unquoted(text, s);
            break;
        case SqlToken::Number:
            t.kind = Token::Number;
            t.text = platform::sql::tokenText(text, s);
            break;
        default:
            t.kind = Token::Symbol;
            t.text = platform::sql::tokenText(text, s);
            break;
        }
        tokens.push_back(t);
    }
    Token end;
    end.start = end.end = text.size();
    end.line = int(text.count(QLatin1Char('\n'))) + 1;
    tokens.push_back(end);
    return tokens;
}

// The value of a token that is a constant by itself. The two kinds of nothing differ: an optional
// holding a null QVariant is the literal NULL, while nullopt means the token is no literal.
std::optional<QVariant> literalOf(const Token &t)
{
    if (t.kind == Token::String)
        return QVariant(t.text);
    if (t.kind == Token::Word && t.text == QLatin1String("NULL"))
        return QVariant();
    if (t.kind == Token::Number) {
        bool ok = false;
        // Whole numbers become 64-bit integers. 1.50, or a whole number too large for 64 bits,
        // stays text as written, so no digit is lost to a double.
        const qlonglong whole = t.text.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
        return QVariant(t.text);
    }
    return std::nullopt;
}

// Statement heads refused with an explanation of why. The set chooses the message, not the
// outcome, as parseBlock() refuses a head it does not know as well. Only the first word of a
// statement is looked up, so the SET of an UPDATE is not affected.
const QSet<QString> &refusedHeads()
{
    static const QSet<QString> words{
        QStringLiteral("CREATE"),   QStringLiteral("ALTER"),    QStringLiteral("DROP"),     QStringLiteral("TRUNCATE"),
        QStringLiteral("PRAGMA"),   QStringLiteral("ATTACH"),   QStringLiteral("DETACH"),   QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
        QStringLiteral("END"),      QStringLiteral("VACUUM"),   QStringLiteral("REINDEX"),  QStringLiteral("ANALYZE"),
        QStringLiteral("GRANT"),    QStringLiteral("REVOKE"),   QStringLiteral("SET"),      QStringLiteral("COPY"),
        QStringLiteral("LOCK"),     QStringLiteral("PREPARE"),  QStringLiteral("DEALLOCATE"), QStringLiteral("START"),
        QStringLiteral("ABORT"),    QStringLiteral("REPLACE"),  QStringLiteral("LISTEN"),   QStringLiteral("NOTIFY"),
        QStringLiteral("DO"),       QStringLiteral("DISCARD"),  QStringLiteral("RESET"),    QStringLiteral("CLUSTER"),
        QStringLiteral("COMMENT"),  QStringLiteral("SECURITY"), QStringLiteral("REFRESH"),  QStringLiteral("IMPORT")};
    return words;
}

// Recursive-descent parser over the tokens of one text. An object serves one call from outside,
// either parse() or headerName(), since both start at the current position and nothing rewinds it.
// The scan runs in the constructor, so constructing one can already throw.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text), m_tokens(scan(text, &m_marks)) {}

    std::shared_ptr<const Procedure> parse()
    {
        auto procedure = std::make_shared<Procedure>();
        m_procedure = procedure.get();
        parseHeader();
        if (parseBlock(m_procedure->body, false) != BlockEnd::Text)
            throw ProcedureError(peek().line, tr("END IF lub ELSE bez IF."));
        m_procedure->statementCount = m_statements;
        // Taken over the whole text, comments and blanks included, so a changed mark changes the
        // fingerprint even when the statements stay the same.
        m_procedure->fingerprint = QString::fromLatin1(QCryptographicHash::hash(m_text.toUtf8(), QCryptographicHash::Sha256).toHex());
        m_procedure->marks = m_marks;
        return procedure;
    }

    // Reads as far as the procedure's name and leaves the position after it, where parseHeader()
    // goes on. It answers an empty name instead of throwing, which lets procedureNameOf() try it
    // on a text that is no procedure.
    QString headerName()
    {
        if (!isWord(peek(), "CREATE") && !isWord(peek(), "ALTER"))
            return {};
        next();
        if (!isWord(peek(), "PROCEDURE") && !isWord(peek(), "PROC"))
            return {};
        next();
        return readName();
    }

private:
    // What stopped parseBlock(). The words ELSE and END IF are left unread; parseIf() steps over
    // them.
    enum class BlockEnd { Text, Else, EndIf };

    const Token &peek(int ahead = 0) const
    {
        // Looking past the end gives the End token, so callers may test peek(1) or peek(2) without
        // checking how many tokens are left.
        const size_t k = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[k];
    }
    // Returns the current token and steps past it, except that End is never passed. The reference
    // stays valid while the parser lives, as the token list does not change after construction.
    const Token &next()
    {
        const Token &t = m_tokens[m_pos];
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }
    // scan() has upper-cased the words, so word must be given in capitals to match.
    static bool isWord(const Token &t, const char *word) { return t.kind == Token::Word && t.text == QLatin1String(word); }
    static bool isSymbol(const Token &t, const char *symbol)
    {
        return t.kind == Token::Symbol && t.text == QLatin1String(symbol);
    }
    QString shown(const Token &t) const
    {
        return t.kind == Token::End ? tr("koniec tekstu") : m_text.mid(t.start, t.end - t.start);
    }
    // The text of tokens [from, to) as written.
    QString written(size_t from, size_t to) const
    {
        return from < to ? m_text.mid(m_tokens[from].start, m_tokens[to - 1].end - m_tokens[from].start) : QString();
    }
    [[noreturn]] void expected(const QString &what) const
    {
        throw ProcedureError(peek().line, tr("oczekiwano %1, a jest „%2”.").arg(what, shown(peek())));
    }
    void expectWord(const char *word)
    {
        if (!isWord(peek(), word))
            expected(QString::fromLatin1(word));
        next();
    }
    // The semicolon may be missing only at the end of the text.
    void endStatement()
    {
        if (isSymbol(peek(), ";"))
            next();
        else if (peek().kind != Token::End)
            expected(QStringLiteral("„;”"));
    }

    // NAME or dbo.NAME, as written.
    QString readName()
    {
        // The schema prefix is dropped, so dbo.Book and Book name the same procedure. An empty
        // result means that no plain word stands here, and the caller words the error.
        if (isWord(peek(), "DBO") && isSymbol(peek(1), "."))
            m_pos += 2;
        if (peek().kind != Token::Word)
            return {};
        return shown(next());
    }

    void parseHeader()
    {
        const QString name = headerName();
        // At most 128 characters: one letter or underscore, then up to 127 letters, digits or
        // underscores, ASCII only.
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
        if (name.isEmpty() || !valid.match(name).hasMatch())
            throw ProcedureError(peek().line, tr("tekst procedury musi zaczynać się od „CREATE PROCEDURE nazwa (parametry) AS”."));
        m_procedure->name = name;
        // The parameter list may stand in brackets or without them: both "p (@a INT) AS" and "p @a
        // INT AS" are read, and an opening bracket then demands the closing one.
        const bool bracketed = isSymbol(peek(), "(");
        if (bracketed)
            next();
        while (peek().kind == Token::Variable) {
            declare(true);
            if (!isSymbol(peek(), ","))
                break;
            next();
        }
        if (bracketed) {
            if (!isSymbol(peek(), ")"))
                expected(QStringLiteral("„)”"));
            next();
        }
        expectWord("AS");
        // Parameters are declared before anything in the body, so they are the first
        // parameterCount entries of variables, in the order written.
        m_procedure->parameterCount = int(m_procedure->variables.size());
    }

    // Folds the type names into five kinds. VARCHAR, NVARCHAR, CHAR and NCHAR are treated alike,
    // as are INT, SMALLINT, TINYINT and BIT, so a BIT variable is not limited to 0 and 1 here.
    VariableType readType()
    {
        const Token &t = peek();
        if (t.kind != Token::Word)
            expected(tr("typu zmiennej"));
        next();
        auto number = [&]() {
            if (peek().kind != Token::Number)
                expected(tr("liczby"));
            return next().text.toInt();
        };
        VariableType type;
        const QString word = t.text;
        if (word == QLatin1String("VARCHAR") || word == QLatin1String("NVARCHAR") || word == QLatin1String("CHAR")
            || word == QLatin1String("NCHAR")) {
            type.kind = VariableType::Varchar;
            // Without a length in brackets the text holds one character.
            type.length = 1;
            if (isSymbol(peek(), "(")) {
                next();
                if (isWord(peek(), "MAX")) {
                    next();
                    // With MAX the kind becomes Text, and the length left at 1 no longer counts:
                    // neither the range check below nor coerce() looks at it for that kind.
                    type.kind = VariableType::Text;
                } else {
                    type.length = number();
                }
                if (!isSymbol(peek(), ")"))
                    expected(QStringLiteral("„)”"));
                next();
            }
            // number() gives 0 for something toInt() cannot read, such as 2.5 or a value beyond
            // int, and the lower bound then refuses it.
            if (type.kind == VariableType::Varchar && (type.length < 1 || type.length > 8000))
                throw ProcedureError(t.line, tr("długość tekstu musi wynosić od 1 do 8000."));
        } else if (word == QLatin1String("INTEGER") || word == QLatin1String("INT") || word == QLatin1String("SMALLINT")
                   || word == QLatin1String("TINYINT") || word == QLatin1String("BIT")) {
            type.kind = VariableType::Integer;
        } else if (word == QLatin1String("BIGINT")) {
            type.kind = VariableType::BigInt;
        } else if (word == QLatin1String("NUMERIC") || word == QLatin1String("DECIMAL")) {
            type.kind = VariableType::Numeric;
            type.precision = 18;
            if (isSymbol(peek(), "(")) {
                next();
                type.precision = number();
                if (isSymbol(peek(), ",")) {
                    next();
                    type.scale = number();
                }
                if (!isSymbol(peek(), ")"))
                    expected(QStringLiteral("„)”"));
                next();
            }
            // NUMERIC(10,2) passes; NUMERIC(2,4) does not, having more places than digits.
            // Eighteen digits still fit the 64-bit count of units that Decimal works with.
            // coerce() relies on the limit on scale when it indexes its table of powers.
            if (type.precision < 1 || type.precision > 18 || type.scale < 0 || type.scale > Decimal::kMaxPlaces
                || type.scale > type.precision)
                throw ProcedureError(t.line, tr("liczba może mieć do 18 cyfr, w tym do %1 po przecinku.").arg(Decimal::kMaxPlaces));
        } else if (word == QLatin1String("TEXT")) {
            type.kind = VariableType::Text;
        } else {
            throw ProcedureError(t.line, tr("nieznany typ zmiennej %1.").arg(shown(t)));
        }
        return type;
    }

    // Reads "@name [AS] type" for a parameter or a DECLARE. All variables share one scope,
    // whatever block they stand in: one declared inside an IF is known after it, and its name
    // cannot be declared again in the ELSE. Names differing only in case count as the same.
    void declare(bool parameter)
    {
        const Token &t = next();
        if (m_procedure->variableIndex(t.text) >= 0)
            throw ProcedureError(t.line, tr("zmienna @%1 jest już zadeklarowana.").arg(t.text));
        if (isWord(peek(), "AS"))
            next();
        Variable v;
        v.name = t.text;
        v.type = readType();
        v.parameter = parameter;
        m_procedure->variables.push_back(v);
    }

    // Statements refer to variables by this index. It stays right because variables are only ever
    // appended.
    int variable(const Token &t) const
    {
        const int index = m_procedure->variableIndex(t.text);
        if (index < 0)
            throw ProcedureError(t.line, tr("Nieznana zmienna @%1").arg(t.text));
        return index;
    }

    // The text of tokens [from, to) with their comments and blanks, each
    // variable as a typed placeholder and "dbo." left out.
    BoundSql bind(size_t from, size_t to, BoundSql into = {}) const
    {
        if (from >= to)
            return into;
        // copied is where the text not yet taken begins; each replacement first takes what lies
        // before it. With @x an INTEGER at index 0, "UPDATE dbo.T SET a = @x" becomes "UPDATE T
        // SET a = CAST(? AS INTEGER)" with binds holding 0.
        qsizetype copied = m_tokens[from].start;
        for (size_t k = from; k < to; ++k) {
            const Token &t = m_tokens[k];
            if (t.kind == Token::Variable) {
                const int index = variable(t);
                into.sql += m_text.mid(copied, t.start - copied);
                // The offset of the question mark itself, five characters after "CAST(" begins:
                // behind "SELECT ", seven characters long, it is 12. Offsets count from the start
                // of into.sql, so text may be appended to the result later but not put in front of
                // it.
                into.marks << into.sql.size() + 5;
                into.sql += QStringLiteral("CAST(? AS %1)").arg(m_procedure->variables[size_t(index)].type.castType());
                // One entry for each placeholder, in order; a variable used twice is listed twice.
                into.binds << index;
                copied = t.end;
            } else if (t.kind == Token::Word && t.text == QLatin1String("DBO") && k + 1 < to
                       && isSymbol(m_tokens[k + 1], ".") && m_tokens[k + 1].start == t.end) {
                // Left out only where the dot touches the word. Skipping the dot's token as well
                // keeps the loop in step with copied.
                into.sql += m_text.mid(copied, t.start - copied);
                copied = m_tokens[k + 1].end;
                ++k;
            }
        }
        into.sql += m_text.mid(copied, m_tokens[to - 1].end - copied);
        return into;
    }

    // Numbers the statements in reading order across all nesting levels, so an index is unique
    // within the procedure and below statementCount. An IF is numbered before its branches: with
    // one statement in each, the IF is 0, the THEN statement 1 and the ELSE statement 2.
    Statement newStatement(Statement::Kind kind, int line)
    {
        Statement s;
        s.kind = kind;
        s.line = line;
        s.index = m_statements++;
        return s;
    }

    // Reads statements into out until the text ends or, inside an IF, until its ELSE or END IF.
    // Outside an IF those words are errors, and inside one the end of the text is.
    BlockEnd parseBlock(std::vector<Statement> &out, bool insideIf)
    {
        for (;;) {
            const Token &t = peek();
            if (t.kind == Token::End) {
                if (insideIf)
                    throw ProcedureError(t.line, tr("brak END IF."));
                return BlockEnd::Text;
            }
            if (isSymbol(t, ";")) {
                next();
                continue;
            }
            if (t.kind != Token::Word)
                throw ProcedureError(t.line, tr("oczekiwano instrukcji, a jest „%1”.").arg(shown(t)));
            const QString &head = t.text;
            // Needs both words: a lone END goes on to the refused heads below.
            if (head == QLatin1String("END") && isWord(peek(1), "IF")) {
                if (!insideIf)
                    throw ProcedureError(t.line, tr("END IF bez IF."));
                return BlockEnd::EndIf;
            }
            if (head == QLatin1String("ELSE")) {
                if (!insideIf)
                    throw ProcedureError(t.line, tr("ELSE bez IF."));
                return BlockEnd::Else;
            }
            // A declaration adds to the procedure's variables but makes no statement, so it takes
            // no index and nothing is left of it in the block.
            if (head == QLatin1String("DECLARE")) {
                next();
                for (;;) {
                    if (peek().kind != Token::Variable)
                        expected(tr("zmiennej"));
                    declare(false);
                    if (!isSymbol(peek(), ","))
                        break;
                    next();
                }
                endStatement();
            } else if (head == QLatin1String("IF")) {
                out.push_back(parseIf());
            } else if (head == QLatin1String("CALL") || head == QLatin1String("EXEC") || head == QLatin1String("EXECUTE")) {
                out.push_back(parseCall());
            } else if (head == QLatin1String("DISCARD") && isWord(peek(1), "CHANGES")) {
                // Has to be tested before refusedHeads(), which holds DISCARD: DISCARD CHANGES is
                // the program's own statement, while DISCARD before another word is refused.
                out.push_back(newStatement(Statement::Kind::Discard, t.line));
                m_pos += 2;
                endStatement();
            } else if (head == QLatin1String("SELECT") || head == QLatin1String("WITH") || head == QLatin1String("INSERT")
                       || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE")) {
                out.push_back(parseSql());
            } else if (refusedHeads().contains(head)) {
                // Looks ahead without moving m_pos, only to give the error the whole refused
                // statement up to its semicolon.
                size_t end = m_pos;
                while (m_tokens[end].kind != Token::End && !isSymbol(m_tokens[end], ";"))
                    ++end;
                throw ProcedureError(t.line,
                                     tr("instrukcja %1 jest w procedurze niedozwolona (procedura nie zmienia struktury "
                                        "bazy ani nie steruje transakcją).")
                                         .arg(head),
                                     written(m_pos, end));
            } else {
                throw ProcedureError(t.line, tr("nieznana instrukcja %1.").arg(shown(t)));
            }
        }
    }

    Statement parseSql()
    {
        const size_t from = m_pos;
        const Token &head = peek();
        Statement s = newStatement(Statement::Kind::Sql, head.line);
        s.isQuery = head.text == QLatin1String("SELECT") || head.text == QLatin1String("WITH");
        // To the engines this would be a comparison giving true or false, and the variable would
        // keep its old value without any error, so it is refused with the form to write instead.
        if (head.text == QLatin1String("SELECT") && peek(1).kind == Token::Variable && isSymbol(peek(2), "="))
            throw ProcedureError(head.line, tr("przypisanie „SELECT @%1 = …” nie jest obsługiwane; napisz „SELECT wyrażenie AS %1”.")
                                                .arg(peek(1).text));
        // Only a semicolon token ends the statement; one inside a string or comment does not. A
        // forgotten semicolon makes the SQL run on: in "SELECT 1 END IF;" the END IF is taken into
        // the query, and the IF it should close stays open.
        while (peek().kind != Token::End && !isSymbol(peek(), ";")) {
            if (isWord(peek(), "RETURNING"))
                s.returnsRows = true;
            next();
        }
        s.returnsRows = s.returnsRows || s.isQuery;
        s.sql = bind(from, m_pos);
        // source keeps the variables' names and the dbo. prefix as the writer typed them, unlike
        // sql with its placeholders.
        s.source = written(from, m_pos);
        endStatement();
        return s;
    }

    Statement parseIf()
    {
        const Token &ifToken = next();
        Statement s = newStatement(Statement::Kind::If, ifToken.line);
        const size_t from = m_pos;
        // A THEN belongs to the IF only outside brackets and outside any CASE. In "IF CASE WHEN @a
        // = 1 THEN 2 ELSE 3 END = 2 THEN" the CASE raises cases to 1, so the first THEN is passed
        // over; END lowers it to 0 and the second THEN ends the condition.
        int depth = 0;
        int cases = 0;
        while (true) {
            const Token &t = peek();
            if (t.kind == Token::End || isSymbol(t, ";"))
                throw ProcedureError(ifToken.line, tr("brak THEN po warunku IF."));
            if (isSymbol(t, "("))
                ++depth;
            else if (isSymbol(t, ")"))
                --depth;
            else if (isWord(t, "CASE"))
                ++cases;
            else if (isWord(t, "END") && cases > 0)
                --cases;
            else if (isWord(t, "THEN") && depth == 0 && cases == 0)
                break;
            next();
        }
        const size_t to = m_pos;
        if (to == from)
            throw ProcedureError(ifToken.line, tr("pusty warunek IF."));
        s.source = written(from, to);
        next(); // THEN
        // When a quick test is found, s.sql stays empty, so code that handles an IF has to look at
        // quick before it uses the SQL.
        s.quick = quickTest(from, to);
        if (!s.quick) {
            // The opening goes through bind() as its starting text, so that the placeholders'
            // offsets count it. The finished query gives 1 or 0 and never NULL: a condition that
            // comes out unknown falls to the ELSE and gives 0.
            BoundSql prefix;
            prefix.sql = QStringLiteral("SELECT CASE WHEN (");
            s.sql = bind(from, to, prefix);
            s.sql.sql += QStringLiteral(") THEN 1 ELSE 0 END");
        }
        BlockEnd end = parseBlock(s.thenBranch, true);
        // ELSE IF is no form of its own: the second IF is a statement nested in the ELSE branch
        // and needs an END IF of its own.
        if (end == BlockEnd::Else) {
            next();
            end = parseBlock(s.elseBranch, true);
            if (end == BlockEnd::Else)
                throw ProcedureError(peek().line, tr("drugie ELSE w jednym IF."));
        }
        // parseBlock() reports EndIf only with both words ahead, so stepping over two tokens is
        // right here.
        m_pos += 2; // END IF
        endStatement();
        return s;
    }

    // Recognises conditions that compare one variable with NULL or a constant, which need no
    // query: "@a IS NULL", "@a IS NOT NULL", "@a = 5", "@a <> 'x'". Anything else, such as "@a >
    // 5" or "5 = @a", gives nullopt and becomes SQL.
    std::optional<Statement::QuickTest> quickTest(size_t from, size_t to) const
    {
        const size_t count = to - from;
        const Token &v = m_tokens[from];
        // The lower limit of three tokens also makes the reads at from + 1 and from + 2 below stay
        // inside the condition.
        if (v.kind != Token::Variable || count < 3 || count > 4)
            return std::nullopt;
        Statement::QuickTest test;
        const Token &op = m_tokens[from + 1];
        if (count == 3 && isWord(op, "IS") && isWord(m_tokens[from + 2], "NULL")) {
            test.op = Statement::QuickTest::IsNull;
        } else if (count == 4 && isWord(op, "IS") && isWord(m_tokens[from + 2], "NOT") && isWord(m_tokens[from + 3], "NULL")) {
            test.op = Statement::QuickTest::IsNotNull;
        } else if (count == 3 && (isSymbol(op, "=") || isSymbol(op, "<>") || isSymbol(op, "!="))) {
            const auto literal = literalOf(m_tokens[from + 2]);
            // A comparison with NULL by = or <> is unknown in SQL, not a test for null, so it is
            // left to the engine.
            if (!literal || literal->isNull())
                return std::nullopt;
            test.op = isSymbol(op, "=") ? Statement::QuickTest::Equal : Statement::QuickTest::NotEqual;
            test.literal = *literal;
            // The literal alone does not tell: 1.5 and '1.5' are both held as text, and only this
            // flag says which was written as a number.
            test.numeric = m_tokens[from + 2].kind == Token::Number;
        } else {
            return std::nullopt;
        }
        test.variable = variable(v);
        return test;
    }

    // Reads "CALL p(...)" or "EXEC p ..." without brackets. Each argument becomes one of three
    // things: a variable's index, a literal, or an expression for the database. All expressions go
    // into one query, a column each: "CALL p(@a, 5, @a + 1, @b * 2)" passes @a and 5 directly and
    // asks "SELECT (… + 1), (… * 2)", where the last two arguments are columns 0 and 1.
    Statement parseCall()
    {
        const size_t from = m_pos;
        const Token &head = next();
        Statement s = newStatement(Statement::Kind::Call, head.line);
        s.callee = readName();
        if (s.callee.isEmpty())
            expected(tr("nazwy procedury"));
        const bool bracketed = isSymbol(peek(), "(");
        if (bracketed)
            next();
        auto closing = [&](const Token &t) {
            return bracketed ? isSymbol(t, ")") : (isSymbol(t, ";") || t.kind == Token::End);
        };
        int expressions = 0;
        BoundSql query;
        while (!closing(peek())) {
            const size_t from = m_pos;
            int depth = 0;
            while (true) {
                const Token &t = peek();
                if (t.kind == Token::End || isSymbol(t, ";")) {
                    if (bracketed)
                        expected(QStringLiteral("„)”"));
                    break;
                }
                // Only a comma outside inner brackets separates arguments, so "f(1, 2)" stays one.
                // The closing test comes before the depth count, so the call's own bracket is not
                // counted as an inner one.
                if (depth == 0 && (isSymbol(t, ",") || closing(t)))
                    break;
                if (isSymbol(t, "("))
                    ++depth;
                else if (isSymbol(t, ")"))
                    --depth;
                next();
            }
            const size_t to = m_pos;
            if (to == from)
                expected(tr("argumentu"));
            Statement::Argument argument;
            const Token &first = m_tokens[from];
            std::optional<QVariant> literal;
            if (to - from == 1)
                literal = literalOf(first);
            // A lone variable or literal needs no query; when all arguments are such, s.sql stays
            // empty.
            if (to - from == 1 && first.kind == Token::Variable) {
                argument.variable = variable(first);
            } else if (literal) {
                argument.literal = *literal;
            } else {
                query.sql += expressions == 0 ? QStringLiteral("SELECT (") : QStringLiteral(", (");
                query = bind(from, to, query);
                query.sql += QLatin1Char(')');
                argument.expression = expressions++;
            }
            s.arguments.push_back(argument);
            if (isSymbol(peek(), ","))
                next();
        }
        if (bracketed)
            next();
        s.sql = query;
        s.source = written(from, m_pos);
        endStatement();
        return s;
    }

    // A reference, not a copy: the text has to outlive the parser.
    const QString &m_text;
    // Declared before m_tokens because members are initialised in this order and scan() already
    // appends to it while building the tokens.
    QStringList m_marks;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    // Set by parse() only; headerName() works without it, but whatever declares or looks up a
    // variable needs it.
    Procedure *m_procedure = nullptr;
    int m_statements = 0;
};

} // namespace

// The base class gets the line and message joined, for callers that know only SqlError; the parts
// are kept apart as well, along with the statement when there is one.
ProcedureError::ProcedureError(int line, const QString &message, const QString &statement)
    : SqlError(QStringLiteral("Linia %1: %2").arg(line).arg(message)), m_line(line), m_message(message), m_statement(statement)
{
}

// Runs of blanks and line breaks become single spaces before the length is measured. A text of 160
// characters is returned whole; a longer one keeps 159 and the ellipsis, 160 in all.
QString shortened(const QString &statement)
{
    constexpr int kShown = 160;
    const QString text = statement.simplified();
    return text.size() > kShown ? text.left(kShown - 1) + QStringLiteral("…") : text;
}

// The type written into the CAST round each placeholder, which tells the engine what the parameter
// is instead of leaving it to guess from the context.
QString VariableType::castType() const
{
    switch (kind) {
    case Varchar:
        return QStringLiteral("VARCHAR(%1)").arg(length);
    case Integer:
        return QStringLiteral("INTEGER");
    case BigInt:
        return QStringLiteral("BIGINT");
    case Numeric:
        return QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(scale);
    case Text:
        break;
    }
    return QStringLiteral("TEXT");
}

// Fits a value to the variable's type. Null stays null for every type; text kinds give a string,
// integer kinds a 64-bit integer, and NUMERIC a decimal string, which carries its places exactly.
// A value that cannot be read as a number for a numeric type throws SqlError.
QVariant VariableType::coerce(const QVariant &value, const QString &variable) const
{
    if (value.isNull())
        return {};
    const int typeId = value.typeId();
    if (kind == Varchar || kind == Text) {
        // A boolean is stored as 1 or 0, where QVariant itself would give "true" or "false".
        QString text = typeId == QMetaType::Bool ? QString::number(int(value.toBool())) : value.toString();
        // Too long a text is cut without an error: "abcdef" in a VARCHAR(4) becomes "abcd".
        if (kind == Varchar && text.size() > length)
            text.truncate(length);
        return text;
    }
    std::optional<Decimal> number;
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        if (kind != Numeric)
            return QVariant(value.toLongLong());
        number = Decimal(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Infinity and NaN leave number empty and so end in the error below.
        if (!std::isfinite(d))
            break;
        // An amount read back from a NUMERIC column is whole at the variable's
        // places: take it without the 15-digit reading, which costs far more.
        static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
        // The table covers 0 to 8 places, so it needs more entries if Decimal::kMaxPlaces is ever
        // raised above 8. Integer kinds use the first entry.
        const double scaled = d * kScale[kind == Numeric ? scale : 0];
        const double whole = std::round(scaled);
        // 12.34 for NUMERIC(10,2) scales to 1234 and is taken as 1234 units of 2 places; 12.345
        // scales to 1234.5 and goes through fromDouble(). Below 1e15 a double holds whole numbers
        // exactly. For an integer the tolerance also matters: 6.9999999 counts as 7 and is not cut
        // to 6.
        if (std::abs(scaled - whole) < 1e-6 && std::abs(whole) < 1e15)
            number = Decimal::fromUnits(qint64(whole), kind == Numeric ? scale : 0);
        else
            number = Decimal::fromDouble(d);
        break;
    }
    default:
        // Strings and the remaining types are read through their text, without the blanks at its
        // ends.
        number = Decimal::parse(value.toString().trimmed());
    }
    if (!number)
        throw SqlError(tr("Wartość „%1” nie jest liczbą (zmienna @%2).").arg(value.toString(), variable));
    if (kind == Numeric)
        return number->rounded(scale).toString();
    // Towards zero, as a conversion of a number to an integer does.
    qint64 whole = number->units();
    // Each division drops one decimal place: -7.9 is -79 units of one place and becomes -7.
    for (int p = number->places(); p > 0; --p)
        whole /= 10;
    return QVariant(qlonglong(whole));
}

// Compares names without regard to case and returns -1 for none. The parser uses it both to refuse
// a second declaration and to resolve each use.
int Procedure::variableIndex(const QString &name) const
{
    for (size_t i = 0; i < variables.size(); ++i)
        if (variables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

std::shared_ptr<const Procedure> parseProcedure(const QString &text)
{
    return Parser(text).parse();
}

QString procedureNameOf(const QString &text)
{
    // The parser is built inside the try because it scans the whole text: an unclosed quote far
    // below the header also gives an empty name. The rest of the header and the body are not
    // parsed, so mistakes there do not matter.
    try {
        Parser parser(text);
        return parser.headerName();
    } catch (const ProcedureError &) {
        return {};
    }
}

QString driverMessage(const QString &text)
{
    // Only the first line is kept, and it is trimmed so that the two patterns meet its very start
    // and end: "ERROR:  division by zero (22012)" becomes "division by zero".
    QString line = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    static const QRegularExpression severity(QStringLiteral("^(ERROR|BŁĄD|FATAL):\\s*"));
    static const QRegularExpression state(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    line.remove(severity);
    line.remove(state);
    return line;
}

} // namespace server::posting
