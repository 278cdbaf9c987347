// What a buffered document of a separate-database source carries besides its
// summary row: its header values, lines, cost lines and VAT rates, laid out
// as the source's import views read them.
#include "Migrations.h"

#include "server/posting/BufferModel.h"

namespace server::schema {

namespace {

using posting::BufferView;

void createBufferDetail(MigrationContext &m)
{
    const QString kind = QStringLiteral("NW"); // the unposted kinds share one document model
    const ForeignKey toDocument{{"ID_DOKUMENTU"}, "IMP_NAG_DOK", {"ID_DOKUMENTU"}};
    for (BufferView view : posting::kBufferViews) {
        Table table;
        table.name = posting::bufferDetailTable(view);
        for (const QString &key : posting::bufferKeyColumns(view))
            table.columns << integer(key).notNull();
        table.primaryKey = posting::bufferKeyColumns(view);
        for (const posting::BufferColumn &column : posting::bufferColumns(view, kind))
            if (column.summaryColumn.isEmpty())
                table.columns << column.schemaColumn();
        table.foreignKeys << toDocument;
        m.create(table);
    }
}

const MigrationRegistrar bufferDetail({304, QStringLiteral("Bufor importu: dane nagłówków, pozycje, pozycje kosztowe i stawki VAT "
                                                           "dokumentów"),
                                       createBufferDetail});

} // namespace

} // namespace server::schema
