/*
 * Lays a list of invoices and their payments as a landscape table with page totals and running
 * totals. The layout names its bands and fields; the printer sets values under those names, prints
 * a band and adds its height to m_used, from which it decides the page breaks itself. The
 * windowless way and the run with a window drive the same printer in one order: collect the
 * controls, open, one row per entry, end. A name changed in the layout must change in the printer
 * too.
 */
#include "PaymentListReport.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/RefundPaymentSum.h"
#include "lusor1/common/ReportSettings.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/report/ReportRun.h"

#include <iterator>

namespace kesta4::vat7_print {

using namespace platform::report;
using platform::text::Decimal;
using vat7::PaymentListEntry;

namespace {

constexpr double kWidth = 10410;
constexpr double kRowHeight = 156;
// A line starts a new page when less than this is left of the body.
constexpr double kPageReserve = 1000;
const QColor kGrey(222, 222, 222);

const FontSpec kArial8{QStringLiteral("Arial"), 8};
const FontSpec kArial8Bold{QStringLiteral("Arial"), 8, true};
const FontSpec kArial8Italic{QStringLiteral("Arial"), 8, false, true};
const FontSpec kArial10Bold{QStringLiteral("Arial"), 10, true};
const FontSpec kArial6Italic{QStringLiteral("Arial"), 6, false, true};

// One entry makes both the heading cell and the row cell of a column, so the two stay aligned. The
// field name is also the key under which row() sets the value.
struct Column {
    const char *caption;
    double from;
    double to;
    const char *field;
    Qt::Alignment align;
    bool rowKindFont; // printed thin and italic on the payment lines
};

// Neighbours overlap by a few units (the first ends at 300, the second starts at 292). The right
// edge of the last entry closes the row, so a column added at the end moves that line.
const Column kColumns[] = {
    {"Lp", 0, 300, "LP", Qt::AlignRight, false},
    {"Nr dokumentu", 292, 1292, "DK:P1", Qt::AlignLeft, true},
    {"Data dok.", 1281, 1931, "DK:P2", Qt::AlignRight, true},
    {"Nr ewidencyjny", 1917, 2917, "DK:P3", Qt::AlignLeft, true},
    {"Data księg.", 2906, 3556, "DK:P4", Qt::AlignRight, true},
    {"Kwota VAT", 3542, 4342, "DK:P9", Qt::AlignRight, false},
    {"Kwota brutto", 4333, 5133, "DK:P5", Qt::AlignRight, true},
    {"Zapłacono", 5125, 5927, "DK:P6", Qt::AlignRight, true},
    {"Opis / Data rozliczenia", 5917, 7917, "DK:P7", Qt::AlignLeft, true},
    {"Kontrahent", 7906, 10406, "DK:P10", Qt::AlignLeft, false},
};
constexpr double kCellPadding = 40;

// Each amount is rounded before it is added, so a total is the sum of rounded amounts: 1.004 twice
// gives 2.00, not 2.01.
Decimal amountOf(const QString &text) { return Decimal::fromText(text.trimmed()).rounded(2); }

// Prints the bands in the report's order, keeping the height used on the page
// and the page and running totals of the invoice lines.
class PaymentListPrinter {
public:
    PaymentListPrinter(const QList<PaymentListEntry> &entries, const QString &title, Report &report)
        : m_entries(entries), m_title(title), m_report(report)
    {
    }

