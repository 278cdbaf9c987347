#include "AnnexPrintFrame.h"

namespace kesta4 {

DeclarationPrint annexFrame(const AnnexPrint &print)
{
    DeclarationPrint frame;
    frame.jobName = print.layout.jobName.isEmpty() ? print.jobName : print.layout.jobName;
    frame.documentName = print.documentName;
    frame.layout = print.layout;
    // The preview names the annex and the return it goes with, as the PDF of it is named.
    if (!print.documentName.isEmpty())
        frame.layout.title = print.documentName;
    frame.pageBands = print.pageBands;
    frame.pdfStep = true;
    frame.values = print.values;
    frame.askPartialPreview = true;
    frame.steps = print.steps;
    return frame;
}

int printAnnex(const AnnexPrint &print)
{
    return printDeclaration(annexFrame(print));
}

} // namespace kesta4
