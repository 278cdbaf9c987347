#pragma once

#include <QString>
#include <QStringList>

// The typefaces the prints draw with. Layouts name the families of the paper
// forms (Arial, Courier, Times New Roman); the report engine draws them with the
// metric-compatible faces the program installs, loaded from their own files and
// asked for by their own names, so a page is the same whatever other fonts the
// machine has and whichever of them its font configuration prefers.
namespace platform::report {

// The family the report engine draws a layout's family with: "Arial" →
// "Liberation Sans", "Courier" → "Liberation Mono"; another family as it is.
// The first call loads the faces' files.
QString reportFamily(const QString &layoutFamily);

// Where a face's file was found ("LiberationSans-Bold.ttf"), empty when it was not.
QString reportFontFile(const QString &fileName);

// The package that brings the faces, as the machine's installer names it.
inline const QString kReportFontPackage = QStringLiteral("fonts-liberation2");

// The families whose faces were not all found ("Liberation Mono"); empty when
// every print can be drawn as laid out. Drawn with another family, the forms'
// texts leave their cells: a print is refused while this is not empty.
QStringList missingReportFamilies();
// The refusal the user reads, naming the families and the package; empty when none is missing.
QString missingReportFontsMessage();

// The folders the faces are looked for in (each searched through, the known
// folders of the package first); empty: the machine's font folders. The next
// lookup starts afresh.
void setReportFontFolders(const QStringList &folders);

} // namespace platform::report
