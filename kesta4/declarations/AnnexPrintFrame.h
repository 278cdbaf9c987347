#pragma once

#include "kesta4/vat7_print/DeclarationPrintFrame.h"

namespace kesta4 {

// The annex prints (VAT-ZT, VAT-ZZ, ORD-ZU, VAT-ZD): the declaration frame in
// thousandths of an inch with the PDF step always, the question whether to
// preview what was made when the user cancels, and a step list of their own
// (empty for the one-page annexes).
struct AnnexPrint {
    QString jobName;
    QString documentName; // as the declaration frame's, and the preview's title
    platform::report::ReportLayout layout;
    QStringList pageBands{QStringLiteral("STRONA1")};
    int steps = 0;
    std::function<QVariant(const QString &name)> values;
};

// The annex print as the declaration frame runs it.
DeclarationPrint annexFrame(const AnnexPrint &print);
int printAnnex(const AnnexPrint &print);

} // namespace kesta4
