#pragma once

#include <QString>

#include <functional>

// Stand-in of the documents library: its ledger documents browser, as far as
// the exports use it.
namespace fanvor {

// Browser id under which the documents browser keeps its marks in ZAZNACZENIE.
inline constexpr int kDocumentsBrowser = 1;

// The ledger documents browser of the signed-in firm and fiscal year. In mode
// "1" the user marks documents (the marks of the signed-in user under browser 1);
// more than 0 when the user confirmed, 0 when the browser was left without it
// (the marks then stay as they were).
int DOKUMENTY_PRZEG(const QString &mode);

// What the browser answers instead of opening its window; the marks are
// whatever stands in ZAZNACZENIE at that moment.
using DocumentsAnswer = std::function<int(const QString &mode)>;
void setDocumentsAnswer(DocumentsAnswer answer);

} // namespace fanvor
