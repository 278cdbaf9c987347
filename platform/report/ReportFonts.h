#pragma once

#include <QString>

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

} // namespace platform::report
