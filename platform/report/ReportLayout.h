#pragma once

#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <optional>

// The page model of the prints: a report is bands of controls placed at exact
// positions, in the report's own units. A layout is data; a print fills it with
// values and prints its bands (see Report).
namespace platform::report {

enum class Unit { Mil, Millimetre }; // thousandths of an inch, or millimetres

double unitsPerInch(Unit unit);

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec &) const = default;
};

enum class ControlKind {
    Text,     // a caption, or the value of its name shown through its picture
    Line,     // from the top-left corner to the bottom-right one of its rectangle
    Box,      // a frame, a shaded box, or both
    CheckBox, // a square, crossed when the value equals `choice`
    Radio,    // a circle, filled when the value equals `choice`
    Mark,     // an "X" alone when the value equals `choice` (overprints)
};

struct Control {
    ControlKind kind = ControlKind::Text;
    QString name;         // the value it shows; open steps change or hide controls by it
    QString text;         // the caption when no value of that name is set
    QString picture;      // "@s13" text cut to 13, "@n-14" / "@n-14.2" amounts, "@d6-" dates; "b" at the end blanks a zero
    QRectF rect;          // from the band's top-left corner; a text of width 0 is as wide as its picture
    std::optional<FontSpec> font; // the band's font otherwise
    Qt::Alignment align = Qt::AlignLeft;
    QColor fill;          // shading of a box, or the ground of an opaque text
    bool frame = true;    // a box draws its border
    double pen = 0;       // line width in report units; 0 is the thinnest the device draws
    QString choice = QStringLiteral("1");
    bool multiLine = false;
    bool transparent = true;
    bool hidden = false;
    // A value longer than this many characters prints in the smaller font (a long name in its box).
    int smallAbove = 0;
    std::optional<FontSpec> smallFont;
};

struct Band {
    QString name;
    double height = 0;
    std::optional<FontSpec> font; // the report's font otherwise
    QList<Control> controls;
    bool pageBreakAfter = false;
    double top = 0; // page header and footer: distance from the top edge of the sheet
    // A band that opens a page may turn it (the landscape sheet of a two-sheet form).
    std::optional<QPageLayout::Orientation> orientation;
};

struct ReportLayout {
    Unit unit = Unit::Mil;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QRectF detail;   // the detail area as designed: its origin is what offsets replace
    FontSpec font;
    Band pageHeader; // printed on every page when it has controls
    Band pageFooter;
    QList<Band> bands;
    QString jobName;
    QString title; // what the preview shows: the form's name ("Deklaracja VAT-7 (13)"); the job name when empty

    Band *band(const QString &name);
    const Band *band(const QString &name) const;
    // Every control of that name, in every band.
    QList<Control *> controls(const QString &name);
};

// Small makers, so that a layout table reads as one line per control.
Control text(double x, double y, double width, const QString &caption, Qt::Alignment align = Qt::AlignLeft);
Control field(const QString &name, double x, double y, double width, const QString &picture,
              Qt::Alignment align = Qt::AlignLeft);
// A value that wraps over as many lines as its rectangle holds.
Control multiLineField(const QString &name, double x, double y, double width, double height);
Control line(double x1, double y1, double x2, double y2, double pen = 0);
Control box(double x, double y, double width, double height, const QColor &fill = {}, bool frame = true);
Control checkBox(const QString &name, double x, double y, double size, const QString &choice = QStringLiteral("1"));
Control radio(const QString &name, double x, double y, double size, const QString &choice);
Control mark(const QString &name, double x, double y, const QString &choice = QStringLiteral("1"));
Control withFont(Control control, const FontSpec &font);
// A framed box of a form with its numbered caption in the top-left corner and the value it holds.
QList<Control> formBox(const QRectF &rect, const QString &caption, const FontSpec &captionFont, const Control &value);

} // namespace platform::report
