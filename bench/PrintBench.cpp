// The print engine against a bare QPdfWriter loop that draws the same texts at
// the same places: 1,000 pages of the error list, and 100 two-page positioned
// reports of the declaration shape. The figure is the engine's speed as a
// share of the bare loop's (bare time / engine time).
//
//   bench_print [pages [reports]]   (1,000 and 100)
#include "bench/BenchSupport.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/export/ErrorListReport.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/text/Decimal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace platform::report;

namespace {

// 46 rows under the header of page 1, 53 on every later page.
int listRows(int pages) { return 46 + 53 * (pages - 1); }
// Must stay at 100 or less: field numbers are page * 100 + i, so page 1 holds V100 to V179 and
// page 2 V200 to V279. A 101st field on page 1 would be V200 and take the name of page 2's first
// field.
constexpr int kFieldsPerPage = 80;

// Pads to five digits, so row 7 gives FV/00007/24. The default 1,000 pages need 46 + 53 * 999 =
// 52993 rows, which still fit that width; a longer number is not cut.
QString rowNumber(int row) { return QStringLiteral("FV/%1/24").arg(row, 5, 10, QLatin1Char('0')); }
QString rowText(int row) { return QStringLiteral("Brak konta księgowego kontrahenta nr %1").arg(row); }

QFont font(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

using bench::seconds;

// The list as the engine makes it: layout, bands, pages, PDF.
double engineList(const QString &file, int listPages, int *pages, double *laying)
{
    QElapsedTimer timer;
    timer.start();
    lusor1::ListReport list;
    list.jobName = QStringLiteral("Prn_Raport_Bledne_Dok");
    list.title = QStringLiteral("Lista znalezionych błędów w dokumentach");
    list.columns = lusor1::errorListColumns();
    list.rows = listRows(listPages);
    // The row index given here starts at 0, while bareList counts from 1; the + 1 makes both roads
    // print the same numbers and texts.
    list.setRow = [](qsizetype row, Report &report) {
        report.setValue(QStringLiteral("BDOK:TEKST1"), rowNumber(int(row) + 1));
        report.setValue(QStringLiteral("BDOK:TEKST2"), rowText(int(row) + 1));
    };
    Report report(lusor1::listReportLayout(list.columns));
    lusor1::layListReport(list, report);
    *laying = seconds(timer);
    *pages = int(report.pages().size());
    // The timer is not restarted after the bands are laid, so the returned time holds both the
    // laying and the writing, and *laying is only its first part.
    writePdf(report.pages(), file, list.title);
    return seconds(timer);
}

// The same texts and rules drawn straight on a QPdfWriter.
double bareList(const QString &file, int listPages)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(file);
    writer.setResolution(1200);
    // Without margins the painter's origin is the corner of the sheet, so the coordinates below
    // count from the paper's edge.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    const double s = 1.2; // thousandths of an inch at 1200 dpi
    // Sizes are in points, which Qt itself turns into dots at the writer's resolution, so they are
    // not multiplied by s: 8 points are 8 / 72 * 1200, about 133 dots, inside a text box of 150 *
    // 1.2 = 180.
    const QFont small = font(6, false, true), normal = font(8), bold = font(8, true), title = font(10, true);
    // The width is in dots and not scaled by s: 8 / 1200 of an inch.
    const QPen pen(Qt::black, 8);
    int row = 1;
    for (int page = 1; page <= listPages; ++page) {
        // The writer opens with its first page ready; a newPage() before page 1 would leave a
        // blank sheet in front.
        if (page > 1)
            writer.newPage();
        p.setPen(Qt::black);
        p.setFont(small);
        p.drawText(QRectF(600 * s, 350 * s, 7115 * s, 150 * s), Qt::AlignLeft, QStringLiteral("ZQ-Telvo"));
        double y = 700;
        if (page == 1) {
            p.setFont(bold);
            p.drawText(QRectF(600 * s, y * s, 4500 * s, 150 * s), Qt::AlignLeft, QStringLiteral("Kowalski Handel"));
            p.setFont(normal);
            p.drawText(QRectF(5215 * s, y * s, 2500 * s, 150 * s), Qt::AlignRight, QStringLiteral("Rok obrotowy: 2024"));
            p.drawText(QRectF(600 * s, (y + 170) * s, 4500 * s, 150 * s), Qt::AlignLeft, QStringLiteral("Marszałkowska 10/5"));
            p.drawText(QRectF(5215 * s, (y + 170) * s, 2500 * s, 150 * s), Qt::AlignRight, QStringLiteral("Data wydruku: 31-12-2024"));
            p.drawText(QRectF(600 * s, (y + 340) * s, 4500 * s, 150 * s), Qt::AlignLeft, QStringLiteral("00-001 Warszawa"));
            p.drawText(QRectF(600 * s, (y + 510) * s, 2500 * s, 150 * s), Qt::AlignLeft, QStringLiteral("1234563218"));
            p.setFont(title);
            p.drawText(QRectF(600 * s, (y + 800) * s, 7115 * s, 200 * s), Qt::AlignHCenter,
                       QStringLiteral("Lista znalezionych błędów w dokumentach"));
            // The heading block moves the table down by 1150, the room of seven rows of 156 (1092)
            // and a little more, hence 53 - 7 = 46 rows on page 1.
            y += 1150;
        }
        // The column edges 600, 2725 and 7715 come back in these fills, in the row rules and in
        // the closing line, and the texts are inset from them, so a change of column width has to
        // be made in each place.
        p.fillRect(QRectF(600 * s, y * s, 2135 * s, 250 * s), QColor(222, 222, 222));
        p.fillRect(QRectF(2725 * s, y * s, 4990 * s, 250 * s), QColor(222, 222, 222));
        p.setFont(bold);
        p.drawText(QRectF(673 * s, (y + 45) * s, 1979 * s, 150 * s), Qt::AlignLeft, QStringLiteral("Nr dokumentu"));
        p.drawText(QRectF(2788 * s, (y + 45) * s, 4844 * s, 150 * s), Qt::AlignLeft, QStringLiteral("Opis błędu"));
        y += 260;
        p.setFont(normal);
        const int rows = page == 1 ? 46 : 53;
        // row runs on across pages while i starts again on each. For two pages the limit is 46 +
        // 53 = 99 rows, reached just as page 2 fills. y is stepped in the loop header, so it ends
        // at the lower edge of the last row, where the closing line goes.
        for (int i = 0; i < rows && row <= listRows(listPages); ++i, ++row, y += 156) {
            p.setPen(pen);
            p.drawLine(QPointF(600 * s, y * s), QPointF(600 * s, (y + 156) * s));
            p.drawLine(QPointF(2725 * s, y * s), QPointF(2725 * s, (y + 156) * s));
            p.drawLine(QPointF(7715 * s, y * s), QPointF(7715 * s, (y + 156) * s));
            p.setPen(Qt::black);
            p.drawText(QRectF(673 * s, (y + 10) * s, 1979 * s, 150 * s), Qt::AlignLeft, rowNumber(row));
            p.drawText(QRectF(2788 * s, (y + 10) * s, 4844 * s, 150 * s), Qt::AlignLeft, rowText(row));
        }
        p.setPen(pen);
        p.drawLine(QPointF(600 * s, y * s), QPointF(7715 * s, y * s));
        p.setPen(Qt::black);
        p.setFont(small);
        p.drawText(QRectF(600 * s, 11030 * s, 5000 * s, 150 * s), Qt::AlignLeft,
                   QStringLiteral("Lista znalezionych błędów w dokumentach"));
        p.drawText(QRectF(5600 * s, 11030 * s, 2115 * s, 150 * s), Qt::AlignRight,
                   QStringLiteral("Strona %1 / %2").arg(page).arg(listPages));
    }
    // Ending the painter completes the PDF, so it has to come before the clock is read; otherwise
    // that work would go unmeasured.
    p.end();
    return seconds(timer);
}

// A form of two pages with 80 positioned values each, amounts and texts.
ReportLayout formLayout()
{
    ReportLayout layout;
    layout.detail = QRectF(396, 396, 7438, 10875);
    for (int page = 1; page <= 2; ++page) {
        Band band{QStringLiteral("STRONA%1").arg(page), 10917, FontSpec{QStringLiteral("Courier"), 9}};
        for (int i = 0; i < kFieldsPerPage; ++i) {
            const double x = (i % 2) ? 6240 : 4240;
            // Integer division puts two fields on each line: i = 0 and 1 both give y = 300, with x
            // = 4240 and 6240. The last pair, 78 and 79, lands at 300 + 39 * 250 = 10050.
            // bareForms repeats this arithmetic and must be changed with it.
            const double y = 300 + (i / 2) * 250;
            band.controls << text(200, y, 3500, QStringLiteral("%1. Pozycja deklaracji %2").arg(i + 1).arg(page))
                          << field(QStringLiteral("V%1").arg(page * 100 + i), x, y, 1125, QStringLiteral("@n-14"), Qt::AlignRight);
        }
        layout.bands << band;
    }
    return layout;
}

// Depends on nothing but form and field, so both roads print equal amounts: form 0, field 100
// gives 1000003 + 791900 = 1791903. The cast comes before the multiplication because the product
// passes the range of a 32-bit int from form 2147 on.
QString formValue(int form, int field) { return QString::number(qint64(form + 1) * 1000003 + field * 7919); }

double engineForms(const QString &folder, int forms)
{
    QElapsedTimer timer;
    timer.start();
    // The layout is built once, inside the timed span, and serves each form; the Report is made
    // anew per form.
    const ReportLayout layout = formLayout();
    for (int form = 0; form < forms; ++form) {
        Report report(layout);
        // The same shift that bareForms adds by hand to its x and y.
        report.setOrigin(QPointF(393.5, 393.5));
        // mid(1) drops the leading V, so V205 asks for field 205, the number bareForms computes as
        // page * 100 + i.
        report.setValueSource([form](const QString &name) { return QVariant(formValue(form, name.mid(1).toInt())); });
        report.print(QStringLiteral("STRONA1"));
        report.endPage();
        report.print(QStringLiteral("STRONA2"));
        report.endPage();
        writePdf(report.pages(), QStringLiteral("%1/engine-%2.pdf").arg(folder).arg(form), {});
    }
    return seconds(timer);
}

double bareForms(const QString &folder, int forms)
{
    QElapsedTimer timer;
    timer.start();
    const double s = 1.2;
    QFont courier(QStringLiteral("Courier"));
    courier.setPointSizeF(9);
    // If no Courier is installed, the hint steers Qt's font matching towards a typewriter face.
    courier.setStyleHint(QFont::TypeWriter);
    for (int form = 0; form < forms; ++form) {
        QPdfWriter writer(QStringLiteral("%1/bare-%2.pdf").arg(folder).arg(form));
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        p.setFont(courier);
        for (int page = 1; page <= 2; ++page) {
            if (page > 1)
                writer.newPage();
            for (int i = 0; i < kFieldsPerPage; ++i) {
                const double x = 393.5 + ((i % 2) ? 6240 : 4240);
                const double y = 393.5 + 300 + (i / 2) * 250;
                p.drawText(QRectF((393.5 + 200) * s, y * s, 3500 * s, 160 * s), Qt::AlignLeft,
                           QStringLiteral("%1. Pozycja deklaracji %2").arg(i + 1).arg(page));
                // The digits go through Decimal inside the timed loop, so the bare road bears a
                // cost of formatting amounts too.
                const QString amount = platform::text::Decimal::fromText(formValue(form, page * 100 + i)).format(0);
                p.drawText(QRectF(x * s, y * s, 1125 * s, 160 * s), Qt::AlignRight, amount);
            }
        }
        p.end();
    }
    return seconds(timer);
}

// goal: the least share of the bare loop's speed the engine should reach, 0 for none.
void report(const char *what, double engine, double bare, qint64 engineBytes, qint64 bareBytes, double goal = 0)
{
    // Higher is better for the engine: 2 s bare against 4 s engine gives 50 %, and above 100 % the
    // engine is the faster one.
    const double share = 100.0 * bare / engine;
    bench::print("%-44s engine %7.2f s  bare QPdfWriter %7.2f s  engine speed %5.1f %% of bare  (PDF %lld / %lld kB)", what,
                engine, bare, share, engineBytes / 1024, bareBytes / 1024);
    // A missed goal is only printed; it does not change the outcome of the run.
    if (goal > 0)
        bench::print("  (goal >= %.0f %%: %s)", goal, share >= goal ? "met" : "NOT MET");
    bench::print("\n");
}

} // namespace

