#include "AnnexPrintTables.h"

namespace kesta4::declarations {

using namespace platform::report;

namespace {
QColor colour(Fill fill)
{
    switch (fill) {
    case Fill::White:
        return QColor(255, 255, 255);
    case Fill::Grey:
        return QColor(192, 192, 192);
    case Fill::LightGrey:
        return QColor(227, 227, 227);
    case Fill::None:
        break;
    }
    return {};
}
} // namespace

Band printBand(const QString &name, double height, const QList<PrintBox> &boxes, const QList<PrintText> &texts,
               const QList<PrintField> &fields)
{
    Band band{name, height, FontSpec{QStringLiteral("Arial"), 8}};
    for (const PrintBox &b : boxes)
        band.controls << (b.height == 0 ? line(b.x, b.y, b.x + b.width, b.y) : box(b.x, b.y, b.width, b.height, colour(b.fill)));
    for (const PrintText &t : texts)
        band.controls << withFont(text(t.x, t.y, 0, QString::fromUtf8(t.text)), FontSpec{QStringLiteral("Arial"), t.points, t.bold});
    for (const PrintField &f : fields) {
        const QString picture = QString::fromUtf8(f.picture);
        Control c = picture.isEmpty() && f.height > 0
                        ? multiLineField(QString::fromUtf8(f.name), f.x, f.y, f.width, f.height)
                        : field(QString::fromUtf8(f.name), f.x, f.y, f.width, picture, f.align);
        band.controls << withFont(c, FontSpec{QStringLiteral("Arial"), f.points, f.bold});
    }
    return band;
}

AnnexPrint onePageAnnexPrint(const QString &jobName, const Band &page, const QString &annex, const QString &prefix)
{
    AnnexPrint print;
    print.jobName = jobName;
    print.layout.unit = Unit::Mil;
    print.layout.detail = QRectF(396, 396, 7438, 10875);
    print.layout.font = FontSpec{QStringLiteral("Arial"), 8};
    print.layout.bands = {page};
    const vat7::ReturnInHand copy = vat7::returnInHand();
    print.values = [copy, annex, prefix](const QString &name) -> QVariant {
        if (!name.startsWith(prefix))
            return {};
        bool number = false;
        const int field = name.mid(prefix.size()).toInt(&number);
        return number ? QVariant(copy.annex(annex, field)) : QVariant();
    };
    return print;
}

} // namespace kesta4::declarations
