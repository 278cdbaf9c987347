/*
 * Lays out and prints tabular reports whose columns and row values the caller supplies.
 * listReportLayout turns the columns into named bands, and ListPrinter prints those bands while
 * adding up their heights, so that it can end a page in time and repeat the headings on the next.
 * layListReport calls the printer directly, while runListReport hands the same calls to a
 * ReportRun as callbacks. Either way open() must come before the rows and end() after them,
 * because open() fills the header values, resets the used height and decides whether end() prints.
 */
#include "ListReportFrame.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/ReportSettings.h"
#include "lusor1/common/TextUtilities.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/report/ReportRun.h"


namespace lusor1 {

using namespace platform::report;

namespace {

// Lengths here are in thousandths of an inch, the layout's Unit::Mil, so the body is 7.115 inches
// wide.
constexpr double kWidth = 7115;
constexpr double kRowHeight = 156;
// Below the last line of a tall row, for the printer's own measure of the text.
constexpr double kRowSlack = 10;
// A row that would end closer than this to the bottom of the body starts a new page.
constexpr double kPageReserve = 1500;
const QColor kHeadingGrey(222, 222, 222);

const FontSpec kArial8{QStringLiteral("Arial"), 8};
const FontSpec kArial8Bold{QStringLiteral("Arial"), 8, true};
const FontSpec kArial10Bold{QStringLiteral("Arial"), 10, true};
const FontSpec kArial6Italic{QStringLiteral("Arial"), 6, false, true};

// Prints the report's bands in the order the frame gives them, keeping the
// height used on the page for the page control.
class ListPrinter {
public:
    ListPrinter(const ListReport &list, Report &report) : m_list(list), m_report(report) {}

    void open()
    {
        // m_opened stays false here, which makes end() skip its closing bands too.
        if (m_list.rows == 0 && !m_list.printWhenEmpty)
            return;
        m_opened = true;
        QStringList description;
        if (m_list.withDescription) {
            // The lines are taken out of the shared list before printing, so the next report does
            // not repeat them. With withDescription off the list is left as it was.
            description = vessa::DANE_OPIS_PRN;
            vessa::DANE_OPIS_PRN.clear();
        }
        const QString title = clipped(m_list.title);
        m_report.setValues({
            {QStringLiteral("NAGLOWEK_STRONY"), vessa::DANE_NAGLOWEK_STRONY.left(150)},
            {QStringLiteral("NAZWA_FIRMY"), vessa::DANE_NAZWA_FIRMY.left(100)},
            {QStringLiteral("ROK_OBROTOWY"), (QStringLiteral("Rok obrotowy: ") + vessa::DANE_LATA_OBROT_NAZWA).left(80)},
            {QStringLiteral("ADRES1"), vessa::DANE_ADRES1_FIRMY.left(51)},
            {QStringLiteral("ADRES2"), vessa::DANE_ADRES2_FIRMY.left(51)},
            {QStringLiteral("DATA_WYDRUKU"), (QStringLiteral("Data wydruku: ") + FORMAT_DATY(vessa::DANE_DATA_BIEZACA)).left(30)},
            {QStringLiteral("NIP"), vessa::DANE_NIP_FIRMY.left(20)},
            {QStringLiteral("NAZWA_ZESTAWIENIA"), title.left(100)},
            {QStringLiteral("NAZWA_ZESTAWIENIA_STOPKA"), title.left(150)},
        });
        // Both values were set above all the same; hiding their controls is what keeps them off
        // the page.
        if (!m_list.withFiscalYear)
            for (const QString &name : {QStringLiteral("ROK_OBROTOWY"), QStringLiteral("DATA_WYDRUKU")})
                for (Control *control : m_report.layout().controls(name))
                    control->hidden = true;
        m_used = 0;
        // The header and description use up part of the first page. With a detail height of 10150,
        // no description and rows of 156, it starts at 1150 + 260 = 1410 and takes 46 rows; a
        // later page starts at 260 and takes 53.
        counted(QStringLiteral("NAGLOWEK"));
        for (const QString &line : description) {
            m_report.setValue(QStringLiteral("OK:OPIS"), line.left(149));
            counted(QStringLiteral("OPIS"));
        }
        counted(QStringLiteral("NAGLOWEKSTRONY"));
    }

