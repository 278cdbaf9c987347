// 200 returns of template 17 printed on plain paper into one PDF through the
// VAT-7 print (layout file, values, page model, painter), beside a bare
// QPdfWriter loop that draws the same texts, frames and rules at the same
// places from a list made beforehand. The figure is the print's speed as a
// share of the bare loop's (bare time / print time).
//
//   bench_vat7_print [returns]   (200)
#include "bench/BenchSupport.h"
#include "kesta4/vat7_print/Vat7Prints.h"

#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace platform::report;
using kesta4::vat7::ReturnInHand;

namespace {

using bench::seconds;

// A return of the month with every box of the form filled, different per return.
ReturnInHand filled(int n)
{
    ReturnInHand hand;
    hand.startNew(17);
    hand.setText(QStringLiteral("1"), QStringLiteral("1234563218"));
    hand.setText(QStringLiteral("4"), QStringLiteral("03"));
    hand.setText(QStringLiteral("5"), QStringLiteral("2013"));
    hand.setText(QStringLiteral("6"), QStringLiteral("URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE"));
    hand.setText(QStringLiteral("9"), QStringLiteral("KOWALSKI HANDEL SP. Z O.O., 012345678"));
    for (int box = 10; box <= 19; ++box)
        hand.setText(QString::number(box), QStringLiteral("POLE %1").arg(box));
    for (int box = 20; box <= 65; ++box)
        hand.setText(QString::number(box), QString::number(qint64(n + 1) * 10007 + box * 131));
    for (int box : {7, 8, 66, 67, 68, 69, 70, 71, 72, 73})
        hand.setText(QString::number(box), QString::number(1 + (n + box) % 2));
    hand.setText(QStringLiteral("75"), QStringLiteral("JAN"));
    hand.setText(QStringLiteral("76"), QStringLiteral("KOWALSKI"));
    hand.setText(QStringLiteral("79"), QString::number(77820 + n));
    return hand;
}

// The returns through the print: layout file, values, page model.
QList<Page> laid(const QList<ReturnInHand> &returns)
{
    QList<Page> pages;
    for (const ReturnInHand &hand : returns) {
        const auto print = kesta4::vat7Print(17, false, hand);
        Report report(print->layout);
        report.setOrigin(kesta4::declarationOrigin(Unit::Mil, 10, 10));
        report.setValueSource(print->values);
        for (const QString &band : print->pageBands) {
            report.print(band);
            report.endPage();
        }
        pages << report.takePages();
    }
    return pages;
}

double printed(const QList<ReturnInHand> &returns, const QString &file, int *pageCount)
{
    QElapsedTimer timer;
    timer.start();
    const QList<Page> pages = laid(returns);
    *pageCount = int(pages.size());
    writePdf(pages, file, QStringLiteral("VAT-7"));
    return seconds(timer);
}

// The pages' items, laid beforehand, drawn straight on a QPdfWriter.
double bare(const QList<Page> &pages, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    const double s = 1.2;
    QFont font(QStringLiteral("Arial"));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (const PageItem &item : pages[i].items) {
            const QRectF r(item.rect.x() * s, item.rect.y() * s, item.rect.width() * s, item.rect.height() * s);
            switch (item.kind) {
            case ControlKind::Text:
                font.setFamily(item.font.family);
                font.setPointSizeF(item.font.points);
                font.setBold(item.font.bold);
                p.setFont(font);
                p.drawText(r, int(item.align) | Qt::AlignTop, item.text);
                break;
            case ControlKind::Box:
                if (item.fill.isValid())
                    p.fillRect(r, item.fill);
                if (item.frame)
                    p.drawRect(r);
                break;
            case ControlKind::Line:
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            default:
                p.drawRect(r);
                break;
            }
        }
    }
    p.end();
    return seconds(timer);
}

} // namespace

int main(int argc, char **argv)
{
    bench::headless();
    QApplication app(argc, argv);
    return bench::guarded([&] {
        const int count = bench::sizeArgument(argc, argv, 1, 200);
        QList<ReturnInHand> returns;
        for (int n = 0; n < count; ++n)
            returns << filled(n);

        QTemporaryDir dir;
        const QString printFile = dir.filePath(QStringLiteral("vat7.pdf"));
        const QString bareFile = dir.filePath(QStringLiteral("bare.pdf"));
        int pageCount = 0;
        printed(returns.mid(0, 2), printFile, &pageCount); // warms the font caches
        const double print = printed(returns, printFile, &pageCount);

        // The bare loop draws what the print drew, laid before its clock starts.
        const QList<Page> pages = laid(returns);
        const double bareTime = bare(pages, bareFile);
        bench::print("%d returns of template 17, %d pages in one PDF: print %.2f s (%.1f ms a return), bare QPdfWriter %.2f s, "
                     "print speed %.1f %% of bare (PDF %lld / %lld kB)\n",
                     count, pageCount, print, 1000.0 * print / count, bareTime, 100.0 * bareTime / print, QFile(printFile).size() / 1024,
                     QFile(bareFile).size() / 1024);
    });
}
