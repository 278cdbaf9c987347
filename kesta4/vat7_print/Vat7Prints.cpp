/*
 * Joins a VAT-7 return with a layout file and hands the result to printDeclaration. formPrint
 * builds the part common to every form and keeps the layouts it has read in a cache shared by all
 * calls; vat7Print chooses the layout by template and mode and, for the plain print, adds the row
 * captions. The PRN_ procedures, printVat7Return and the exports offered to the host all end in
 * runPrint. When no print can be built, runPrint sets vessa::GLOBALRESPONSE to RequestCancelled
 * and answers that value.
 */
#include "Vat7Prints.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/Vat7EntryWindows.h"
#include "product/vessa/Vessa.h"

#include "platform/report/LayoutFile.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace kesta4 {

using platform::report::LayoutFile;
using vat7::ReturnInHand;

namespace {

// The leading ":/" makes this a path in the Qt resource system, not a folder on disk.
const QString kLayoutFolder = QStringLiteral(":/kesta4/vat7_print/layouts");

// The layout file of a print: vat7_17, vat7_15_nadruk; template 1 is vat7_01.
QString layoutName(int templateNumber, bool overprint)
{
    return QStringLiteral("vat7_%1%2").arg(templateNumber, 2, 10, QLatin1Char('0')).arg(overprint ? QStringLiteral("_nadruk") : QString());
}

// A box field of the layouts ("V20A") as the return names it ("20a").
QVariant boxValue(const ReturnInHand &declaration, const QString &name)
{
    // The pattern is anchored at both ends, so only a V, digits and an optional capital A count as
    // a box. Any other name gives an invalid QVariant, as does a number that boxDefinition does
    // not know.
    static const QRegularExpression boxName(QStringLiteral("^V(\\d+)(A?)$"));
    const auto match = boxName.match(name);
    if (!match.hasMatch())
        return {};
    // V20A gives "20" and "A", joined to "20a"; V20 gives "20", because the optional group then
    // captures an empty string.
    const QString field = match.captured(1) + match.captured(2).toLower();
    const vat7::BoxDefinition *box = vat7::boxDefinition(field);
    if (!box)
        return {};
    // Some forms mark a choice in a box that the store keeps as an amount: 1.00 is the choice 1.
    if (box->type == vat7::BoxType::Amount) {
        const platform::text::Decimal amount = declaration.amount(field);
        // A whole amount loses its decimals and any other keeps two: 1.00 prints as 1, 1.50 as
        // 1.50. The test is on the value, so it holds for every amount box and not just for those
        // that mark a choice.
        return amount.rounded(0) == amount ? amount.toString(0) : amount.toString(2);
    }
    return declaration.text(field);
}

} // namespace

void addRowCaptions(DeclarationPrint &print, const vat7::EntryTemplate &entry)
{
    // A note the form prints under a row's caption is not said twice: the caption leaves it out.
    QHash<QString, QStringList> notes;
    // Pairs the controls within one band only. A note is an unnamed control with text whose top
    // left corner meets the caption's bottom left corner, the horizontal and vertical offsets
    // adding up to less than 1. Moving or naming such a control in a layout therefore changes
    // which captions are shortened.
    for (const platform::report::Band &band : print.layout.bands)
        for (const platform::report::Control &caption : band.controls)
            for (const platform::report::Control &note : band.controls)
                if (!caption.name.isEmpty() && note.name.isEmpty() && !note.text.isEmpty() &&
                    (note.rect.topLeft() - caption.rect.bottomLeft()).manhattanLength() < 1)
                    notes[caption.name] << note.text;
    const QHash<QString, QString> captions = vat7::rowCaptions(entry);
    for (auto it = captions.cbegin(); it != captions.cend(); ++it) {
        // Goes the opposite way to boxValue: a key such as 20a becomes V20A, the spelling of the
        // layouts, and rowCaptionName derives the label cell's name from it. The notes above are
        // filed under that same cell name, so both lookups must use it.
        const QString name = platform::report::rowCaptionName(QLatin1Char('V') + it.key().toUpper());
        QString caption = it.value();
        // Every occurrence of the note's text is cut out, and trimming after each cut leaves no
        // blanks at the ends. A caption without notes gets an empty list here and stays as it is.
        for (const QString &note : notes.value(name))
            caption = caption.remove(note).trimmed();
        print.openTexts.insert(name, caption);
    }
}

