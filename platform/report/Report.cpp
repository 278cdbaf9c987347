/*
 * Turns a layout's bands and named values into pages of placed items, and draws such pages on a
 * painter. Report fills one page at a time, keeping a running height down the detail area;
 * printing a band opens a page when needed, which lays the header, and the footer is laid as the
 * page ends. Laying a band looks up its values, formats them and fits the texts with per-thread
 * measures taken at one fine resolution, so drawing only scales what was settled here. The page
 * count is known once the last page has ended, so assignPageOfPages belongs after endPage and
 * before takePages, which empties the list.
 */
#include "Report.h"

#include "ReportFonts.h"

#include "platform/text/Decimal.h"
#include "platform/ui/Picture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <array>

namespace platform::report {

using text::Decimal;

namespace {

// The parts of a number picture. A width of 0 sets no limit, and valid stays false for a picture
// the pattern does not know, which formatValue then hands to ui::formatByPicture.
struct NumberPicture {
    bool valid = false;
    bool grouped = true;
    int width = 0;
    int places = 0;
    bool blankZero = false;
};

NumberPicture numberPicture(const QString &picture)
{
    // "@n-14.2" gives width 14 and places 2, grouped; "@n_8b" gives width 8, no decimals, no
    // grouping and a blank zero. The minus is accepted but not captured, so it changes nothing
    // here.
    static const QRegularExpression form(QStringLiteral("^@[nN](_?)-?(\\d*)(?:\\.(\\d+))?([bB]?)$"));
    const auto match = form.match(picture);
    NumberPicture p;
    if (!match.hasMatch())
        return p;
    p.valid = true;
    p.grouped = match.captured(1).isEmpty();
    p.width = match.captured(2).toInt();
    // An absent group reads as an empty text, whose toInt is 0; the places are held to what
    // Decimal allows.
    p.places = qMin(match.captured(3).toInt(), Decimal::kMaxPlaces);
    p.blankZero = !match.captured(4).isEmpty();
    return p;
}

Decimal numberOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return Decimal::fromText(value.toString().trimmed());
    return Decimal::fromVariant(value);
}

// Fonts are made once per thread: a long print draws the same few thousands of times.
const QFont &qtFont(const FontSpec &wanted)
{
    // The answer refers into this list, and appending a new font may move its entries, so callers
    // use the reference at once and do not keep it across another call.
    thread_local QList<std::pair<FontSpec, QFont>> cache;
    for (const auto &entry : cache)
        if (entry.first == wanted)
            return entry.second;
    // The face the program installs, by its own name: the machine's preferences
    // (aliases, other families, hinting) never change what a page looks like.
    QFont font;
    font.setFamilies({reportFamily(wanted.family)});
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(wanted.points);
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    font.setStyleHint(wanted.family.contains(QLatin1String("Courier"), Qt::CaseInsensitive) ? QFont::TypeWriter
                                                                                           : QFont::SansSerif);
    // Without kerning a run of zeros measures as many times one zero, which is how lay reckons the
    // width of a picture.
    font.setKerning(false);
    cache.append({wanted, font});
    return cache.last().second;
}

// Measures at a fine resolution and answers in report units.
class Measure {
public:
    // The scale turns dots at kDpi into report units: with 1000 units to the inch, a text 600 dots
    // wide is 500 units.
    explicit Measure(Unit unit) : m_scale(unitsPerInch(unit) / kDpi) {}
    double width(const FontSpec &font, const QString &text) { return metrics(font).horizontalAdvance(text) * m_scale; }
    double lineHeight(const FontSpec &font) { return metrics(font).height() * m_scale; }
    double linesHeight(const FontSpec &font, int lines)
    {
        // The spacing between lines counts only between them, so three lines take one height and
        // two line spacings.
        const QFontMetricsF &m = metrics(font);
        return (m.height() + (lines - 1) * m.lineSpacing()) * m_scale;
    }
    // The text cut with an ellipsis to the width, when it is wider.
    QString fitted(const FontSpec &font, const QString &text, double width)
    {
        // Fetching the metrics comes first because it also sets m_maxWidth, which the quick test
        // below reads. That test takes each character at the font's widest, so a text that passes
        // it needs no measuring.
        const QFontMetricsF &m = metrics(font);
        const double room = width / m_scale;
        // Most values fit at a glance; only the doubtful ones are measured.
        if (text.size() * m_maxWidth <= room || m.horizontalAdvance(text) <= room)
            return text;
        return m.elidedText(text, Qt::ElideRight, room);
    }
    double wrappedHeight(const FontSpec &font, const QString &text, double width)
    {
        return wrappedBound(font, text, width).height() * m_scale;
    }
    bool fits(const FontSpec &font, const QString &text, double width)
    {
        return metrics(font).horizontalAdvance(text) * m_scale <= width;
    }
    // Whether the text wrapped at word breaks in the width stays within the height.
    bool fitsWrapped(const FontSpec &font, const QString &text, const QSizeF &size)
    {
        const QRectF bound = wrappedBound(font, text, size.width());
        // The width is checked too, since a single word longer than the line has no break and
        // sticks out sideways. The small tolerance keeps rounding from refusing a text that fits
        // exactly.
        return bound.width() * m_scale <= size.width() + 1e-6 && bound.height() * m_scale <= size.height() + 1e-6;
    }

private:
    static constexpr double kDpi = 1200;
    static const QImage &device()
    {
        // One dot is enough, as the image is never drawn on: the metrics take only its resolution
        // from it, which Qt keeps in dots per metre, hence the division by 0.0254.
        thread_local QImage image = [] {
            QImage i(1, 1, QImage::Format_Mono);
            i.setDotsPerMeterX(qRound(kDpi / 0.0254));
            i.setDotsPerMeterY(qRound(kDpi / 0.0254));
            return i;
        }();
        return image;
    }
    // Holds the metrics of one font at a time. Asking for another font replaces them in place, so
    // a reference obtained earlier then describes the new font.
    const QFontMetricsF &metrics(const FontSpec &font)
    {
        if (!m_metrics || !(m_font == font)) {
            m_font = font;
            m_metrics.emplace(qtFont(font), &device());
            m_maxWidth = m_metrics->maxWidth();
        }
        return *m_metrics;
    }