    void open()
    {
        // The lines are copied and the shared list emptied at once, so they head this print and do
        // not carry over to the next.
        const QStringList description = vessa::DANE_OPIS_PRN;
        vessa::DANE_OPIS_PRN.clear();
        const QString title = m_title.trimmed();
        m_report.setValues({
            {QStringLiteral("NAGLOWEK_STRONY"), vessa::DANE_NAGLOWEK_STRONY.left(150)},
            {QStringLiteral("NAZWA_FIRMY"), vessa::DANE_NAZWA_FIRMY.left(100)},
            {QStringLiteral("ADRES1"), vessa::DANE_ADRES1_FIRMY.left(51)},
            {QStringLiteral("ADRES2"), vessa::DANE_ADRES2_FIRMY.left(51)},
            {QStringLiteral("NIP"), vessa::DANE_NIP_FIRMY.left(20)},
            {QStringLiteral("ROK_OBROTOWY"), QStringLiteral("Rok obrotowy: ") + vessa::DANE_LATA_OBROT_NAZWA},
            {QStringLiteral("DATA_WYDRUKU"), QStringLiteral("Data wydruku: ") + vat7::shownDay(QString::number(vessa::DANE_DATA_BIEZACA))},
            {QStringLiteral("NAZWA_ZESTAWIENIA"), title},
            {QStringLiteral("NAZWA_ZESTAWIENIA_STOPKA"), title},
        });
        m_used = 0;
        counted(QStringLiteral("NAGLOWEK"));
        m_invoices = 0;
        for (const QString &line : description) {
            // The band shows the value held at the moment it is printed, so each line is set just
            // before its own print.
            m_report.setValue(QStringLiteral("OK:OPIS"), line.left(149));
            counted(QStringLiteral("OPIS"));
        }
        counted(QStringLiteral("NAGLOWEKSTRONY"));
        m_opened = true;
    }

    void row(qsizetype index)
    {
        // Checked before the line is printed, so the totals cover only lines already on the page.
        // With a detail height of 7000 and no description, the first page starts at 1292 + 250 =
        // 1542; 29 lines of 156 bring it to 6066, above 6000, and the 30th goes to a new page. The
        // reserve of 1000 holds the last line, the totals (3 × 10 + 2 × 156 = 342) and the closing
        // band.
        if (m_used + kPageReserve > m_report.detailHeight()) {
            totals();
            m_report.print(QStringLiteral("PODSUMOWANIE_STRONY"));
            m_used = 0;
            // Only the page totals start again; m_paid and m_vat go on over the whole list.
            m_pagePaid = m_pageVat = Decimal();
            counted(QStringLiteral("NAGLOWEKSTRONY"));
        }
        const PaymentListEntry &e = m_entries.at(index);
        const bool invoice = e.isInvoice();
        // The controls belong to the layout and keep their font from line to line, so it is set
        // for both kinds each time.
        for (Control *control : m_rowKindControls)
            control->font = invoice ? kArial8 : kArial8Italic;
        m_report.setValues({
            {QStringLiteral("LP"), invoice ? QString::number(++m_invoices) : QString()},
            {QStringLiteral("DK:P1"), e.P1.left(50)},
            {QStringLiteral("DK:P2"), vat7::shownDay(e.P2)},
            {QStringLiteral("DK:P3"), e.P3.left(50)},
            {QStringLiteral("DK:P4"), vat7::shownDay(e.P4)},
            {QStringLiteral("DK:P9"), vat7::shownAmount(e.P9, true)},
            {QStringLiteral("DK:P5"), vat7::shownAmount(e.P5, true)},
            {QStringLiteral("DK:P6"), vat7::shownAmount(e.P6, false)},
            {QStringLiteral("DK:P7"), e.P7.left(50)},
            {QStringLiteral("DK:P10"), e.P10.left(100)},
        });
        counted(QStringLiteral("POZYCJE"));
        // Payment lines are printed but not added, as the totals are those of the invoice lines
        // alone.
        if (invoice) {
            m_pagePaid += amountOf(e.P6);
            m_pageVat += amountOf(e.P9);
            m_paid += amountOf(e.P6);
            m_vat += amountOf(e.P9);
        }
    }

    void end()
    {
        // A run closed before open() has no page begun, so no totals are printed. An empty list
        // that was opened still gets its totals and the closing band.
        if (!m_opened)
            return;
        totals();
        counted(QStringLiteral("KONIEC_WYDRUKU"));
        m_report.endPage();
    }

    // Call it once before the first row(), or payment lines keep the upright font. The pointers
    // lead into the report's own layout, whose controls must stay in place while the printer is
    // used.
    void collectRowKindControls()
    {
        for (const Column &c : kColumns)
            if (c.rowKindFont)
                m_rowKindControls += m_report.layout().controls(QString::fromUtf8(c.field));
    }

private:
    void totals()
    {
        counted(QStringLiteral("LINIA"));
        sum(QStringLiteral("Razem na stronie"), m_pagePaid, m_pageVat);
        counted(QStringLiteral("LINIA"));
        sum(QStringLiteral("Razem narastająco"), m_paid, m_vat);
        counted(QStringLiteral("LINIA"));
    }

