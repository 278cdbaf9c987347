#pragma once

#include "ReportLayout.h"

#include <QHash>
#include <QVariant>

#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace platform::report {

// One thing drawn on a captured page, placed in the report's units from the
// sheet's top-left corner.
struct PageItem {
    ControlKind kind = ControlKind::Text; // Mark is captured as the Text "X"
    QRectF rect;
    QString text;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    bool multiLine = false;
    bool opaque = false;
    QColor fill;
    bool frame = true;
    double pen = 0;
    bool checked = false;
    QString name;       // the control's, for the checks of a laid page
    bool value = false; // it shows a value (a field, a mark), not a caption of the form
};

} // namespace platform::report

// A page holds thousands of items: its list grows by moving their bytes.
Q_DECLARE_TYPEINFO(platform::report::PageItem, Q_RELOCATABLE_TYPE);

namespace platform::report {

// A captured page: the preview, the printer and the PDF all draw it through paintPage.
struct Page {
    Unit unit = Unit::Mil;
    QPageSize size{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<PageItem> items;

    QPageLayout pageLayout() const; // the sheet, no margins
    QSizeF sizeInUnits() const;
};

// A text in a page's footer that stands for the page's number, and one that
// stands for the number of pages (filled in by assignPageOfPages).
inline const QString kPageNumber = QStringLiteral("?P?");
inline const QString kPageCount = QStringLiteral("?PP?");

// The value as the picture shows it: "@s13" cut to 13 characters; "@n-14"
// a whole amount, "@n-14.2" with grosze, grouped by threes with a space, "#"
// filling the width when it does not fit ("_" after "@n" drops the grouping);
// "@d6-" a day number as 31-12-2024; a trailing "b" leaves a zero blank.
QString formatValue(const QVariant &value, const QString &picture);
// How many characters wide a picture is (0 when it sets none).
int pictureWidth(const QString &picture);

// How tall the text is when it wraps at word breaks in the width, in the unit's measure.
double wrappedHeight(Unit unit, const FontSpec &font, const QString &text, double width);

// The report engine: prints bands one after another down the detail area,
// starting a new page when a band does not fit, and keeps the pages.
class Report {
public:
    explicit Report(ReportLayout layout);

    ReportLayout &layout() { return m_layout; }
    const ReportLayout &layout() const { return m_layout; }

    // The detail area's top-left corner in report units; replaces the designed one.
    void setOrigin(const QPointF &origin) { m_origin = origin; }
    QPointF origin() const { return m_origin; }
    double detailHeight() const { return m_layout.detail.height(); }

    // Values of the controls by name; a source answers the names not set here.
    void setValue(const QString &name, const QVariant &value) { m_values.insert(name, value); }
    void setValues(const QHash<QString, QVariant> &values);
    void setValueSource(std::function<QVariant(const QString &name)> source) { m_source = std::move(source); }
    QVariant value(const QString &name) const;

    // Prints the band below the previous one; a band that does not fit in what is
    // left of the detail area starts a new page. False when there is no such band.
    bool print(const QString &bandName);
    // Ends the page being filled (nothing when none is).
    void endPage();
    // Height used on the page being filled, in report units.
    double usedHeight() const { return m_y; }

    bool hasOutput() const { return !m_pages.isEmpty() || m_pageOpen; }
    const QList<Page> &pages() const { return m_pages; }
    QList<Page> takePages();
    // Writes the number of pages wherever a page shows kPageCount.
    void assignPageOfPages();

private:
    void openPage();
    void lay(const Band &band, const QPointF &at, int pageNumber);

    ReportLayout m_layout;
    QPointF m_origin;
    QHash<QString, QVariant> m_values;
    std::function<QVariant(const QString &)> m_source;
    QList<Page> m_pages;
    Page m_current;
    bool m_pageOpen = false;
    double m_y = 0;
};

// Draws a page on the painter's device (a QPrinter, a QPdfWriter, an image),
// the sheet's top-left corner at the device's origin, at the device's resolution.
void paintPage(QPainter &painter, const Page &page);

} // namespace platform::report