    // The text wrapped at word breaks in the width, in dots. A list measures a
    // row's texts for its height and again as it lays them: wrapping is the dearest
    // measure, so the last few answers are kept.
    QRectF wrappedBound(const FontSpec &font, const QString &text, double width)
    {
        const double dots = width / m_scale;
        for (const Wrapped &w : m_wrapped)
            if (w.dots == dots && w.text == text && w.font == font)
                return w.bound;
        // The height of 1e7 dots stands for no limit, so the bound tells how tall the text really
        // gets in that width.
        const QRectF bound =
            metrics(font).boundingRect(QRectF(0, 0, dots, 1e7), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        // The slots are filled in a ring: the ninth different text takes the place of the first.
        m_wrapped[m_nextWrapped] = {font, text, dots, bound};
        m_nextWrapped = (m_nextWrapped + 1) % m_wrapped.size();
        return bound;
    }

    struct Wrapped {
        FontSpec font;
        QString text;
        // Starts at -1 so that an unused slot does not match a width of zero or more.
        double dots = -1;
        QRectF bound;
    };

    double m_scale;
    FontSpec m_font;
    std::optional<QFontMetricsF> m_metrics;
    double m_maxWidth = 0;
    std::array<Wrapped, 8> m_wrapped;
    std::size_t m_nextWrapped = 0;
};

// Kept per thread: making font metrics for every band costs more than laying it.
Measure &measureIn(Unit unit)
{
    thread_local Measure inMils(Unit::Mil);
    thread_local Measure inMillimetres(Unit::Millimetre);
    return unit == Unit::Mil ? inMils : inMillimetres;
}

// The smallest a text shrinks to before it is cut: half its size, never under 4 points.
double smallestPoints(const FontSpec &font) { return qMin(font.points, qMax(4.0, font.points / 2)); }

// The font a text takes to fit: its own, or smaller in quarter points down to
// the smallest; the smallest when even that does not fit.
template <typename Fits> FontSpec shrunkToFit(const FontSpec &font, Fits fits)
{
    // From 10 points it goes down to 5, from 6 to 4, and a font of 4 points or less stays as it
    // is. The result may still not fit, so callers test it again or cut the text.
    FontSpec smaller = font;
    while (!fits(smaller) && smaller.points - 0.25 >= smallestPoints(font) - 1e-9)
        smaller.points -= 0.25;
    return smaller;
}

// The box a text of no width of its own must stay in: the smallest box of the
// band it starts in, else the band.
QRectF enclosingBox(const Band &band, const QPointF &start, double bandWidth)
{
    // All is in the band's own coordinates, before the band is moved to its place on the page. Of
    // boxes with equal areas the first in the band's order is kept.
    QRectF enclosing(0, 0, bandWidth, band.height);
    double area = -1;
    for (const Control &c : band.controls) {
        if (c.kind != ControlKind::Box || c.hidden || !c.rect.contains(start))
            continue;
        const double a = c.rect.width() * c.rect.height();
        if (area < 0 || a < area) {
            area = a;
            enclosing = c.rect;
        }
    }
    return enclosing;
}

} // namespace

// The picture's kind decides the reading of the value; without a picture the value shows as its
// plain text. Results are not padded to the picture's width.
QString formatValue(const QVariant &value, const QString &picture)
{
    if (picture.isEmpty())
        return value.toString();
    switch (ui::pictureKind(picture)) {
    case ui::PictureKind::Text: {
        const int width = pictureWidth(picture);
        const QString text = value.toString();
        return width > 0 ? text.left(width) : text;
    }
    case ui::PictureKind::Number: {
        const NumberPicture p = numberPicture(picture);
        if (!p.valid)
            return ui::formatByPicture(value, picture);
        const Decimal number = numberOf(value);
        // The zero test comes after rounding: with two places and a "b", 0.004 leaves a blank
        // rather than "0.00".
        if (p.blankZero && number.rounded(p.places).isZero())
            return {};
        // Without grouping, a null character is passed as the separator and then removed from the
        // text.
        const QString shown = p.grouped ? number.format(p.places) : number.format(p.places, QChar()).remove(QChar());
        // The width counts every character shown, separators, sign and decimals included: 1234567
        // grouped is nine characters, so "@n8" gives eight "#". lay looks for exactly this filling
        // to try the whole amount in a smaller font.
        if (p.width > 0 && shown.size() > p.width)
            return QString(p.width, QLatin1Char('#'));
        return shown;
    }
    case ui::PictureKind::Date:
        // A blank date stays blank; without this test it would convert to day number 0 and be
        // shown as a date.
        if (value.toString().trimmed().isEmpty())
            return {};
        return ui::formatByPicture(QVariant(value.toString().trimmed().toLongLong()), picture);
    default:
        return ui::formatByPicture(value, picture);
    }
}

// Measures with the same per-thread object as lay, so a height asked for here agrees with the
// later fitting and may be answered from its kept wraps.
double wrappedHeight(Unit unit, const FontSpec &font, const QString &text, double width)
{
    return measureIn(unit).wrappedHeight(font, text, width);
}

int pictureWidth(const QString &picture)
{
    // Only the start of the picture is matched, so "@n-14.2" gives 14, the decimals already
    // counted in it. A date is 10 wide, as in 31-12-2024.
    static const QRegularExpression width(QStringLiteral("^@[sSnN]_?-?(\\d+)"));
    const auto match = width.match(picture);
    if (match.hasMatch())
        return match.captured(1).toInt();
    if (ui::pictureKind(picture) == ui::PictureKind::Date)
        return 10;
    return 0;
}

QPageLayout Page::pageLayout() const
{
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0));
}

