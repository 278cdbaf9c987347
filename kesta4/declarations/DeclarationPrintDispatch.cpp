/*
 * Finds the print procedure for a declaration's kind and template and runs it by name. A fixed
 * table gives each listed pair a plain and an overprint procedure and says what arguments each
 * takes; dispatchedPrint() looks the pair up, and WYDRUK_DEKLARACJI finds the procedure among the
 * exports and calls it. Since the table holds names, a print may be listed before it exists.
 */
#include "DeclarationPrintDispatch.h"

#include "kesta4/common/Exports.h"
#include "lusor1/common/TextUtilities.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/Dialogs.h"

namespace kesta4::declarations {

namespace {

// What a print is called with: nothing, the declaration's kind, or the texts "1" and "1".
enum class Argument { None, Kind, OneOfOne };

// One line of the table. The two argument fields are separate because a plain print and its
// overprint can differ: template 11 gives its plain print the kind and its overprint nothing.
struct DispatchRow {
    const char *kinds;    // "VAT-7|VAT-7K" and the like
    const char *templateId;
    const char *plain;
    const char *overprint;
    Argument plainArgument;
    Argument overprintArgument;
};

// Template 17 has no overprint: both columns name the plain print.
const DispatchRow kDispatch[] = {
    {"VAT-UEK", "41", "PRN_VATUEK_41", "PRN_VATUEK_NADRUK_41", Argument::OneOfOne, Argument::OneOfOne},
    {"VAT-UEK", "42", "PRN_VATUEK_42", "PRN_VATUEK_NADRUK_42", Argument::OneOfOne, Argument::OneOfOne},
    {"VAT-UE", "41", "PRN_VATUE_41", "PRN_VATUE_NADRUK_41", Argument::None, Argument::None},
    {"VAT-UE", "42", "PRN_VATUE_42", "PRN_VATUE_NADRUK_42", Argument::None, Argument::None},
    {"VAT-7|VAT-7K", "1", "PRN_VAT7", "PRN_VAT7_NADRUK", Argument::None, Argument::None},
    {"VAT-7|VAT-7K", "11", "PRN_VAT7_11", "PRN_VAT7_NADRUK_11", Argument::Kind, Argument::None},
    {"VAT-7|VAT-7K", "12", "PRN_VAT7_12", "PRN_VAT7_NADRUK_12", Argument::Kind, Argument::None},
    {"VAT-7|VAT-7K", "13", "PRN_VAT7_13", "PRN_VAT7_NADRUK_13", Argument::Kind, Argument::None},
    {"VAT-7|VAT-7K", "14", "PRN_VAT7_14", "PRN_VAT7_NADRUK_14", Argument::Kind, Argument::Kind},
    {"VAT-7|VAT-7K", "15", "PRN_VAT7_15", "PRN_VAT7_NADRUK_15", Argument::Kind, Argument::Kind},
    {"VAT-7|VAT-7K", "16", "PRN_VAT7_16", "PRN_VAT7_NADRUK_16", Argument::Kind, Argument::Kind},
    {"VAT-7|VAT-7K", "17", "PRN_VAT7_17", "PRN_VAT7_17", Argument::Kind, Argument::Kind},
    {"VAT-7D", "14", "PRN_VAT7D_14", "PRN_VAT7D_NADRUK_14", Argument::None, Argument::None},
    {"VAT-7D", "15", "PRN_VAT7D_15", "PRN_VAT7D_NADRUK_15", Argument::None, Argument::None},
    {"VAT-7D", "16", "PRN_VAT7D_16", "PRN_VAT7D_NADRUK_16", Argument::None, Argument::None},
    {"VAT-7D", "17", "PRN_VAT7D_17", "PRN_VAT7D_17", Argument::None, Argument::None},
};

} // namespace

std::optional<DispatchedPrint> dispatchedPrint(const QString &kind, const QString &templateText, bool overprint)
{
    const QString k = lusor1::clipped(kind);
    const QString t = lusor1::clipped(templateText);
    for (const DispatchRow &row : kDispatch) {
        // The kinds are split and compared whole, so "VAT-7D" does not match "VAT-7|VAT-7K". The
        // template is compared as text too: "01" is not "1".
        if (!QString::fromLatin1(row.kinds).split(QLatin1Char('|')).contains(k) || t != QLatin1String(row.templateId))
            continue;
        // For example "VAT-7K" with "14" and overprint gives PRN_VAT7_NADRUK_14 with the argument
        // "VAT-7K"; "VAT-UEK" with "41", plain, gives PRN_VATUEK_41 with "1" and "1".
        const Argument argument = overprint ? row.overprintArgument : row.plainArgument;
        DispatchedPrint print{QString::fromLatin1(overprint ? row.overprint : row.plain), {}};
        if (argument == Argument::Kind)
            print.arguments = {k};
        else if (argument == Argument::OneOfOne)
            print.arguments = {QStringLiteral("1"), QStringLiteral("1")};
        return print;
    }
    return std::nullopt;
}

QString WYDRUK_DEKLARACJI(const QString &kind, const QString &templateText)
{
    const std::optional<DispatchedPrint> print = dispatchedPrint(kind, templateText, vessa::DEKLARACJE_NADRUK != 0);
    if (!print)
        return {};
    const platform::runtime::ExportedProcedure *procedure = exports().find(print->procedure);
    // The pair is listed but its procedure is not registered: the user is told, and the empty
    // result is the same as for an unlisted pair.
    if (!procedure) {
        platform::ui::information(QStringLiteral("Wydruk %1 nie jest jeszcze dostępny w tej wersji programu.|(%2)")
                                      .arg(lusor1::clipped(kind), print->procedure));
        return {};
    }
    procedure->call(print->arguments);
    return print->procedure;
}

namespace {
const ExportRegistrar dispatchExport(QStringLiteral("WYDRUK_DEKLARACJI"), {QStringLiteral("Rodzaj"), QStringLiteral("Wzorzec")},
                                     [](const QStringList &arguments) { return WYDRUK_DEKLARACJI(arguments.value(0), arguments.value(1)); });
} // namespace

} // namespace kesta4::declarations
