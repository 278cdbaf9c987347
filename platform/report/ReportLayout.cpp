/*
 * Finds bands and controls of a layout by name and builds the controls that layout tables consist
 * of. The makers set what their kind needs and leave the rest at Control's defaults; the richer
 * ones start from a simpler one and adjust it. The lookups return pointers into the layout's own
 * lists, so a print can change controls in place.
 */
#include "ReportLayout.h"

namespace platform::report {

double unitsPerInch(Unit unit)
{
    return unit == Unit::Mil ? 1000.0 : 25.4;
}

// Returns the first match in bands, or null; the page header and footer are not searched. Adding
// or removing bands can invalidate the pointer.
Band *ReportLayout::band(const QString &name)
{
    for (Band &b : bands)
        if (b.name == name)
            return &b;
    return nullptr;
}

const Band *ReportLayout::band(const QString &name) const
{
    return const_cast<ReportLayout *>(this)->band(name);
}

// Unlike band(), this covers the page header and footer as well, and returns all matches, since
// several controls may show one value.
QList<Control *> ReportLayout::controls(const QString &name)
{
    QList<Control *> found;
    const auto collect = [&](Band &b) {
        for (Control &c : b.controls)
            if (c.name == name)
                found << &c;
    };
    collect(pageHeader);
    collect(pageFooter);
    for (Band &b : bands)
        collect(b);
    return found;
}

Control text(double x, double y, double width, const QString &caption, Qt::Alignment align)
{
    Control c;
    c.text = caption;
    c.rect = QRectF(x, y, width, 0);
    c.align = align;
    return c;
}

Control field(const QString &name, double x, double y, double width, const QString &picture, Qt::Alignment align)
{
    Control c;
    c.name = name;
    c.picture = picture;
    c.rect = QRectF(x, y, width, 0);
    c.align = align;
    return c;
}

Control multiLineField(const QString &name, double x, double y, double width, double height)
{
    Control c = field(name, x, y, width, {});
    c.rect.setHeight(height);
    c.multiLine = true;
    return c;
}

Control line(double x1, double y1, double x2, double y2, double pen)
{
    Control c;
    c.kind = ControlKind::Line;
    // The corners are kept as given, so a line drawn upwards has a negative height: from y 50 to y
    // 20 it is -30. Normalizing the rectangle would flip a slanted line.
    c.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    c.pen = pen;
    return c;
}

Control box(double x, double y, double width, double height, const QColor &fill, bool frame)
{
    Control c;
    c.kind = ControlKind::Box;
    c.rect = QRectF(x, y, width, height);
    c.fill = fill;
    c.frame = frame;
    return c;
}

Control checkBox(const QString &name, double x, double y, double size, const QString &choice)
{
    Control c;
    c.kind = ControlKind::CheckBox;
    c.name = name;
    c.rect = QRectF(x, y, size, size);
    c.choice = choice;
    return c;
}

Control radio(const QString &name, double x, double y, double size, const QString &choice)
{
    Control c = checkBox(name, x, y, size, choice);
    c.kind = ControlKind::Radio;
    return c;
}

Control mark(const QString &name, double x, double y, const QString &choice)
{
    Control c;
    c.kind = ControlKind::Mark;
    c.name = name;
    c.rect = QRectF(x, y, 0, 0);
    c.choice = choice;
    return c;
}

Control withFont(Control control, const FontSpec &font)
{
    control.font = font;
    return control;
}

// The inset is in report units: a box 1000 wide at (0, 0) gets its caption at (60, 30), 880 wide.
// The value is passed through with its own position, which is not shifted into the box.
QList<Control> formBox(const QRectF &rect, const QString &caption, const FontSpec &captionFont, const Control &value)
{
    constexpr double inset = 60;
    return {box(rect.x(), rect.y(), rect.width(), rect.height()),
            withFont(text(rect.x() + inset, rect.y() + inset / 2, rect.width() - 2 * inset, caption), captionFont), value};
}

} // namespace platform::report