    void row(qsizetype row)
    {
        // The values must be in the report before fitRow() measures them.
        if (m_list.setRow)
            m_list.setRow(row, m_report);
        const double height = fitRow();
        // The check comes before printing, so a row is not started where it would eat into the
        // reserve. With a detail height of 10150, a row of 156 still fits at 8494 used, since 8494
        // + 156 + 1500 is exactly 10150; at 8495 it moves to a new page.
        if (m_used + height + kPageReserve > m_report.detailHeight()) {
            m_report.print(QStringLiteral("PODSUMOWANIE_STRONY"));
            m_used = 0;
            counted(QStringLiteral("NAGLOWEKSTRONY"));
        }
        counted(QStringLiteral("POZYCJE"));
    }

    void end()
    {
        if (!m_opened)
            return;
        // These two bands are printed without counting. They need 10 + 250, which comes out of the
        // reserve that row() keeps free.
        m_report.print(QStringLiteral("LINIA"));
        m_report.print(QStringLiteral("KONIEC_WYDRUKU"));
        m_report.endPage();
    }

private:
    // A row is as tall as its longest value wrapped in its column, one line at
    // least: a message prints whole, however long.
    double fitRow()
    {
        Band *rows = m_report.layout().band(QStringLiteral("POZYCJE"));
        if (!rows)
            return kRowHeight;
        // Starting from the minimum for each row keeps a tall row from passing its height on to
        // the next. A value at y 10 whose wrapped text measures 400 makes the row 10 + 400 + 10 =
        // 420 high.
        double height = kRowHeight;
        for (const Control &c : rows->controls)
            if (c.kind == ControlKind::Text && !c.name.isEmpty()) {
                const QString shown = formatValue(m_report.value(c.name), c.picture);
                const FontSpec font = c.font.value_or(m_report.layout().font);
                height = qMax(height, c.rect.y() + wrappedHeight(Unit::Mil, font, shown, c.rect.width()) + kRowSlack);
            }
        // The band in the layout is changed in place, so the next print and the height added by
        // counted() both use the new value.
        rows->height = height;
        // The vertical rules are stretched to the full height so that the column borders stay
        // unbroken, and each text gets what remains below its own top.
        for (Control &c : rows->controls) {
            if (c.kind == ControlKind::Line)
                c.rect.setHeight(height);
            else if (c.kind == ControlKind::Text)
                c.rect.setHeight(height - c.rect.y());
        }
        return height;
    }

    // Reads the band's height from the layout at the time of the call, so fitRow() has to run
    // before POZYCJE is counted. A name without a band adds nothing.
    void counted(const QString &band)
    {
        m_report.print(band);
        if (const Band *b = m_report.layout().band(band))
            m_used += b->height;
    }