bool hasVat7Print(int templateNumber)
{
    return templateNumber == 1 || (templateNumber >= 11 && templateNumber <= 17);
}

bool hasVat7Overprint(int templateNumber)
{
    return hasVat7Print(templateNumber) && templateNumber != 17;
}

std::optional<DeclarationPrint> formPrint(const QString &layout, const ReturnInHand &declaration, QString *error)
{
    // Read once: every print of a form stands on the same layout.
    static QMutex guard;
    // Keyed by layout name and kept until the program ends. Each access must hold the guard, since
    // the map is shared by all callers.
    static QHash<QString, LayoutFile> read;
    std::optional<LayoutFile> file;
    {
        // The lock covers just the lookup and the copy, so the file is read without it. Two
        // threads may then read the same layout at once; the later insert simply replaces the
        // earlier entry.
        QMutexLocker lock(&guard);
        if (const auto it = read.constFind(layout); it != read.constEnd())
            file = *it;
    }
    if (!file) {
        file = platform::report::readLayoutFile(kLayoutFolder, layout, error);
        // A failed read is not remembered, so the next call for this layout tries again.
        if (!file)
            return std::nullopt;
        QMutexLocker lock(&guard);
        // The cache must get its copy before the layout is moved out of the file further down.
        read.insert(layout, *file);
    }
    DeclarationPrint print;
    print.jobName = file->layout.jobName;
    print.documentName = vat7::documentName(declaration);
    print.pageBands = file->bandOrder();
    print.vat7kTexts = file->variantTexts;
    print.vat7kTitle = file->variantTitle;
    // The job name is taken from this layout above, so the move has to stay after it.
    print.layout = std::move(file->layout);
    // Values are fetched by name when the print asks for them. The lambda owns its copy of the
    // return, so it does not depend on the caller's object still existing.
    print.values = [copy = declaration](const QString &name) { return boxValue(copy, name); };
    return print;
}

std::optional<DeclarationPrint> vat7Print(int templateNumber, bool overprint, const ReturnInHand &declaration, QString *error)
{
    // The mode decides which test applies: template 17 passes as a plain print and is refused as
    // an overprint. `error` is left untouched on this path.
    if (overprint ? !hasVat7Overprint(templateNumber) : !hasVat7Print(templateNumber))
        return std::nullopt;
    std::optional<DeclarationPrint> print = formPrint(layoutName(templateNumber, overprint), declaration, error);
    // Template 1's prints have no PDF step: their preview is always shown.
    if (print) {
        print->pdfStep = templateNumber != 1;
        print->overprint = overprint;
        // The captions need the bands of the layout, so they are added once formPrint has filled
        // it.
        if (!overprint)
            addRowCaptions(*print, vat7::vat7EntryTemplate(templateNumber));
    }
    return print;
}

namespace {

int runPrint(int templateNumber, bool overprint, const ReturnInHand &declaration, const QString &kind = {})
{
    QString error;
    const std::optional<DeclarationPrint> print = vat7Print(templateNumber, overprint, declaration, &error);
    if (!print) {
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
        qWarning("VAT-7 print of template %d: %s", templateNumber, qPrintable(error));
        return vessa::GLOBALRESPONSE;
    }
    return printDeclaration(*print, kind);
}

} // namespace