QSizeF Page::sizeInUnits() const
{
    // The full rectangle already has its sides swapped for landscape, so callers need not look at
    // the orientation.
    const QSizeF inches = pageLayout().fullRect(QPageLayout::Inch).size();
    return inches * unitsPerInch(unit);
}

// The origin is read from m_layout, not from the argument, which has been moved from by then; this
// relies on m_layout being declared before m_origin.
Report::Report(ReportLayout layout) : m_layout(std::move(layout)), m_origin(m_layout.detail.topLeft()) {}

// Merges into the values already set: names given here are replaced, the others keep what they
// had.
void Report::setValues(const QHash<QString, QVariant> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_values.insert(it.key(), it.value());
}

// A value set here wins over the source, even one set as an invalid variant. An invalid answer
// makes lay show the control's own text.
QVariant Report::value(const QString &name) const
{
    const auto it = m_values.constFind(name);
    if (it != m_values.constEnd())
        return *it;
    return m_source ? m_source(name) : QVariant();
}

// An unknown band leaves the page untouched. The band's own orientation is looked at only when no
// page is open, since a page being filled already has one.
bool Report::print(const QString &bandName)
{
    const Band *band = m_layout.band(bandName);
    if (!band)
        return false;
    if (!m_pageOpen) {
        openPage();
        // Set after openPage, which starts the page with the layout's orientation and would
        // overwrite it.
        if (band->orientation)
            m_current.orientation = *band->orientation;
    } else if (m_y > 0 && m_y + band->height > detailHeight()) {
        // With a detail height of 1000 and 900 used, a band of 150 moves to a new page, while one
        // of 100 still fits. The test for a used height above 0 keeps a band taller than the whole
        // area from leaving an empty page behind it.
        endPage();
        openPage();
    }
    // The page being filled is not yet in m_pages, so its number is one more than the pages kept.
    lay(*band, m_origin + QPointF(0, m_y), int(m_pages.size()) + 1);
    m_y += band->height;
    if (band->pageBreakAfter)
        endPage();
    return true;
}

