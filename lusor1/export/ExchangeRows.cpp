/*
 * Moves rows of a select into a table of the exchange file, matching columns to fields by position
 * alone, so the select list must follow the layout's order.
 */
#include "ExchangeRows.h"

#include "platform/sql/Database.h"

namespace lusor1 {

using namespace platform::files;

void fillRecord(ExchangeRecord &record, const platform::sql::Cursor &row)
{
    const ExchangeLayout &layout = record.layout();
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const ExchangeField &field = layout.field(i);
        const QVariant value = row.value(i);
        // The field's type, not the column's, decides the conversion. Whatever is neither text nor
        // decimal is stored as a 64-bit integer.
        if (field.isText())
            record.set(i, value.isNull() ? QString() : value.toString().left(field.capacity()));
        else if (field.type == ExchangeType::Decimal)
            record.set(i, value.isNull() ? platform::text::Decimal() : platform::text::Decimal::fromVariant(value));
        else
            record.set(i, value.isNull() ? qint64(0) : value.toLongLong());
    }
}

void writeTable(ExchangeFileWriter &writer, platform::sql::Database &db, const ExchangeLayout &layout, const QString &sql,
                const QVariantList &values, const std::function<void()> &afterRow)
{
    writer.createTable(layout);
    const auto rows = db.open(sql, values);
    // One record is reused for all rows; this works because fillRecord sets every field, NULLs
    // included, so no value carries over from the row before.
    ExchangeRecord record(layout);
    while (rows->next()) {
        fillRecord(record, *rows);
        writer.append(record);
        if (afterRow)
            afterRow();
    }
}

} // namespace lusor1
