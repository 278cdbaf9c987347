#pragma once

#include "ReportLayout.h"

#include <QHash>
#include <QString>

#include <functional>

// Report layouts kept as text files, one line per setting or control, so that
// a family of near-identical forms is data: a layout may include another and
// say only how it differs (moved fields, other captions, dropped boxes).
//
//   # a comment
//   unit mil | mm                      detail X Y W H          font FONT
//   job NAME                           include LAYOUT
//   title "text" ["variant's text"]    the preview's title (the form's name), and the variant's
//   band NAME HEIGHT [FONT]            the band the next controls go to (made, or picked when it exists)
//   text X Y W "caption" [name=N] [font=FONT] [align=l|c|r]
//   field NAME X Y W PICTURE [align=..] [font=FONT] [small=CHARS:FONT] [h=H] [box=NUMBER]
//                                      a field replaces the value of that name laid before (moved or restyled)
//   grid LABELX BASEX TAXX             here go the cells of the band's numbered amounts, laid out from
//                                      the fields at the end of the reading (so moved fields move their cells);
//                                      a grey label cell holds the row's caption, the value named by
//                                      rowCaptionName of the row's first field, unless the layout writes one there
//   box X Y W H [fill=RRGGBB] [frame=0] [pen=P] [name=N]      line X1 Y1 X2 Y2 [pen=P] [name=N]
//   radio NAME X Y SIZE CHOICE          check NAME X Y SIZE [CHOICE]      mark NAME X Y [CHOICE] [font=FONT]
//   variant NAME "text"                what the named caption shows in the layout's variant (a kind of form)
//   hide NAME…   drop NAME…            hides, or removes, every control of those names
//   retext "old" "new"                 another caption for every fixed text that reads "old"
//   strip                              keeps only the values and the marks (an overprint of a plain form)
//   marks                              radios and check boxes print as marks alone
//
// FONT is family/points[/b][/i] ("Arial/6/b"); texts are in double quotes, a
// doubled quote standing for one.
namespace platform::report {

// The value that captions the grid row of a field ("V20" → "ROW_V20").
QString rowCaptionName(const QString &field);

struct LayoutFile {
    ReportLayout layout;
    QHash<QString, QString> variantTexts; // control name → text of the variant
    QString variantTitle;                 // the preview's title in the variant; the layout's when empty
    QStringList bandOrder() const;
};

// Reads a layout; `load` answers the text of an included layout by its name
// (empty when there is none). On a fault the answer is empty and `error` names
// the layout and the line.
std::optional<LayoutFile> readLayout(const QString &name, const std::function<QString(const QString &name)> &load,
                                     QString *error = nullptr);

// The layouts of a folder (a resource folder such as ":/kesta4/vat7_print"):
// NAME.layout, includes from the same folder.
std::optional<LayoutFile> readLayoutFile(const QString &folder, const QString &name, QString *error = nullptr);

} // namespace platform::report