void Report::openPage()
{
    // The page is made before the header is laid, as lay appends to m_current. Header and footer
    // take their height from the sheet's top, not from the detail area's origin, and only their
    // left edge follows it.
    m_current = Page{m_layout.unit, m_layout.pageSize, m_layout.orientation, {}};
    m_pageOpen = true;
    m_y = 0;
    lay(m_layout.pageHeader, QPointF(m_origin.x(), m_layout.pageHeader.top), int(m_pages.size()) + 1);
}

void Report::endPage()
{
    if (!m_pageOpen)
        return;
    // The footer goes in before the page is moved to the list, or it would land in the next page
    // and carry the wrong number. It shows the values as they stand now, the header those of the
    // page's opening.
    lay(m_layout.pageFooter, QPointF(m_origin.x(), m_layout.pageFooter.top), int(m_pages.size()) + 1);
    m_pages.append(std::move(m_current));
    m_current = Page{};
    m_pageOpen = false;
    m_y = 0;
}

QList<Page> Report::takePages()
{
    QList<Page> pages = std::move(m_pages);
    // A moved-from list is not promised to be empty, so it is cleared. Page numbers start again
    // from 1 afterwards, and a page still being filled stays behind.
    m_pages.clear();
    return pages;
}

void Report::assignPageOfPages()
{
    const QString count = QString::number(m_pages.size());
    // The texts were fitted with the placeholder in them, and neither font nor width is reckoned
    // again for the number.
    for (Page &page : m_pages)
        for (PageItem &item : page.items)
            if (item.kind == ControlKind::Text && item.text.contains(kPageCount))
                item.text.replace(kPageCount, count);
}

