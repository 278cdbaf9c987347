#pragma once

#include "VatUeDeclaration.h"

#include "kesta4/declarations/AnnexPrintTables.h"
#include "kesta4/vat7_print/DeclarationPrintFrame.h"

#include <optional>

namespace platform::report {
class Report;
}

// The VAT-UE and VAT-UEK prints stand on the declaration frame: the same
// settings, offsets, progress window and output, with one entry for the
// progress window, the question about a partial preview, and a body that
// prints the bands in the order of the form (rows of each part, page breaks
// inside a form). A plain print and its overprint are one table of bands: the
// overprint keeps the values and the few rules the pre-printed form lacks.
namespace kesta4::vatue {

using declarations::Fill;
using declarations::PrintBox;
using declarations::PrintField;
using declarations::PrintText;

struct FormBand {
    QString name;
    double height = 0;
    QList<PrintBox> boxes;   // plain print only
    QList<PrintText> texts;  // plain print only
    QList<PrintField> fields; // both
    QList<platform::report::Control> plainControls;     // named controls of the plain print (marks, variable texts)
    QList<platform::report::Control> overprintControls; // what the overprint draws besides the fields
    bool pageBreakAfter = false;
    bool plainOnly = false; // the overprint lays it empty and with no height: the pre-printed form has none
};

// The layout of a plain print or of its overprint from the same bands.
platform::report::ReportLayout formLayout(const QString &jobName, const QList<FormBand> &bands, bool overprint);

// The box fields of a declaration copy: "V1" … "V26", "VV6".
std::function<QVariant(const QString &name)> boxValues(const VatUeDeclaration &declaration);

// A print on the frame; the declaration it shows is the copy its body holds.
// The preview's title of a form: its name and version ("Informacja podsumowująca VAT-UE (2)"), an overprint marked.
QString vatUeTitle(const QString &form, bool second, bool overprint);

DeclarationPrint vatUePrint(const QString &jobName, const QList<FormBand> &bands, bool overprint,
                            const VatUeDeclaration &declaration,
                            std::function<void(platform::report::Report &report)> body);
int printVatUe(const DeclarationPrint &print);

// Pieces the forms share.
QList<PrintText> fillingInstructions(double y, bool finalStops = false);
// The head of page 2: the filling instructions and two rules, of which the overprint draws as many as asked.
FormBand pageHead(const QString &name, double height, int overprintRules, bool finalStops = false);
FormBand pageFoot(const QString &name, double height, const QString &formMark, const QString &version, int page, bool right,
                  const QString &markField = {}, const QString &versionField = {});
void addFoot(FormBand &band, double y, const QString &formMark, const QString &version, int page, bool right,
             const QString &markField = {}, const QString &versionField = {});
FormBand pageBreakBand();
// A part's heading over its column heads (at the band's foot, up to 402 high, a heading keeps 213 above them);
// no heading text for repeated heads.
FormBand partHeading(const QString &name, double height, const QString &heading, const QString &amountHead, double amountEdge,
                     bool triangular, bool correction = false);
// The column heads again over the rows a part carries on to the next page, on plain paper only.
FormBand continuedHeads(const QString &name, double height, const QString &amountHead, double amountEdge, bool triangular,
                        bool correction = false);
// Box 1 ("PL" and V1 at the x given), boxes 2 and 3.
void addIdentifierRow(FormBand &band, double valueX);
// The taxpayer's kind (two choices, marked by the value) and name boxes.
void addTaxpayer(FormBand &band, int kindBox, const QString &kindValue, double kindY, int nameBox, const QString &nameValue,
                 double nameY, const QString &nameLabel, bool overprintMarks, double overprintMarkDy = 0);
// The address boxes, numbered from firstBox, values firstValue onwards, value rows at rowY.
void addAddress(FormBand &band, int firstBox, int firstValue, double rowY, bool correctionForm);
// Column heads of a part: with the triangular column (edges 208, 990, 4167, 6552)
// or without (208, 990 and the amount's edge), over the rows' number column and,
// for a correction, the column of "Było" and "Jest". Lower than 402, the heads
// set their lines closer.
void addColumnHeads(FormBand &band, double y, double height, const QString &amountHead, double amountEdge, bool triangular,
                    bool letters = true, double codeFrom = 208, double nipFrom = 990);
// The statement of the taxpayer and the office's annotations from y on.
struct StatementBoxes {
    char section;      // its heading's letter; the office's is the next
    int firstBox;      // "Imię"
    int firstValue;
    double nameY;      // values of the first and second rows
    double phoneY;
};
void addStatement(FormBand &band, double y, const StatementBoxes &boxes);

// One contractor row of a part. Values at their places for the row kinds.
struct RowShape {
    QList<std::pair<double, double>> cells; // from, to
    int shadedCells = 1;
    double markSquareX = 0; // 0: no triangular column
    double markSquareSize = 140;
    double markX = 6938;
    double numberX = 21, numberY = 94; // L; a correction row puts its pair number in the first cell
    double valueY = 104;
    double codeX = 469, nipX = 1083, nipWidth = 3073, amountX = 4677;
    bool correction = false;
    bool numberInOverprint = true; // template 41's forms number their rows in print only
};
FormBand rowBand(const QString &name, const RowShape &shape);
RowShape statementRow(double amountEdge = 4167, bool triangular = true);
RowShape correctionRow(bool triangular, double amountEdge = 4167);
FormBand stripBand(bool inOverprint);
FormBand ruleBand(bool inOverprint);

// Fills the row fields (blank past the end of the list) and prints the band.
void printStatementRow(platform::report::Report &report, const QString &band, const QList<EuStatementRow> &rows,
                       qsizetype index, int number, bool triangular);
// A correction row: pair number and "Było" on odd rows, "Jest" on even ones, by position.
void printCorrectionRow(platform::report::Report &report, const QString &band, const QList<EuCorrectionRow> &rows,
                        qsizetype index, int counter, bool triangular);

} // namespace kesta4::vatue