    void sum(const QString &label, const Decimal &paid, const Decimal &vat)
    {
        m_report.setValues({{QStringLiteral("ZM_TXT"), label},
                            {QStringLiteral("ZM_ZAPLATY"), paid.format(2)},
                            {QStringLiteral("ZM_ZAPLATY_VAT"), vat.format(2)}});
        counted(QStringLiteral("PODSUMOWANIE"));
    }

    // Bands that take up room go through here, since m_used grows nowhere else; one printed
    // directly would delay the page break. The height added is the one designed in the layout.
    void counted(const QString &band)
    {
        m_report.print(band);
        if (const Band *b = m_report.layout().band(band))
            m_used += b->height;
    }

    // Held by reference, like the report: both must outlive the printer.
    const QList<PaymentListEntry> &m_entries;
    QString m_title;
    Report &m_report;
    QList<Control *> m_rowKindControls;
    double m_used = 0;
    int m_invoices = 0;
    bool m_opened = false;
    // Not reset by open(), so a printer serves one list.
    Decimal m_pagePaid, m_pageVat, m_paid, m_vat;
};

} // namespace

ReportLayout paymentListLayout()
{
    ReportLayout layout;
    layout.unit = Unit::Mil;
    layout.orientation = QPageLayout::Landscape;
    layout.detail = QRectF(600, 602, kWidth, 7000);
    layout.font = kArial8;
    layout.jobName = QStringLiteral("Prn_Raport_Lista_zaplat");

    layout.pageHeader.top = 313;
    layout.pageHeader.controls = {withFont(field(QStringLiteral("NAGLOWEK_STRONY"), 0, 0, 8000, {}), kArial6Italic),
                                  line(0, 180, kWidth, 180)};
    layout.pageFooter.top = 7700;
    layout.pageFooter.controls = {
        withFont(field(QStringLiteral("NAZWA_ZESTAWIENIA_STOPKA"), 0, 20, 6000, {}), kArial6Italic),
        withFont(text(7000, 20, kWidth - 7000, QStringLiteral("Strona %1 / %2").arg(kPageNumber, kPageCount), Qt::AlignRight),
                 kArial6Italic),
    };

    Band header{QStringLiteral("NAGLOWEK"), 1292};
    header.controls = {
        withFont(field(QStringLiteral("NAZWA_FIRMY"), 0, 0, 5000, {}), kArial8Bold),
        field(QStringLiteral("ADRES1"), 0, 170, 5000, {}),
        field(QStringLiteral("ADRES2"), 0, 340, 5000, {}),
        field(QStringLiteral("NIP"), 0, 510, 5000, {}),
        field(QStringLiteral("ROK_OBROTOWY"), 6375, 0, 3500, {}, Qt::AlignRight),
        field(QStringLiteral("DATA_WYDRUKU"), 6375, 170, 3500, {}, Qt::AlignRight),
        withFont(field(QStringLiteral("NAZWA_ZESTAWIENIA"), 260, 900, 10156 - 260, {}, Qt::AlignHCenter), kArial10Bold),
    };
    Band description{QStringLiteral("OPIS"), 167};
    description.controls = {field(QStringLiteral("OK:OPIS"), 542, 0, 6510, {})};

    Band headings{QStringLiteral("NAGLOWEKSTRONY"), 250};
    Band rows{QStringLiteral("POZYCJE"), kRowHeight};
    for (const Column &c : kColumns) {
        // The padding comes off both sides: a date column from 1281 to 1931 leaves 650 - 80 = 570
        // for the text.
        const double width = c.to - c.from - 2 * kCellPadding;
        headings.controls << box(c.from, 0, c.to - c.from, 260, kGrey)
                          << text(c.from + 10, 50, c.to - c.from - 20, QString::fromUtf8(c.caption), Qt::AlignHCenter);
        rows.controls << line(c.from, 0, c.from, kRowHeight)
                      << field(QString::fromUtf8(c.field), c.from + kCellPadding, 10, width, {}, c.align);
    }
    // Each cell draws only its left line, so the right edge of the table needs one of its own.
    rows.controls << line(kColumns[std::size(kColumns) - 1].to, 0, kColumns[std::size(kColumns) - 1].to, kRowHeight);

    Band rule{QStringLiteral("LINIA"), 10};
    rule.controls = {line(0, 0, kWidth, 0)};

    // The paid total stands under "Kwota brutto", the VAT total under "Kwota VAT".
    Band sum{QStringLiteral("PODSUMOWANIE"), kRowHeight};
    sum.font = kArial8Bold;
    // The positions 3542 and 4333 and the width 800 repeat the edges of two entries in kColumns;
    // move them together or the totals leave their columns.
    sum.controls = {box(0, 0, kWidth, kRowHeight, kGrey, false),
                    field(QStringLiteral("ZM_TXT"), 208, 10, 3200, {}),
                    field(QStringLiteral("ZM_ZAPLATY_VAT"), 3542 + kCellPadding, 10, 800 - 2 * kCellPadding, {}, Qt::AlignRight),
                    field(QStringLiteral("ZM_ZAPLATY"), 4333 + kCellPadding, 10, 800 - 2 * kCellPadding, {}, Qt::AlignRight)};
    for (double x : {0.0, 3542.0, 4333.0, 5125.0, 10406.0})
        sum.controls << line(x, 0, x, kRowHeight);

    // Has no height or controls: printing it only brings about the page break after the page's
    // totals.
    Band pageEnd{QStringLiteral("PODSUMOWANIE_STRONY"), 0};
    pageEnd.pageBreakAfter = true;
    Band end{QStringLiteral("KONIEC_WYDRUKU"), kRowHeight};
    end.controls = {text(0, 10, kWidth, QStringLiteral("Koniec wydruku"), Qt::AlignHCenter)};

    layout.bands = {header, description, headings, rows, rule, sum, pageEnd, end};
    return layout;
}

void layPaymentList(const QList<PaymentListEntry> &entries, const QString &title, Report &report)
{
    PaymentListPrinter printer(entries, title, report);
    printer.collectRowKindControls();
    printer.open();
    for (qsizetype i = 0; i < entries.size(); ++i)
        printer.row(i);
    printer.end();
    // The footer's page count is known only when the last page has been ended, so this comes last.
    report.assignPageOfPages();
}

void Prn_Raport_Lista_zaplat(const QString &title)
{
    const QString name = QStringLiteral("Prn_Raport_Lista_zaplat");
    if (ErrorManager)
        ErrorManager->setProcedureName(name);

    // A local list that outlives the run, because the printer and the callbacks refer to it.
    const QList<PaymentListEntry> entries = vat7::GLO_ZAPLATY_Q();
    Report report(paymentListLayout());
    PaymentListPrinter printer(entries, title, report);
    printer.collectRowKindControls();

    RunSettings settings = lusor1::reportSettings(name);
    settings.askPartialPreview = true;
    settings.pageOfPages = true;
    settings.title = title.trimmed().isEmpty() ? QStringLiteral("Lista zapłat") : title.trimmed();

    ReportRun run(report, settings);
    run.entries = [&entries] { return entries.size(); };
    run.open = [&printer] { printer.open(); };
    run.step = [&printer](qsizetype row) { printer.row(row); };
    // The outcome is not looked at: a cancelled run that was opened still gets its totals and an
    // ended page, which the partial preview can then show.
    run.finish = [&printer](RunOutcome) { printer.end(); };
    // Without a title the PDF is named after the procedure, while the window title falls back to a
    // readable one.
    run.pdf = lusor1::pdfStep(title.trimmed().isEmpty() ? name : title.trimmed());
    run.exec();
    // Closed before the feed began, the description lines are dropped all the same.
    vessa::DANE_OPIS_PRN.clear();

    if (ErrorManager)
        ErrorManager->popProcedureName();
}

} // namespace kesta4::vat7_print