// Adds the band's visible controls to the page being filled, in their order, which is also the
// order of painting: a later opaque item covers an earlier one.
void Report::lay(const Band &band, const QPointF &at, int pageNumber)
{
    Measure &measure = measureIn(m_layout.unit);
    const FontSpec &bandFont = band.font ? *band.font : m_layout.font;
    for (const Control &control : band.controls) {
        if (control.hidden)
            continue;
        PageItem item;
        item.kind = control.kind;
        item.rect = control.rect.translated(at);
        item.font = control.font ? *control.font : bandFont;
        item.align = control.align;
        item.multiLine = control.multiLine;
        item.opaque = !control.transparent;
        item.fill = control.fill;
        item.frame = control.frame;
        item.pen = control.pen;
        item.name = control.name;
        const QVariant bound = control.name.isEmpty() ? QVariant() : value(control.name);
        // A named text with a caption of its own does not count as a value, though a value set
        // under its name still replaces the caption below.
        item.value = !control.name.isEmpty() && (control.kind == ControlKind::Text ? control.text.isEmpty()
                                                                                  : control.kind != ControlKind::Line &&
                                                                                        control.kind != ControlKind::Box);
        switch (control.kind) {
        case ControlKind::Text: {
            // The small font is chosen by the length of the formatted text, before any shrinking,
            // so shrinking starts from it.
            item.text = bound.isValid() ? formatValue(bound, control.picture) : control.text;
            if (control.smallFont && control.smallAbove > 0 && item.text.size() > control.smallAbove)
                item.font = *control.smallFont;
            // The page count's "?PP?" does not contain "?P?", so it passes this unchanged and
            // waits for assignPageOfPages.
            if (item.text.contains(kPageNumber))
                item.text.replace(kPageNumber, QString::number(pageNumber));
            // A text stays in its box: too long, it prints smaller, and cut only past half its size.
            if (item.rect.width() > 0 && !control.multiLine && !item.text.isEmpty()) {
                const double room = item.rect.width();
                item.font = shrunkToFit(item.font, [&](const FontSpec &f) { return measure.fits(f, item.text, room); });
                item.text = measure.fitted(item.font, item.text, room);
            } else if (item.rect.width() <= 0) {
                // Without a width in the layout, a picture gives one as so many zeros of the font;
                // with no picture width either, the text is as wide as it measures.
                const int chars = pictureWidth(control.picture);
                const double width = chars > 0 ? chars * measure.width(item.font, QStringLiteral("0"))
                                               : measure.width(item.font, item.text);
                item.rect.setWidth(width);
                // An amount wider than its picture prints whole and smaller in the picture's
                // width where it can, rather than as the picture's "#".
                if (chars > 0 && bound.isValid() && control.picture.startsWith(QLatin1String("@n")) &&
                    item.text == QString(item.text.size(), QLatin1Char('#'))) {
                    // The first digits of such a picture are its width: "@n-14.2" becomes
                    // "@n-40.2", so the decimals stay and the amount has room for all its digits.
                    // If it does not fit even at its smallest, the "#" remain.
                    static const QRegularExpression widthOf(QStringLiteral("\\d+"));
                    QString widened = control.picture;
                    if (const auto match = widthOf.match(widened); match.hasMatch())
                        widened.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("40"));
                    const QString whole = formatValue(bound, widened).trimmed();
                    const FontSpec smaller = shrunkToFit(item.font, [&](const FontSpec &f) { return measure.fits(f, whole, width); });
                    if (measure.fits(smaller, whole, width)) {
                        item.font = smaller;
                        item.text = whole;
                    }
                }
                // One of no width of its own ends at its box's edge or the band's.
                const double bandWidth = m_layout.detail.width();
                if (bandWidth > 0 && chars == 0 && !item.text.isEmpty()) {
                    // The point is taken one unit inside the text's corner, so a text starting on
                    // the edge two boxes share belongs to the one to its right or below.
                    const QRectF box = enclosingBox(band, control.rect.topLeft() + QPointF(1, 1), bandWidth);
                    // A box from 100 to 300 leaves a text starting at 120 a room of 180 units.
                    const double room = box.right() - control.rect.x();
                    if (room > 0 && width > room) {
                        const FontSpec own = item.font;
                        item.font = shrunkToFit(own, [&](const FontSpec &f) { return measure.fits(f, item.text, room); });
                        // A caption too long for one line even at its smallest takes two, as
                        // printed forms do, where its box is tall enough; else it is cut.
                        const auto twoLines = [&](const FontSpec &f) {
                            return QSizeF(room, measure.linesHeight(f, 2) * 1.05); // the metrics round each line
                        };
                        const auto fitsTwo = [&](const FontSpec &f) {
                            return control.rect.y() + twoLines(f).height() <= box.bottom() &&
                                   measure.fitsWrapped(f, item.text, twoLines(f));
                        };
                        // Only captions may wrap; a bound value stays on one line and is cut
                        // there.
                        const bool tooLong = !bound.isValid() && !measure.fits(item.font, item.text, room);
                        // Starts again from the full font, so two lines can print larger than the
                        // one line that failed.
                        const FontSpec wrapped = tooLong ? shrunkToFit(own, fitsTwo) : own;
                        if (tooLong && fitsTwo(wrapped)) {
                            // The flag is set on the item alone: paintPage then wraps the text,
                            // while the multi-line fitting below, which asks the control, is not
                            // triggered by it.
                            item.font = wrapped;
                            item.multiLine = true;
                            item.rect.setSize(twoLines(wrapped));
                        } else {
                            item.text = measure.fitted(item.font, item.text, room);
                            item.rect.setWidth(qMin(room, measure.width(item.font, item.text)));
                        }
                    }
                }
            }
            // Reckoned after the fitting, so the height follows the font really used. A multi-line
            // text without a height takes the rest of the band, and at least one line.
            if (item.rect.height() <= 0)
                item.rect.setHeight(control.multiLine ? qMax(band.height - control.rect.y(), measure.lineHeight(item.font))
                                                      : measure.lineHeight(item.font));
            if (control.multiLine && !item.text.isEmpty()) {
                const QSizeF room = item.rect.size();
                item.font = shrunkToFit(item.font, [&](const FontSpec &f) { return measure.fitsWrapped(f, item.text, room); });
            }
            // An empty opaque text is kept, as painting it still covers what lies beneath.
            if (item.text.isEmpty() && !item.opaque)
                continue;
            break;
        }
        case ControlKind::Mark:
            // An unset value reads as an empty text, so it matches only an empty choice. A mark
            // that does not match leaves nothing on the page, while check boxes and radios are
            // kept and differ only in being checked.
            if (bound.toString().trimmed() != control.choice)
                continue;
            item.kind = ControlKind::Text;
            item.text = QStringLiteral("X");
            item.rect.setSize(QSizeF(measure.width(item.font, item.text), measure.lineHeight(item.font)));
            break;
        case ControlKind::CheckBox:
        case ControlKind::Radio:
            item.checked = bound.toString().trimmed() == control.choice;
            break;
        case ControlKind::Line:
        case ControlKind::Box:
            break;
        }
        m_current.items.append(std::move(item));
    }
}

