/*
 * Delivers captured pages to a printer, a PDF file, an image or the preview. Printer and PDF share
 * paintPages(), which follows a list of page indexes; copies the printer can't make itself are
 * repeated indexes in that list. The preview gets a callback that renders a page through
 * renderPage() when asked, instead of finished images.
 */
#include "ReportOutput.h"

#include "platform/files/SavedFile.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform::report {

namespace {

class DefaultPrinter : public PrinterTarget {
public:
    std::unique_ptr<QPrinter> open(const QString &jobName) override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return nullptr;
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setDocName(jobName);
        return printer;
    }
};

// Borrowed, not owned: a target put here must outlive its use, or be taken out with
// setInstance(nullptr).
PrinterTarget *g_printer = nullptr;

} // namespace

// The PDF engine (the printer's too) compresses every page through a fresh pair
// of 16 MB buffers. Under glibc's sliding limits those come off the top of the
// heap and go back to the system on every page, so each page pays for the calls
// and for mapping the memory again: on a long list that cost twice the drawing.
// Fixed limits at the top of the sliding range keep them in the heap from page
// to page; glibc still hands back a free top larger than 64 MB.
void keepPageBuffersInHeap()
{
#ifdef __GLIBC__
    // 32 MB lies above the 16 MB buffers, so malloc serves them from the heap instead of mapping
    // each one. Setting either limit also switches off glibc's own adjustment of them.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

PrinterTarget &PrinterTarget::instance()
{
    static DefaultPrinter defaultPrinter;
    return g_printer ? *g_printer : defaultPrinter;
}

void PrinterTarget::setInstance(PrinterTarget *target) { g_printer = target; }

// Only one of the two counts carries the copies, or they would multiply: 3 copies give {3, 1} when
// the device makes them and {1, 3} when it doesn't. A count below 1 becomes 1.
CopyPlan planCopies(int copies, bool collate, bool deviceMakesCopies)
{
    copies = qMax(1, copies);
    if (deviceMakesCopies)
        return {copies, 1, collate};
    return {1, copies, collate};
}

// With 2 pages and 3 passes, collated gives 0 1 0 1 0 1 and uncollated gives 0 0 0 1 1 1.
QList<int> pageOrder(int pageCount, const CopyPlan &plan)
{
    QList<int> order;
    if (plan.collatedPasses) {
        for (int pass = 0; pass < plan.passes; ++pass)
            for (int page = 0; page < pageCount; ++page)
                order << page;
    } else {
        for (int page = 0; page < pageCount; ++page)
            for (int pass = 0; pass < plan.passes; ++pass)
                order << page;
    }
    return order;
}

// The indexes in order must be valid for pages. An empty order succeeds without touching the
// device.
bool paintPages(QPagedPaintDevice &device, const QList<Page> &pages, const QList<int> &order)
{
    if (order.isEmpty())
        return true;
    // begin() opens the first sheet, so its size and orientation must be set before it. Later
    // sheets get theirs just before newPage(), which is when Qt applies a new layout.
    device.setPageLayout(pages.at(order.first()).pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const Page &page = pages.at(order.at(i));
        if (i > 0) {
            device.setPageLayout(page.pageLayout());
            if (!device.newPage())
                return false;
        }
        paintPage(painter, page);
    }
    return painter.end();
}

bool printPages(const QList<Page> &pages, const QString &jobName, int copies, bool collate)
{
    std::unique_ptr<QPrinter> printer = PrinterTarget::instance().open(jobName);
    if (!printer) {
        ui::warning(QStringLiteral("Nie zainstalowano żadnej drukarki.|Wydruk można obejrzeć na ekranie albo zapisać jako plik PDF."));
        return false;
    }
    // Puts the origin at the corner of the sheet instead of the printable area, so positions don't
    // shift with the printer's margins.
    printer->setFullPage(true);
    printer->setDocName(jobName);
    // When the driver makes the copies, the page order holds each page once and the copy count
    // does the rest.
    const CopyPlan plan = planCopies(copies, collate, printer->supportsMultipleCopies());
    printer->setCopyCount(plan.deviceCopies);
    printer->setCollateCopies(collate);
    if (!paintPages(*printer, pages, pageOrder(int(pages.size()), plan))) {
        ui::warning(QStringLiteral("Nie udało się wydrukować: %1.").arg(jobName));
        return false;
    }
    return true;
}

bool writePdf(const QList<Page> &pages, const QString &path, const QString &title, QString *error)
{
    files::SavedFile file(path);
    // Shared exit for failures: gives up the file with the reason and hands the file's own error
    // text to the caller, if one was asked for.
    const auto fail = [&](const QString &reason) {
        file.cancel(reason);
        if (error)
            *error = file.error();
        return false;
    };
    if (pages.isEmpty())
        return fail(QStringLiteral("brak stron do zapisania"));
    if (!file.open())
        return fail({});
    {
        // The enclosing block destroys the writer before commit(), so nothing is still writing to
        // the device when the file is made final.
        QPdfWriter writer(&file.device());
        writer.setResolution(1200);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ZQ-Telvo"));
        QList<int> order;
        for (int i = 0; i < pages.size(); ++i)
            order << i;
        if (!paintPages(writer, pages, order))
            return fail(QStringLiteral("nie udało się utworzyć dokumentu PDF"));
    }
    if (!file.commit())
        return fail({});
    return true;
}

QImage renderPage(const Page &page, double dotsPerInch)
{
    // A sheet of 8.5 by 11 inches at 100 dpi becomes 850 by 1100 pixels; qMax keeps a tiny
    // resolution from giving an empty image.
    const QSizeF inches = page.pageLayout().fullRect(QPageLayout::Inch).size();
    QImage image(qMax(1, qRound(inches.width() * dotsPerInch)), qMax(1, qRound(inches.height() * dotsPerInch)),
                 QImage::Format_RGB32);
    // QImage keeps its resolution in dots per metre: 100 dpi is 3937. Fonts sized in points depend
    // on it, so it is set before the painter starts.
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    // A new QImage holds uninitialized pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, page);
    return image;
}

bool previewPages(const QList<Page> &pages, const QString &title, int zoomPercent, settings::INIClass *settings)
{
    ui::PreviewRequest request;
    request.title = title;
    request.pageCount = int(pages.size());
    // Captures the list by value, which is cheap with Qt's implicit sharing, so the callback does
    // not depend on the caller's list. A page out of range gives a null image.
    request.render = [pages](int page, double dpi) {
        return page >= 0 && page < pages.size() ? renderPage(pages.at(page), dpi) : QImage();
    };
    request.zoomPercent = zoomPercent;
    request.settings = settings;
    return ui::Dialogs::instance().preview(request);
}

} // namespace platform::report
