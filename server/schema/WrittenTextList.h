#pragma once

#include <QString>

// The list of the texts and choices of the posting schemas (TextWriters.h)
// whose writer the program's schema does not trust: another role, or none
// known. On a server it is the view V_ZQ_AUTORZY_TEKSTOW, read straight from
// the tables, so that what it shows is what the texts are now; on SQLite,
// which has no roles, it is empty. Each row stands where its window shows it:
//   ID           the row of the list (the text's place in the list of texts
//                and its row's key)
//   TABELA, KOLUMNA, KLUCZ   the text, as StoredText and its keyText() name it
//   WYBOR        1 for a choice
//   ID_FIRMY, ID_ZRODLA, ZRODLO, ID_SCHEMATU, SCHEMAT   the firm, the data
//                source and the posting schema it belongs to (no schema for
//                meta definitions, variables and procedures of no schema)
//   MIEJSCE      where it stands ("typ dokumentu „FV Faktura sprzedaży”,
//                definicja dekretu POZ (Dt —, Ct 700)")
//   POLE         the field's caption ("Opis pozycji")
//   TEKST        the text, or what the choice picks
//   AUTOR        the writer; "" where none is known
//   STAN         what the text and its switches are now (StoredText::stateText())
namespace server::schema {

inline const QString kWrittenTextList = QStringLiteral("V_ZQ_AUTORZY_TEKSTOW");

class MigrationContext;

// Makes the view anew over every listed text (a step that adds a text calls it again).
void listWrittenTexts(MigrationContext &m);

} // namespace server::schema