void paintPage(QPainter &painter, const Page &page)
{
    const double perInch = unitsPerInch(page.unit);
    const double sx = painter.device()->logicalDpiX() / perInch;
    const double sy = painter.device()->logicalDpiY() / perInch;
    const auto toDevice = [&](const QRectF &r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    // No line is drawn thinner than 1/150 inch: at 600 dots per inch that is 4 dots, also for a
    // pen of 0.
    const double thinnest = painter.device()->logicalDpiX() / 150.0;
    const auto penOf = [&](double width) {
        QPen pen(Qt::black, qMax(width * sx, thinnest));
        // Qt's default square cap would lengthen each line by half the pen's width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    };

    painter.save();
    const FontSpec *currentFont = nullptr;
    for (const PageItem &item : page.items) {
        const QRectF r = toDevice(item.rect);
        switch (item.kind) {
        case ControlKind::Text:
        case ControlKind::Mark: {
            if (item.opaque)
                painter.fillRect(r, item.fill.isValid() ? item.fill : QColor(Qt::white));
            if (!currentFont || !(*currentFont == item.font)) {
                painter.setFont(qtFont(item.font));
                // Points into the page's items, which do not change while painting; it spares
                // setting the same font again for neighbouring texts.
                currentFont = &item.font;
            }
            painter.setPen(Qt::black);
            int flags = int(item.align);
            if (!(item.align & Qt::AlignVertical_Mask))
                flags |= Qt::AlignTop;
            // A single line was measured (and cut) when it was laid: the device's own
            // metrics, coarser on a screen, must not cut it again.
            flags |= item.multiLine ? Qt::TextWordWrap : Qt::TextSingleLine | Qt::TextDontClip;
            painter.drawText(r, flags, item.text);
            break;
        }
        case ControlKind::Line:
            painter.setPen(penOf(item.pen));
            // The line runs between two corners of its rectangle, so a negative width or height
            // leans it the other way.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ControlKind::Box:
            // The fill comes before the frame, or it would cover the inner half of the pen.
            if (item.fill.isValid())
                painter.fillRect(r, item.fill);
            if (item.frame) {
                painter.setPen(penOf(item.pen));
                // A checked radio leaves a black brush on the painter, so each outlined shape
                // clears it first; without that a following box would print solid black.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        case ControlKind::CheckBox:
            painter.setPen(penOf(item.pen));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            if (item.checked) {
                // A fifth is left free on every side: in a box 100 wide the cross runs from 20 to
                // 80.
                const QRectF inner = r.adjusted(r.width() / 5, r.height() / 5, -r.width() / 5, -r.height() / 5);
                painter.drawLine(inner.topLeft(), inner.bottomRight());
                painter.drawLine(inner.topRight(), inner.bottomLeft());
            }
            break;
        case ControlKind::Radio:
            painter.setPen(penOf(item.pen));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(r);
            if (item.checked) {
                painter.setBrush(Qt::black);
                // A quarter is taken off each side, so the dot is half as wide as the circle.
                painter.drawEllipse(r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4));
            }
            break;
        }
    }
    painter.restore();
}

} // namespace platform::report