int main(int argc, char **argv)
{
    bench::headless();
    platform::report::keepPageBuffersInHeap(); // as the program does at its start
    QApplication app(argc, argv);
    // bareList has these same values as literals in its heading, so a change here needs the same
    // change there for the pages to match.
    vessa::DANE_NAZWA_FIRMY = QStringLiteral("Kowalski Handel");
    vessa::DANE_ADRES1_FIRMY = QStringLiteral("Marszałkowska 10/5");
    vessa::DANE_ADRES2_FIRMY = QStringLiteral("00-001 Warszawa");
    vessa::DANE_NIP_FIRMY = QStringLiteral("1234563218");
    vessa::DANE_LATA_OBROT_NAZWA = QStringLiteral("2024");
    return bench::guarded([&] {
        const int listPages = bench::sizeArgument(argc, argv, 1, 1000);
        const int forms = bench::sizeArgument(argc, argv, 2, 100);

        // The folder and its PDFs are removed when this object goes out of scope, so the file
        // sizes have to be read before the lambda ends.
        QTemporaryDir dir;
        const QString engineFile = dir.filePath(QStringLiteral("engine-list.pdf"));
        const QString bareFile = dir.filePath(QStringLiteral("bare-list.pdf"));
        // The time is dropped, and the timed run below writes over the same file.
        bareList(bareFile, listPages); // warms the font caches of both
        int pages = 0;
        double laying = 0;
        const double engine = engineList(engineFile, listPages, &pages, &laying);
        const double bare = bareList(bareFile, listPages);
        // pages is the engine's own count. The row total assumes 46 and 53 rows a page, so a
        // figure here other than the number of pages asked for shows that the engine breaks pages
        // differently.
        bench::print("error list: %d rows on %d pages, %.2f s of it laying the bands\n", listRows(listPages), pages, laying);
        // qPrintable points into a temporary that lives until the end of this statement; storing
        // the pointer in a variable first would leave it dangling.
        report(qPrintable(QStringLiteral("%1 pages of the list report").arg(listPages)), engine, bare, QFile(engineFile).size(),
               QFile(bareFile).size(), 50);

        const double engineForm = engineForms(dir.path(), forms);
        const double bareForm = bareForms(dir.path(), forms);
        // Each form writes its own file, and the sizes shown are those of form 0 alone. No goal is
        // passed, so just the share is printed.
        report(qPrintable(QStringLiteral("%1 two-page positioned reports").arg(forms)), engineForm, bareForm,
               QFile(dir.filePath(QStringLiteral("engine-0.pdf"))).size(), QFile(dir.filePath(QStringLiteral("bare-0.pdf"))).size());
    });
}
