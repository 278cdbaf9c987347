#pragma once

#include "platform/report/ReportLayout.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform::report {
class Report;
}

// The frame of the list reports (the error list, the diagnostics report): the
// firm's header, description lines, column headings repeated on every page,
// one band per row, "Strona n / m", the end line; progress with cancel, then
// the preview, the PDF maker or the printer.
namespace lusor1 {

// One column: its grey heading box, where its value prints, and its value's name and picture.
struct ListColumn {
    QString caption;
    double boxFrom = 0;
    double boxTo = 0;
    QString field;
    QString picture;
    double textX = 0;
    double textWidth = 0;
};

// The layout of a list report with these columns (bands NAGLOWEK, OPIS,
// NAGLOWEKSTRONY, POZYCJE, PODSUMOWANIE_STRONY, LINIA, KONIEC_WYDRUKU).
platform::report::ReportLayout listReportLayout(const QList<ListColumn> &columns);

struct ListReport {
    QString procedureName; // registered with the error manager while it runs
    QString jobName;
    QString title;
    QList<ListColumn> columns;
    qsizetype rows = 0;
    std::function<void(qsizetype row, platform::report::Report &report)> setRow; // the values of POZYCJE
    bool withDescription = true; // the lines of DANE_OPIS_PRN under the header
    bool withFiscalYear = true;  // "Rok obrotowy: …" and "Data wydruku: …" at the right of the header
    bool printWhenEmpty = true;  // with no rows: the frame alone, or the note that there is nothing to print
    int copies = 1;
};

// Lays the whole report without a window: header, rows, end. For the runs
// that need no progress (and the benchmark).
void layListReport(const ListReport &list, platform::report::Report &report);

// Runs the report; sets GLOBALRESPONSE and returns it (1 completed, 2 cancelled).
int runListReport(const ListReport &list);

} // namespace lusor1
