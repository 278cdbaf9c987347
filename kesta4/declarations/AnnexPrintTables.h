#pragma once

#include "AnnexPrintFrame.h"

#include "kesta4/vat7/ReturnInHand.h"

#include <QList>

// The annex prints as tables: boxes, printed texts and fields at their places
// in thousandths of an inch, Arial throughout.
namespace kesta4::declarations {

enum class Fill { None, White, Grey, LightGrey };

struct PrintBox {
    double x, y, width, height; // height 0: a rule
    Fill fill = Fill::White;
};
struct PrintText {
    double x, y;
    const char *text; // UTF-8
    double points;
    bool bold = false;
};
struct PrintField {
    const char *name;
    double x, y, width, height; // width 0: as wide as the picture; height 0: one line
    double points;
    bool bold = true;
    const char *picture = "";   // empty with a height: several lines
    Qt::Alignment align = Qt::AlignLeft;
    bool wraps = false;         // several lines in its height, after the picture
};

platform::report::Band printBand(const QString &name, double height, const QList<PrintBox> &boxes,
                                 const QList<PrintText> &texts, const QList<PrintField> &fields);

// The page of a refund request (VAT-ZT, VAT-ZZ) down to section B: the
// instructions' first line, fields 1 to 3, the body, section A with its four
// boxes, the band before section B, its heading and the footer boxes.
QList<PrintBox> refundRequestBoxes();
QList<PrintText> refundRequestTexts();

// A one-page annex on the frame whose fields ("ZT4") read a copy of the return
// in hand taken now: "ZT" + field number gives that annex's field.
AnnexPrint onePageAnnexPrint(const QString &jobName, const QString &title, const platform::report::Band &page, const QString &annex,
                             const QString &prefix);

} // namespace kesta4::declarations
