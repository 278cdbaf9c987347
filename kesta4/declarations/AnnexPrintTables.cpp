/*
 * Builds an annex's printed page from plain tables and wires its fields to the return. printBand()
 * turns boxes, texts and fields into the controls of one band; the refund request tables supply
 * the part of the page that such requests share. onePageAnnexPrint() puts a finished band on the
 * page and answers each field name from a copy of the return, so the print does not follow later
 * edits.
 */
#include "AnnexPrintTables.h"

#include "AnnexCaptions.h"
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
    // Fill::None ends here as an invalid QColor, which box() receives in place of a colour.
    return {};
}
} // namespace

Band printBand(const QString &name, double height, const QList<PrintBox> &boxes, const QList<PrintText> &texts,
               const QList<PrintField> &fields)
{
    Band band{name, height, FontSpec{QStringLiteral("Arial"), 8}};
    // Boxes are added first, ahead of the texts and fields that lie inside them; keep that order
    // when adding another kind of control.
    for (const PrintBox &b : boxes)
        band.controls << (b.height == 0 ? line(b.x, b.y, b.x + b.width, b.y) : box(b.x, b.y, b.width, b.height, colour(b.fill)));
    for (const PrintText &t : texts)
        band.controls << withFont(text(t.x, t.y, 0, QString::fromUtf8(t.text)), FontSpec{QStringLiteral("Arial"), t.points, t.bold});
    for (const PrintField &f : fields) {
        const QString picture = QString::fromUtf8(f.picture);
        // Several lines need a height above 0 and either no picture or the wraps flag. A field
        // with a picture and a height but no wraps stays on one line, and only the one-line form
        // takes the alignment.
        Control c = (picture.isEmpty() || f.wraps) && f.height > 0
                        ? multiLineField(QString::fromUtf8(f.name), f.x, f.y, f.width, f.height)
                        : field(QString::fromUtf8(f.name), f.x, f.y, f.width, picture, f.align);
        // multiLineField() has no picture parameter, so a wrapping field gets its picture
        // afterwards.
        if (f.wraps)
            c.picture = picture;
        band.controls << withFont(c, FontSpec{QStringLiteral("Arial"), f.points, f.bold});
    }
    return band;
}

QList<PrintBox> refundRequestBoxes()
{
    // The grey body precedes the four white boxes of section A that lie on it. Neighbouring boxes
    // share or slightly overlap their edges: 0 + 3521 is where the second one starts, and 198 +
    // 3620 = 3818 runs just past 3813.
    return {
        {0, 240, 7438, 0, Fill::None},       {0, 281, 3521, 323},
        {3521, 281, 2000, 323, Fill::Grey},  {5521, 281, 604, 323, Fill::Grey},
        {0, 1146, 7448, 9100, Fill::LightGrey},
        {198, 1531, 3620, 313},              {3813, 1531, 3620, 313},
        {198, 1844, 3625, 313},              {3813, 1844, 3625, 313},
        {0, 2156, 7438, 42},                 {6208, 10344, 875, 240},
        {7073, 10344, 350, 240},
    };
}

QList<PrintText> refundRequestTexts()
{
    // A caption sits a little inside its box: the box at 198, 1531 has its caption at 229, 1552.
    // Move both tables together.
    return {
        {875, 42, "POLA JASNE WYPEŁNIA PODATNIK, POLA CIEMNE WYPEŁNIA URZĄD SKARBOWY. WYPEŁNIAĆ NA MASZYNIE, KOMPUTEROWO LUB RĘCZNIE, DUŻYMI,", 6},
        {42, 313, "1. Numer Identyfikacji Podatkowej", 6, true},
        {3563, 313, "2. Nr dokumentu", 6, true},
        {5563, 313, "3. Status", 6, true},
        {83, 1219, "A. DANE IDENTYFIKACYJNE PODATNIKA", 11, true},
        {281, 1385, "* - dotyczy podatników niebędących osobami fizycznymi", 7},
        {4583, 1385, "** - dotyczy podatników będących osobami fizycznymi", 7},
        {229, 1552, captions::kFullName4, 6, true},
        {3844, 1552, captions::kShortName5, 6, true},
        {229, 1865, "6. Data urodzenia **", 6, true},
        {3844, 1865, "7. REGON*/ PESEL **", 6, true},
        {52, 2229, "B. TREŚĆ WNIOSKU", 11, true},
    };
}

AnnexPrint onePageAnnexPrint(const QString &jobName, const QString &title, const Band &page, const QString &annex,
                              const QString &prefix)
{
    AnnexPrint print;
    print.jobName = jobName;
    print.layout.title = title;
    print.layout.unit = Unit::Mil;
    print.layout.detail = QRectF(396, 396, 7438, 10875);
    print.layout.font = FontSpec{QStringLiteral("Arial"), 8};
    print.layout.bands = {page};
    const vat7::ReturnInHand copy = vat7::returnInHand();
    print.documentName = vat7::documentName(title, copy);
    // With prefix "ZT" the name "ZT4" leaves "4" and reads field 4 of the annex. A name with
    // another prefix, or with no number after it, gives an invalid QVariant.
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
