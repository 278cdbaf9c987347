#pragma once

#include "platform/files/ExchangeFile.h"

#include <QString>
#include <QVariantList>

#include <functional>

namespace platform::sql {
class Cursor;
class Database;
} // namespace platform::sql

namespace lusor1 {

// A record from a row whose columns follow the layout's fields; texts longer
// than their field are cut to it, NULLs become 0 and empty texts.
void fillRecord(platform::files::ExchangeRecord &record, const platform::sql::Cursor &row);

// Makes the layout's table anew in the file and adds a record per row of the
// select; afterRow runs after each record. Throws SqlError or ExchangeFileError.
void writeTable(platform::files::ExchangeFileWriter &writer, platform::sql::Database &db, const platform::files::ExchangeLayout &layout,
                const QString &sql, const QVariantList &values = {}, const std::function<void()> &afterRow = {});

} // namespace lusor1
