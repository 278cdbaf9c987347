#pragma once

#include <QString>

// Texts of browse filters: WHERE fragments joined, and filter and order texts
// written with field labels turned into SQL.
namespace lusor1 {

// The non-empty fragments (blanks cut) joined with " AND "; at most 999 characters.
QString ZLACZWARUNEKWHERE(const QString &first, const QString &second, const QString &third = {});
// Replaces find1 by repl1 and find2 by repl2, then rewrites a containment test
// into LIKE and "-" signs of repl1 and repl2 into " desc"; at most 19,999 characters.
QString PRZYGOTUJFILTR(const QString &text, const QString &find1, const QString &find2, const QString &repl1,
                       const QString &repl2);
// INSTRING('value',FIELD,1,1) <> 0  →  FIELD like '%value%' (the first such test only);
// the value keeps its doubled apostrophes and nothing of the text is cut.
QString REPLACEINSTRINGNALIKE(const QString &text);
// "-NAME1,X"  →  "NAME1 desc,X", and the same for name2.
QString REPLACEMINUSNADESC(const QString &text, const QString &name1, const QString &name2);

} // namespace lusor1