    const ListReport &m_list;
    Report &m_report;
    double m_used = 0;
    bool m_opened = false;
};

} // namespace

ReportLayout listReportLayout(const QList<ListColumn> &columns)
{
    ReportLayout layout;
    layout.unit = Unit::Mil;
    // The body ends at 700 + 10150 = 10850, above the page footer at 11000.
    layout.detail = QRectF(600, 700, kWidth, 10150);
    layout.font = kArial8;

    layout.pageHeader.top = 350;
    layout.pageHeader.controls = {withFont(field(QStringLiteral("NAGLOWEK_STRONY"), 0, 0, kWidth, {}), kArial6Italic),
                                  line(0, 150, kWidth, 150)};
    layout.pageFooter.top = 11000;
    layout.pageFooter.controls = {
        line(0, 0, kWidth, 0),
        withFont(field(QStringLiteral("NAZWA_ZESTAWIENIA_STOPKA"), 0, 30, 5000, {}), kArial6Italic),
        withFont(text(5000, 30, kWidth - 5000, QStringLiteral("Strona %1 / %2").arg(kPageNumber, kPageCount), Qt::AlignRight),
                 kArial6Italic),
    };

    Band header{QStringLiteral("NAGLOWEK"), 1150};
    header.controls = {
        withFont(field(QStringLiteral("NAZWA_FIRMY"), 0, 0, 4500, {}), kArial8Bold),
        field(QStringLiteral("ROK_OBROTOWY"), 4615, 0, 2500, {}, Qt::AlignRight),
        field(QStringLiteral("ADRES1"), 0, 170, 4500, {}),
        field(QStringLiteral("DATA_WYDRUKU"), 4615, 170, 2500, {}, Qt::AlignRight),
        field(QStringLiteral("ADRES2"), 0, 340, 4500, {}),
        field(QStringLiteral("NIP"), 0, 510, 2500, {}),
        withFont(field(QStringLiteral("NAZWA_ZESTAWIENIA"), 0, 800, kWidth, {}, Qt::AlignHCenter), kArial10Bold),
    };
    Band description{QStringLiteral("OPIS"), 167};
    description.controls = {field(QStringLiteral("OK:OPIS"), 0, 0, kWidth, QStringLiteral("@s149"))};

    Band headings{QStringLiteral("NAGLOWEKSTRONY"), 260};
    Band rows{QStringLiteral("POZYCJE"), kRowHeight};
    for (const ListColumn &column : columns) {
        headings.controls << box(column.boxFrom, 0, column.boxTo - column.boxFrom, 250, kHeadingGrey)
                          << withFont(text(column.textX, 45, column.textWidth, column.caption), kArial8Bold);
        Control value = field(column.field, column.textX, 10, column.textWidth, column.picture);
        // Without wrapping, the taller band computed by fitRow() would show only one line of a
        // long value.
        value.multiLine = true;
        // Each column draws just its left border; the right edge of the table is added after the
        // loop from the last column.
        rows.controls << line(column.boxFrom, 0, column.boxFrom, kRowHeight) << value;
    }
    if (!columns.isEmpty())
        rows.controls << line(columns.last().boxTo, 0, columns.last().boxTo, kRowHeight);

    Band pageEnd{QStringLiteral("PODSUMOWANIE_STRONY"), 10};
    pageEnd.controls = {line(0, 0, kWidth, 0)};
    // The break belongs to the band, so row() only has to print it, reset the used height and
    // repeat the headings.
    pageEnd.pageBreakAfter = true;
    Band rule{QStringLiteral("LINIA"), 10};
    rule.controls = {line(0, 0, kWidth, 0)};
    Band end{QStringLiteral("KONIEC_WYDRUKU"), 250};
    end.controls = {withFont(text(0, 60, kWidth, QStringLiteral("Koniec wydruku"), Qt::AlignHCenter), kArial8Bold)};

    layout.bands = {header, description, headings, rows, pageEnd, rule, end};
    return layout;
}

void layListReport(const ListReport &list, Report &report)
{
    ListPrinter printer(list, report);
    printer.open();
    for (qsizetype row = 0; row < list.rows; ++row)
        printer.row(row);
    printer.end();
    // The total page count is known only after end() has closed the last page.
    report.assignPageOfPages();
}

int runListReport(const ListReport &list)
{
    if (ErrorManager)
        ErrorManager->setProcedureName(list.procedureName);

    Report report(listReportLayout(list.columns));
    report.layout().jobName = list.jobName;
    // The callbacks below hold references to the printer, which itself refers to the list and the
    // report, so all three must live until exec() returns.
    ListPrinter printer(list, report);

    RunSettings settings = reportSettings(list.jobName);
    settings.title = clipped(list.title);
    // Zero or a negative number of copies becomes one.
    settings.copies = qMax(1, list.copies);
    settings.askPartialPreview = true;
    settings.pageOfPages = true;

    ReportRun run(report, settings);
    run.entries = [&list] { return list.rows; };
    run.open = [&printer] { printer.open(); };
    run.step = [&printer](qsizetype row) { printer.row(row); };
    // The outcome is not looked at: end() decides from whether open() printed anything.
    run.finish = [&printer](RunOutcome) { printer.end(); };
    // A blank title falls back to the job name, so the PDF step is not given an empty one.
    run.pdf = pdfStep(clipped(list.title).isEmpty() ? list.jobName : clipped(list.title));
    const int response = run.exec();

    vessa::GLOBALRESPONSE = response;
    if (ErrorManager)
        ErrorManager->popProcedureName();
    return response;
}

} // namespace lusor1
