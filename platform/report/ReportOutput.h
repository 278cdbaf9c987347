#pragma once

#include "Report.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPrinter;

namespace platform::settings {
class INIClass;
}

// Where captured pages go: the printer (copies and collation), a PDF file, the
// preview, page images.
namespace platform::report {

// Sets glibc's allocator for the whole process so that the PDF engine's page
// buffers stay in the heap from page to page; called once where the program
// starts (and by the print benchmark, which measures what the program does).
void keepPageBuffersInHeap();

// The printer the prints use. The default is the system's default printer;
// tests put a PDF printer in its place.
class PrinterTarget {
public:
    virtual ~PrinterTarget() = default;
    // A printer ready for the job, or null when no printer is installed.
    virtual std::unique_ptr<QPrinter> open(const QString &jobName) = 0;

    static PrinterTarget &instance();
    static void setInstance(PrinterTarget *target); // nullptr restores the default; the caller keeps ownership
};

// How copies are made: by the printer itself when its driver can, else by
// sending the pages again (whole sets when collated, each page n times when not).
struct CopyPlan {
    int deviceCopies = 1;
    int passes = 1;
    bool collatedPasses = true;
};
CopyPlan planCopies(int copies, bool collate, bool deviceMakesCopies);
// The order of the pages sent to the device under that plan (0-based).
QList<int> pageOrder(int pageCount, const CopyPlan &plan);

// Draws the pages on the device, one sheet each, in the order given.
bool paintPages(QPagedPaintDevice &device, const QList<Page> &pages, const QList<int> &order);

// Prints on the printer target with the copies. False, after a clear message to
// the user, when there is no printer or the job fails.
bool printPages(const QList<Page> &pages, const QString &jobName, int copies, bool collate);

// Writes the pages as a PDF file, whole or not at all. False with a sentence
// naming the file and the reason.
bool writePdf(const QList<Page> &pages, const QString &path, const QString &title, QString *error = nullptr);

// A page as an image at the resolution given (dots per inch).
QImage renderPage(const Page &page, double dotsPerInch);

// The preview of the pages (zoom in percent, window state in the settings):
// true when the user chose to print.
bool previewPages(const QList<Page> &pages, const QString &title, int zoomPercent, settings::INIClass *settings);

} // namespace platform::report
