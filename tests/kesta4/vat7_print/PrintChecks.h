#pragma once

#include "support/PdfText.h"
#include "support/ScratchFiles.h"
#include "product/vessa/Vessa.h"

#include "kesta4/vat7/ReturnInHand.h"
#include "kesta4/vat7_print/DeclarationPrintFrame.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

// Checks of the declaration prints against their layouts: a return that fills
// every value of a layout with a text of its own, and the check that each
// value stands in the PDF where the layout puts it.
namespace testsupport {

inline bool isValueControl(const platform::report::Control &c)
{
    // The captions of the grid rows are the print's own texts, not values of the return.
    return c.kind == platform::report::ControlKind::Text && !c.name.isEmpty() && c.text.isEmpty() &&
           !c.name.startsWith(QLatin1String("ROW_"));
}

// "V20A" → "20a", the return's name of the box.
inline QString boxOf(const QString &control)
{
    return control.mid(1).toLower();
}

// Every value of the layout with a text of its own that tells the boxes apart on
// the page: amounts 100 + the field number, texts "T" and the number, dates the
// day number of 20 January 2014; every choice and tick on its first mark.
inline kesta4::vat7::ReturnInHand filledReturn(const kesta4::DeclarationPrint &print, int templateNumber)
{
    kesta4::vat7::ReturnInHand hand;
    hand.startNew(templateNumber);
    for (const platform::report::Band &band : print.layout.bands)
        for (const platform::report::Control &c : band.controls) {
            const QString box = boxOf(c.name);
            if (!isValueControl(c)) {
                if (!c.name.isEmpty())
                    hand.setText(box, QStringLiteral("1"));
                continue;
            }
            const int number = box.left(2).toInt() + (box.endsWith(QLatin1Char('a')) ? 100 : 0);
            if (c.picture.startsWith(QLatin1String("@n-")))
                hand.setText(box, QString::number(100 + number));
            else if (c.picture.startsWith(QLatin1String("@n")))
                hand.setText(box, QStringLiteral("5"));
            else if (c.picture.startsWith(QLatin1String("@d")))
                hand.setText(box, QStringLiteral("77820"));
            else
                hand.setText(box, QStringLiteral("T%1").arg(number));
        }
    return hand;
}

// The word of that text nearest to the height.
inline std::optional<PdfWord> nearest(const PdfPage &page, const QString &word, double top)
{
    std::optional<PdfWord> best;
    for (const auto &w : page.words)
        if (w.text == word && (!best || qAbs(w.yMin - top) < qAbs(best->yMin - top)))
            best = w;
    return best;
}

// Each value of the layout on its page, at its place moved by the origin, as
// its picture shows it. Answers how many values were found.
inline int expectValuesWhereLaid(const kesta4::DeclarationPrint &layoutOnly, const kesta4::vat7::ReturnInHand &hand,
                                 const QList<PdfPage> &pages, const QPointF &origin)
{
    using namespace platform::report;
    const double toPoints = layoutOnly.layout.unit == Unit::Mil ? 0.072 : 72.0 / 25.4;
    int checked = 0;
    for (int p = 0; p < layoutOnly.pageBands.size() && p < pages.size(); ++p) {
        const Band *band = layoutOnly.layout.band(layoutOnly.pageBands[p]);
        for (const Control &control : band->controls) {
            if (!isValueControl(control))
                continue;
            const QString word = formatValue(hand.text(boxOf(control.name)), control.picture).trimmed();
            SCOPED_TRACE(control.name.toStdString() + " " + word.toStdString());
            const FontSpec font = control.font.value_or(band->font.value_or(layoutOnly.layout.font));
            const double left = (origin.x() + control.rect.x()) * toPoints;
            const double top = (origin.y() + control.rect.y()) * toPoints;
            // A field without a width is as wide as its picture in digits of its font.
            const double digit = font.points * (font.family == QLatin1String("Courier") ? 0.6 : 0.556);
            const double right = control.rect.width() > 0 ? (origin.x() + control.rect.right()) * toPoints
                                                          : left + pictureWidth(control.picture) * digit;
            const auto found = nearest(pages[p], word, top);
            EXPECT_TRUE(found);
            if (!found)
                continue;
            EXPECT_NEAR(found->yMin, top, 3.0);
            if (control.align & Qt::AlignRight)
                EXPECT_NEAR(found->xMax, right, 2.5);
            else if (control.align & Qt::AlignHCenter)
                EXPECT_NEAR((found->xMin + found->xMax) / 2, (left + right) / 2, 2.5);
            else
                EXPECT_NEAR(found->xMin, left, 2);
            ++checked;
        }
    }
    return checked;
}

// The pages of a print as the test printer got them, or as the report laid them.
class PrintedPages : protected ScratchFiles {
protected:
    QList<PdfPage> printed(const std::function<void()> &print)
    {
        const QString file = path(QStringLiteral("printer-%1.pdf").arg(++m_files));
        PdfPrinter printer(file);
        vessa::DANE_DRUKARKA_EKRAN = 0;
        print();
        lastJob = printer.lastJob;
        jobs = printer.jobs;
        return printer.pages();
    }
    // The page items, laid without output; "VAT-7K" puts the kind texts in.
    static QList<platform::report::Page> laid(const kesta4::DeclarationPrint &print, const QString &kind = {})
    {
        platform::report::Report report(print.layout);
        report.setValueSource(print.values);
        if (kind == QLatin1String("VAT-7K"))
            for (auto it = print.vat7kTexts.cbegin(); it != print.vat7kTexts.cend(); ++it)
                report.setValue(it.key(), it.value());
        for (const QString &band : print.pageBands) {
            report.print(band);
            report.endPage();
        }
        return report.pages();
    }

    QString lastJob;
    int jobs = 0;

private:
    int m_files = 0;
};

} // namespace testsupport
