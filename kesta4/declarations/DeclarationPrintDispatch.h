#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// WYDRUK_DEKLARACJI: the one print of a declaration's kind and template, plain
// or overprint as DEKLARACJE_NADRUK says. The prints read a copy of the
// declaration in hand taken when they start, on the caller's thread, so a
// browser that loads the next declaration cannot change a print under way.
namespace kesta4::declarations {

struct DispatchedPrint {
    QString procedure;      // the print procedure's exported name
    QStringList arguments;  // as it takes them
};

// The print for the kind and template (compared as texts, case counting,
// trailing blanks not); nullopt for a pair the table does not list.
std::optional<DispatchedPrint> dispatchedPrint(const QString &kind, const QString &templateText, bool overprint);

// Runs the print and returns its name; empty when the pair has none. A print
// not built yet says so.
QString WYDRUK_DEKLARACJI(const QString &kind, const QString &templateText);

} // namespace kesta4::declarations