int PRN_VAT7(const ReturnInHand &declaration) { return runPrint(1, false, declaration); }
int PRN_VAT7_NADRUK(const ReturnInHand &declaration) { return runPrint(1, true, declaration); }
int PRN_VAT7_11(const ReturnInHand &declaration, const QString &kind) { return runPrint(11, false, declaration, kind); }
int PRN_VAT7_NADRUK_11(const ReturnInHand &declaration) { return runPrint(11, true, declaration); }
int PRN_VAT7_12(const ReturnInHand &declaration, const QString &kind) { return runPrint(12, false, declaration, kind); }
int PRN_VAT7_NADRUK_12(const ReturnInHand &declaration) { return runPrint(12, true, declaration); }
int PRN_VAT7_13(const ReturnInHand &declaration, const QString &kind) { return runPrint(13, false, declaration, kind); }
int PRN_VAT7_NADRUK_13(const ReturnInHand &declaration) { return runPrint(13, true, declaration); }
int PRN_VAT7_14(const ReturnInHand &declaration, const QString &kind) { return runPrint(14, false, declaration, kind); }
int PRN_VAT7_NADRUK_14(const ReturnInHand &declaration, const QString &) { return runPrint(14, true, declaration); }
int PRN_VAT7_15(const ReturnInHand &declaration, const QString &kind) { return runPrint(15, false, declaration, kind); }
int PRN_VAT7_NADRUK_15(const ReturnInHand &declaration, const QString &) { return runPrint(15, true, declaration); }
int PRN_VAT7_16(const ReturnInHand &declaration, const QString &kind) { return runPrint(16, false, declaration, kind); }
int PRN_VAT7_NADRUK_16(const ReturnInHand &declaration, const QString &) { return runPrint(16, true, declaration); }
int PRN_VAT7_17(const ReturnInHand &declaration, const QString &kind) { return runPrint(17, false, declaration, kind); }

int printVat7Return(const ReturnInHand &declaration, const QString &kind, bool overprint)
{
    const int templateNumber = declaration.GLO_ID_DEKLARACJE_WZORZEC;
    if (!hasVat7Print(templateNumber)) {
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
        return vessa::GLOBALRESPONSE;
    }
    // Template 17 asked for as an overprint gives false here, so it goes out as the plain print
    // and keeps its kind.
    const bool over = overprint && hasVat7Overprint(templateNumber);
    // The overprints of templates 1, 11, 12 and 13 are one sheet for both kinds and take none.
    return runPrint(templateNumber, over, declaration, over ? QString() : kind);
}

namespace {

// The host opens each print on the return in hand, the kind as its argument.
struct PrintExport {
    const char *name;
    int templateNumber;
    bool overprint;
    // True registers one parameter with the host; false makes the print run with an empty kind.
    bool takesKind;
};
constexpr PrintExport kPrintExports[] = {
    {"PRN_VAT7", 1, false, false},          {"PRN_VAT7_NADRUK", 1, true, false},     {"PRN_VAT7_11", 11, false, true},
    {"PRN_VAT7_NADRUK_11", 11, true, false}, {"PRN_VAT7_12", 12, false, true},        {"PRN_VAT7_NADRUK_12", 12, true, false},
    {"PRN_VAT7_13", 13, false, true},        {"PRN_VAT7_NADRUK_13", 13, true, false}, {"PRN_VAT7_14", 14, false, true},
    {"PRN_VAT7_NADRUK_14", 14, true, true},  {"PRN_VAT7_15", 15, false, true},        {"PRN_VAT7_NADRUK_15", 15, true, true},
    {"PRN_VAT7_16", 16, false, true},        {"PRN_VAT7_NADRUK_16", 16, true, true},  {"PRN_VAT7_17", 17, false, true},
};

// The lambda runs once during static initialisation, so the prints are registered without a call
// from elsewhere, and the vector keeps the registrars for the life of the program.
const std::vector<ExportRegistrar> printExports = [] {
    std::vector<ExportRegistrar> registered;
    for (const PrintExport &e : kPrintExports) {
        const QStringList parameters =
            e.takesKind ? QStringList{QStringLiteral("Rodzaj (VAT-7 lub VAT-7K)")} : QStringList{};
        registered.emplace_back(QString::fromLatin1(e.name), parameters, [e](const QStringList &arguments) {
            // The return's own kind: a VAT-7K prints as one whatever kind the caller named.
            const auto kind = vat7::kindForPrint(e.overprint, {e.templateNumber}, {vat7::kKindVat7, vat7::kKindVat7K});
            // Without a result nothing is printed. An empty kind lets the host's argument decide,
            // which is itself empty when none was passed; a kind that is named wins over the
            // argument.
            if (kind)
                runPrint(e.templateNumber, e.overprint, vat7::returnInHand(),
                         !e.takesKind ? QString() : kind->isEmpty() ? arguments.value(0) : *kind);
            return QString();
        });
    }
    return registered;
}();

} // namespace

} // namespace kesta4
