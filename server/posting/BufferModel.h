#pragma once

#include "server/schema/Schema.h"

#include <QList>
#include <QString>

#include <optional>

// What a buffered document offers to a posting schema: the columns of the four
// views that the server makes per data source (header, line, cost line, VAT
// rate), each of them also a posting variable of the source. The import
// views, the buffer's detail tables and the source's predefined variables are
// all built from these lists, so they cannot drift apart.
namespace server::posting {

enum class BufferView { Header, Line, CostLine, Vat };
// The four views of a source, in that order.
inline constexpr BufferView kBufferViews[] = {BufferView::Header, BufferView::Line, BufferView::CostLine, BufferView::Vat};

enum class ValueType {
    Text,    // VARCHAR(size)
    Integer, // codes, flags, ids of this product
    BigId,   // ids of the trade product's 64-bit keys
    Day,     // a day number (an integer to SQL)
    Amount,  // NUMERIC(15,2)
    Amount4, // NUMERIC(15,4): quantities
    Rate8,   // NUMERIC(15,8): exchange rates
};

struct BufferColumn {
    QString name;     // column of the view (and of the detail table), upper case
    ValueType type = ValueType::Text;
    int size = 0;     // characters of a text
    QString variable; // "@d_numer": the posting variable that reads the column
    // The column of IMP_NAG_DOK that already holds a header value; empty when
    // the value lives in the detail table.
    QString summaryColumn;

    // The data type as the variable definitions store it: "tekst",
    // "liczba całkowita" or "liczba".
    QString typeWord() const;
    int precision() const; // of a "liczba"; 0 otherwise
    int scale() const;
    QString sqlType() const; // VARCHAR(n), INTEGER, NUMERIC(p,s)
    schema::Column schemaColumn() const;
};

// Kinds whose documents wait in the buffer for a posting schema (NW, TW, XML);
// the other kinds deliver finished postings and have no views.
bool kindHasBufferViews(const QString &kindCode);
// Those kinds, as their codes read trimmed and in capitals.
const QStringList &bufferViewKinds();

// Key columns of a view (ID_DOKUMENTU; lines add ID_POZYCJI); not variables.
QStringList bufferKeyColumns(BufferView view);
// The value columns of a view for a source kind, in view order; empty for a
// kind without views. Every column is one variable and no variable name occurs
// twice among the four views of a kind.
const QList<BufferColumn> &bufferColumns(BufferView view, const QString &kindCode);

// "NAG" for the header view, "POZ" for the others: where the variable is read.
QString bufferLocation(BufferView view);
// V_QJ_IMP_NAG_<source>, V_QJ_IMP_POZ_<source>, V_QJ_IMP_PKO_<source>, V_QJ_IMP_VAT_<source>.
QString bufferViewName(BufferView view, int source);
// The detail table behind a view of a separate-database source.
QString bufferDetailTable(BufferView view);

struct BufferVariable {
    BufferView view;
    BufferColumn column;
};
// The view column a variable reads ("@D_NUMER" and "@d_numer" alike); nullopt
// when it is no buffer variable of the kind.
std::optional<BufferVariable> findBufferVariable(const QString &kindCode, const QString &variable);

// The system variables the formula editor offers, in its order. Where one is
// read from the header view, headerColumn names the column; the others are
// arguments of the generated procedure or values it sets itself.
struct SystemVariable {
    QString caption;     // "Numer dokumentu"
    QString variable;    // "@d_numer"
    QString description; // may be empty
    enum Source { Argument, Slot, Header } source = Header;
    QString headerColumn; // for Header
};
const QList<SystemVariable> &systemVariables();

} // namespace server::posting
