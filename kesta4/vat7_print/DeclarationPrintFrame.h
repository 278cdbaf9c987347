#pragma once

#include "platform/report/ReportLayout.h"

#include <QHash>
#include <QPointF>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace platform::report {
class Report;
struct Page;
}

// The frame every declaration print stands on: the print settings of the data
// library (copies, position offsets, screen or printer, PDF), the progress
// window, then the preview, the PDF maker or the printer. A print gives only
// its layout and its values.
namespace kesta4 {

// The offsets DEKLARACJE_XPOS and DEKLARACJE_YPOS are millimetres; a report in
// thousandths of an inch takes them times this factor (not 39.37: the forms
// were placed with it).
inline constexpr const char *kOffsetFactor = "39.35";

// Where the detail area starts for the offsets: it replaces the designed origin.
QPointF declarationOrigin(platform::report::Unit unit, int xpos, int ypos);
// Where a print's detail area starts: set offsets place it as above; a plain
// form with none set stays at its designed origin, inside the printable area of
// the sheet, while an overprint follows the offsets alone.
QPointF printOrigin(const platform::report::ReportLayout &layout, bool overprint, int xpos, int ypos);

struct DeclarationPrint {
    QString jobName;                       // the name the print spooler shows
    QString documentName;                  // the name a PDF of it is proposed under; empty = its title
    platform::report::ReportLayout layout;
    bool overprint = false;                // values alone on the pre-printed form
    QStringList pageBands;                 // printed in order, one page each
    bool pdfStep = true;                   // GGG_EMAILPDFSAVEAS 1 or 2 sends the pages to the PDF maker
    QHash<QString, QString> vat7kTexts;    // control → text of the VAT-7K form, put in for that kind
    QString vat7kTitle;                    // the preview's title for that kind; the layout's title otherwise
    std::function<QVariant(const QString &name)> values; // the box fields by name
    // Prints that decide their own band order (rows of a part, page breaks inside
    // a form) print it here, in place of pageBands.
    std::function<void(platform::report::Report &report)> body;
    QHash<QString, QString> openTexts;     // control → text put in at the open step, whatever the kind
    // The annex frame's particulars.
    bool askPartialPreview = false;        // a cancel with pages made offers them for preview
    bool keepWorkingFolder = false;        // the folder current at the start is current at the end (not GLO_CUTEMP)
    int steps = 2;                         // entries the progress window walks
};

// The pages of the print as the frame lays them for the kind, offsets included,
// without a window or an output.
QList<platform::report::Page> declarationPages(const DeclarationPrint &print, const QString &kind = {});

// Runs the print with the kind ("VAT-7" or "VAT-7K"; trailing blanks do not
// count, case does). Sets GLOBALRESPONSE and returns it: 1 printed (directly, or
// from the preview), 2 otherwise.
int printDeclaration(const DeclarationPrint &print, const QString &kind = {});

} // namespace kesta4
