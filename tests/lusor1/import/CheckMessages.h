#pragma once

#include "platform/sql/Database.h"

#include <QStringList>

// The findings of the document checks shown to user 1, "kind: text" in order.
inline QStringList checkMessages(platform::sql::Database &db)
{
    QStringList texts;
    for (const auto &row : db.select(QStringLiteral("SELECT TEKST6, TEKST2 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 1 AND KONTEKST = 'LUSOR' "
                                                    "ORDER BY ID_KOMUNIKATU"))
                               .rows)
        texts << row[0].toString() + QStringLiteral(": ") + row[1].toString();
    return texts;
}
