/*
 * Exports one declaration as XML, either to a file or into the e-declaration library. The export
 * routine checks that the version has an e-declaration, presets the name and annex flags, shows
 * the dialog, asks the remaining questions and only then generates the XML. These steps
 * communicate through the shared state behind edeclarationExport(): the presets and the dialog
 * write it, the procedure arguments and the document storage read it. The order therefore matters:
 * presets before the dialog is built, arguments after it is accepted.
 */
#include "EDeclarationExport.h"

#include "EDeclarationDocuments.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/common/XmlWriters.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta4::declarations {

namespace ui = platform::ui;
using platform::text::Date;

namespace {

// An exact comparison: case and surrounding blanks count, so "vat-7" does not match.
bool isVat7Kind(const QString &kind)
{
    return kind == QLatin1String("VAT-7") || kind == QLatin1String("VAT-7K") || kind == QLatin1String("VAT-7D");
}

// The description heads, the period kind each names, and the boxes that preset
// the annex flags (VAT-ZZ, VAT-ZT, ORD-ZU, VAT-ZD; 0 none) by template. The
// ORD-ZU box is the purpose: a correction (2) takes its ORD-ZU when that holds
// a text.
struct KindRow {
    const char *kind;
    // True when the kind is settled by month. The export compares it with the view the user has
    // open to decide whether the period belongs in the description.
    bool months;
    // presetAnnexFlags walks these four places in step with its own array of flags, so a change of
    // order here needs the same change there.
    int boxes17[4];
    int boxes15[4]; // templates 15 and 16
    int boxes14[4];
};
// The empty braces fill the VAT-UE and VAT-UEK arrays with zeros, so these kinds never get an
// annex flag preset.
const KindRow kKinds[] = {
    {"VAT-7", true, {71, 72, 7, 73}, {71, 72, 7, 0}, {67, 68, 7, 0}},
    {"VAT-7K", false, {71, 72, 7, 73}, {71, 72, 7, 0}, {67, 68, 7, 0}},
    {"VAT-7D", false, {77, 78, 7, 80}, {77, 78, 7, 0}, {73, 74, 7, 0}},
    {"VAT-UE", false, {}, {}, {}},
    {"VAT-UEK", false, {}, {}, {}},
};

// Case is ignored but blanks are not. The result points into the constant table, so nobody has to
// free it; an unknown kind gives null, which callers must test.
const KindRow *kindRow(const QString &kind)
{
    for (const KindRow &k : kKinds)
        if (kind.toUpper() == QLatin1String(k.kind))
            return &k;
    return nullptr;
}

// Drops the hyphens and upper-cases the rest: "VAT-7K" gives "pr_xml_VAT7K", "VAT-UE" gives
// "pr_xml_VATUE".
QString procedureOf(const QString &kind)
{
    return QStringLiteral("pr_xml_") + QString(kind).remove(QLatin1Char('-')).toUpper();
}

// The arguments are positional. The VAT-7 family passes six, for example id, office code, 1, 0, 0,
// 0 when only VAT-ZZ is attached; other kinds pass just the first two. The values are read from
// the shared state at the moment of the call, so call this after the dialog has closed.
QVariantList callArguments(const DeclarationRow &row)
{
    const EDeclarationExport &e = edeclarationExport();
    QVariantList arguments{row.id, e.EDEK_KOD_URZEDU};
    if (isVat7Kind(row.kind.toUpper()))
        arguments << int(e.G_DOLACZ_VAT_ZZ) << int(e.G_DOLACZ_VAT_ZT) << int(e.G_DOLACZ_ORD_ZU) << int(e.G_DOLACZ_VAT_ZD);
    return arguments;
}

// Day and month are not padded: 5 March 2024 reads "5-3-2024".
QString dayText(int day)
{
    int y = 0, m = 0, d = 0;
    Date::split(day, &y, &m, &d);
    return QStringLiteral("%1-%2-%3").arg(d).arg(m).arg(y);
}

// The export folder under the documents folder, made when missing; empty (told) when it cannot be.
QString exportFolder()
{
    const QString documents = vessa::GGG_CUDOCUMENTS;
    // Blank is tested separately because QDir takes an empty path as the current directory, which
    // would pass the existence test. The documents folder itself is never created, only the
    // folders below it.
    if (documents.trimmed().isEmpty() || !QDir(documents).exists()) {
        ormit::MSG_INF(QStringLiteral("Nie można wykonać eksportu do pliku. Nie istnieje następująca lokalizacja \"%1\".").arg(documents));
        return {};
    }
    const QString folder = QDir(documents).filePath(QStringLiteral("Pliki programu ZQ-Telvo/e-Deklaracje/Fir%1").arg(vessa::DANE_ID_FIRMY));
    if (!QDir().mkpath(folder) || !QDir(folder).exists()) {
        ormit::MSG_INF(QStringLiteral("Nie można wykonać eksportu do pliku. Nie można utworzyć następującej lokalizacji \"%1\".")
                           .arg(QDir::toNativeSeparators(folder)));
        return {};
    }
    return folder;
}

// Box values are stored as text. Blank or non-numeric text converts to 0, so such a box matches
// neither the 1 nor the 2 that callers look for.
double boxNumber(platform::sql::Database &db, qint64 declaration, int box)
{
    return db.scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = ?"),
                     {declaration, QString::number(box)})
        .toString()
        .trimmed()
        .toDouble();
}

// The question before an e-declaration leaves telling the taxpayer otherwise
// than the return prints it. False when the user stops the export.
bool identificationConfirmed(platform::sql::Database &db, const DeclarationRow &row)
{
    QStringList differences;
    // The first column of each returned row is one difference, and no rows means nothing to ask.
    // An SqlError stops the export, since the comparison could not be made.
    try {
        for (const QVariantList &difference : db.call(QStringLiteral("pr_xml_roznice_podmiotu"), {row.id}).rows)
            differences << difference.value(0).toString();
    } catch (const platform::sql::SqlError &error) {
        ormit::MSG_OST(error.text());
        return false;
    }
    return differences.isEmpty()
           || ui::question(QStringLiteral("Dane podatnika w e-deklaracji różnią się od wydrukowanych na deklaracji:|%1|Czy mimo to "
                                          "wykonać eksport?")
                               .arg(differences.join(QLatin1Char('|'))),
                           ui::kButtonsYesNo, 2)
                  == 1;
}

// The questions before a VAT-7 family e-declaration leaves: with the annexes
// ticked, a correction without its ORD-ZU, a refund request with a return
// that shows no refund; then a taxpayer told otherwise than printed. False
// when the user stops the export.
bool exportConfirmed(platform::sql::Database &db, const DeclarationRow &row)
{
    // Kinds outside the VAT-7 family pass at once, without even the comparison of taxpayer data.
    // For the others the questions come one after another, and the first refusal ends the export
    // without asking the rest.
    const QString kind = lusor1::clipped(row.kind).toUpper();
    if (!isVat7Kind(kind))
        return true;
    const EDeclarationExport &e = edeclarationExport();
    // Box 7 holding 2 marks a correction. The flag is the one left by the dialog, so the question
    // appears both when the user unticked ORD-ZU and when the preset found no justification text.
    if (boxNumber(db, row.id, 7) == 2 && !e.G_DOLACZ_ORD_ZU
        && ui::question(QStringLiteral("Deklaracja jest korektą, a nie dołączono do niej załącznika ORD-ZU z uzasadnieniem "
                                       "przyczyn korekty. Czy mimo to wykonać eksport?"),
                        ui::kButtonsYesNo, 2)
               != 1)
        return false;
    // The callback hands over the raw text of whichever box the check asks for. An empty warning
    // means there is nothing to confirm; otherwise the warning itself becomes the first part of
    // the question.
    const QString warning = vat7::refundRequestWarning(row.templateId, kind, e.G_DOLACZ_VAT_ZZ, e.G_DOLACZ_VAT_ZT, [&](int n) {
        return db.scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = ?"),
                         {row.id, QString::number(n)})
            .toString();
    });
    if (!warning.isEmpty() && ui::question(warning + QStringLiteral(" Czy mimo to wykonać eksport?"), ui::kButtonsYesNo, 2) != 1)
        return false;
    return identificationConfirmed(db, row);
}

} // namespace

// The parts of the date run together unpadded and the time is appended as its plain number: kind
// VAT-7, 5 March 2024 and time 4000000 give "VAT-7_532024_4000000".
QString defaultExportName(const QString &kind, int day, int time)
{
    int y = 0, m = 0, d = 0;
    Date::split(day, &y, &m, &d);
    return QStringLiteral("%1_%2%3%4_%5").arg(lusor1::clipped(kind)).arg(d).arg(m).arg(y).arg(time);
}

void presetAnnexFlags(platform::sql::Database &db, const DeclarationRow &row)
{
    EDeclarationExport &e = edeclarationExport();
    // The state outlives a single export, so the flags of the previous declaration are cleared
    // first. The early returns below, for an unknown kind or template, then leave all annexes off.
    e.G_DOLACZ_VAT_ZZ = e.G_DOLACZ_VAT_ZT = e.G_DOLACZ_ORD_ZU = e.G_DOLACZ_VAT_ZD = false;
    const KindRow *k = kindRow(row.kind);
    if (!k)
        return;
    // The box numbers depend on the template: VAT-ZZ on a VAT-7 is box 71 in templates 15 to 17
    // but box 67 in template 14. Any other template has no list, and so no annexes.
    const int *boxes = row.templateId == 17 ? k->boxes17 : (row.templateId == 15 || row.templateId == 16) ? k->boxes15
                       : row.templateId == 14                                     ? k->boxes14
                                                                                  : nullptr;
    if (!boxes)
        return;
    bool *flags[] = {&e.G_DOLACZ_VAT_ZZ, &e.G_DOLACZ_VAT_ZT, &e.G_DOLACZ_ORD_ZU, &e.G_DOLACZ_VAT_ZD};
    // A VAT-7 on template 17 sets VAT-ZZ when box 71 is 1, VAT-ZT when box 72 is 1, ORD-ZU when
    // box 7 is 2 and VAT-ZD when box 73 is 1. Index 2 is ORD-ZU, hence its different value. A box
    // number of 0, such as VAT-ZD on template 15, is skipped and its flag stays off.
    for (int i = 0; i < 4; ++i)
        if (boxes[i] > 0)
            *flags[i] = boxNumber(db, row.id, boxes[i]) == (i == 2 ? 2 : 1);
    // Being a correction is not enough: the flag is taken back when field 13 of the stored ORD-ZU
    // annex is blank, so that an empty justification is not attached. The query runs only for
    // corrections.
    if (e.G_DOLACZ_ORD_ZU)
        e.G_DOLACZ_ORD_ZU = !db.scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_ZALACZNIK WHERE ID_DEKLARACJE_NAG = ? "
                                                      "AND TYP = 'ORD-ZU' AND NR_POLA = '13'"),
                                       {row.id})
                                .toString()
                                .trimmed()
                                .isEmpty();
}

// Mode 1 prepares a document for the database; any other mode exports to a file. The fields start
// from the shared export state, which must therefore be preset before construction. Edits are
// written back at once rather than on acceptance, so cancelling does not undo them; the next
// export sets the name and flags anew.
ExportXmlDialog::ExportXmlDialog(int mode, const QString &description, const QString &creation, const QString &kind, Services services,
                                 QWidget *parent)
    : platform::ui::Window(QStringLiteral("Export_XML_eDeklaracje"), std::move(services), parent), m_mode(mode)
{
    const bool database = mode == 1;
    setWindowTitle(database ? QStringLiteral("Przygotowanie elektronicznej wersji deklaracji") : QStringLiteral("Eksport do pliku XML"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(database ? QStringLiteral("Przygotowanie elektronicznej") : QStringLiteral("Eksport do pliku XML"), this);
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    heading->setFont(big);
    layout->addWidget(heading);
    if (database) {
        auto *second = new QLabel(QStringLiteral("wersji deklaracji"), this);
        second->setFont(big);
        layout->addWidget(second);
    }
    layout->addWidget(new QLabel(description, this));
    layout->addWidget(new QLabel(creation, this));
    m_office = new QLabel(this);
    m_code = new QLabel(this);
    layout->addWidget(m_office);
    layout->addWidget(m_code);
    const QStringList lines = database
                                  ? QStringList{QStringLiteral("Przygotowanie wersji elektronicznej deklaracji umożliwi wysłanie jej z modułu"),
                                                QStringLiteral("e-Deklaracji na serwer Ministerstwa Finansów. Jeżeli jest to ostateczna wersja deklaracji,"),
                                                QStringLiteral("przyciśnij 'Wykonaj', jeżeli nie, wycofaj się i przyciśnij 'Anuluj'. Po wysłaniu"),
                                                QStringLiteral("deklaracji na serwer Ministerstwa, zmiana danych nie będzie możliwa.")}
                                  : QStringList{QStringLiteral("Zalecamy zmianę metody zapisu i obsługi e-Deklarcji z 'zapisu w pliku XML'"),
                                                QStringLiteral("na 'zapis w bazie danych'. Zapis danych w bazie poprawi funkcjonalność"),
                                                QStringLiteral("modułu e-deklaracji, dostęp do deklaracji oraz zarządzanie nimi możliwe będzie"),
                                                QStringLiteral("z dowolnej stacji roboczej, w której zainstalowany jest program ZQ-Telvo."),
                                                QStringLiteral("Dodatkowe korzyści to, archiwizacja deklaracji równocześnie"),
                                                QStringLiteral("z danymi programu a także znaczne poprawienie ochrony danych firmy.")};
    for (const QString &line : lines)
        layout->addWidget(new QLabel(line, this));

    m_annexes = new QGroupBox(QStringLiteral("Eksportuj załączniki ..."), this);
    auto *annexGroupLayout = new QVBoxLayout(m_annexes);
    auto *annexLayout = new QHBoxLayout;
    annexGroupLayout->addLayout(annexLayout);
    EDeclarationExport &e = edeclarationExport();
    // The return's own boxes say which requests and notices go with it, so
    // those boxes show the preset and cannot be changed: a file never claims
    // an annex it lacks, nor carries one the return does not count. ORD-ZU is
    // counted by no box: a correction with its justification may leave
    // without it (the export asks).
    const struct {
        QCheckBox **box;
        const char *text, *tip;
        bool *flag;
        bool mayBeLeftOut;
    } boxes[] = {
        {&m_zt, "VAT-ZT", "VAT-ZT Wniosek o przyspieszenie terminu zwrotu podatku", &e.G_DOLACZ_VAT_ZT, false},
        {&m_zz, "VAT-ZZ", "VAT-ZZ Wniosek o zwrot podatku VAT", &e.G_DOLACZ_VAT_ZZ, false},
        {&m_zd, "VAT-ZD", "VAT-ZD Zawiadomienie o skorygowaniu podstawy opodatkowania oraz kwoty podatku należnego", &e.G_DOLACZ_VAT_ZD,
         false},
        {&m_zu, "ORD-ZU", "ORD-ZU Uzasadnienie przyczyny korekty deklaracji", &e.G_DOLACZ_ORD_ZU, true},
    };
    // Each box is ticked before its signal is connected, so filling the dialog writes nothing
    // back. ORD-ZU can be changed only if it was preset: the user may drop it and tick it again,
    // but not add one that has no justification.
    for (const auto &b : boxes) {
        *b.box = new QCheckBox(QString::fromUtf8(b.text), m_annexes);
        (*b.box)->setToolTip(QString::fromUtf8(b.tip));
        (*b.box)->setChecked(*b.flag);
        (*b.box)->setEnabled(b.mayBeLeftOut && *b.flag);
        // The lambda outlives the local table, so it takes a copy of the pointer, which leads to
        // the flag in the shared state, and not a reference to the table row.
        bool *flag = b.flag;
        connect(*b.box, &QCheckBox::toggled, this, [flag](bool on) { *flag = on; });
        annexLayout->addWidget(*b.box);
    }
    annexGroupLayout->addWidget(new QLabel(QStringLiteral("Załączniki wskazane w deklaracji są eksportowane razem z nią."), m_annexes));
    // Hidden for VAT-UE kinds, which have no annex boxes and whose flags the preset leaves off.
    m_annexes->setVisible(isVat7Kind(lusor1::clipped(kind)));
    layout->addWidget(m_annexes);

    auto *nameGroup = new QGroupBox(database ? QStringLiteral("Nazwa e-deklaracji") : QStringLiteral("Plik eksportu"), this);
    auto *nameLayout = new QHBoxLayout(nameGroup);
    m_name = new QLineEdit(e.EDEK_PLIK_EXPORT_XML, nameGroup);
    m_name->setMaxLength(300);
    // In file mode the path can be changed only through the file button, which is hidden in
    // database mode, where the name is typed directly.
    m_name->setReadOnly(!database);
    m_file = new QPushButton(QStringLiteral("..."), nameGroup);
    m_file->setVisible(!database);
    nameLayout->addWidget(m_name, 1);
    nameLayout->addWidget(m_file);
    layout->addWidget(nameGroup);
    // textChanged also fires when the program sets the text, which is how a path picked in
    // chooseFile reaches the shared state.
    connect(m_name, &QLineEdit::textChanged, this, [](const QString &text) { edeclarationExport().EDEK_PLIK_EXPORT_XML = text; });
    connect(m_file, &QPushButton::clicked, this, [this] { chooseFile(); });

    auto *buttons = new QHBoxLayout;
    auto *execute = new QPushButton(QStringLiteral("Wykonaj (F10)"), this);
    execute->setObjectName(QStringLiteral("B_WYKONAJ"));
    auto *cancel = new QPushButton(QStringLiteral("Anuluj (Esc)"), this);
    buttons->addStretch();
    buttons->addWidget(execute);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Shared by the button and F10. The dialog closes only when the check passes, so a blank name
    // leaves it open for correction. The explicit this-> is needed because the local button hides
    // the method of the same name.
    auto confirm = [this] {
        if (this->execute())
            accept();
    };
    connect(execute, &QPushButton::clicked, this, confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bindKey(QKeySequence(Qt::Key_F10), confirm);
}

// Must succeed before the dialog is shown. The office is looked up three times for today's date,
// not for the declaration's period: the first answer tells whether one is set (blank or "0" means
// none), the second is displayed, and the third, cut to 19 characters, becomes the office code
// that callArguments later passes to the procedure.
bool ExportXmlDialog::prepare()
{
    const int today = Date::today();
    const QString office = ormit::USTAL_URZAD_SKARBOWY(0, today, 0);
    if (office.trimmed().isEmpty() || office.trimmed() == QLatin1String("0")) {
        ormit::MSG_INF(QStringLiteral("Proszę określić domyślny urząd skarbowy dla firmy."));
        return false;
    }
    m_office->setText(ormit::USTAL_URZAD_SKARBOWY(1, today, 0));
    edeclarationExport().EDEK_KOD_URZEDU = ormit::USTAL_URZAD_SKARBOWY(2, today, 0).left(19);
    if (edeclarationExport().EDEK_KOD_URZEDU.trimmed().isEmpty()) {
        ormit::MSG_INF(QStringLiteral("Proszę określić kod urzędu skarbowego w kartotece urzędów."));
        return false;
    }
    m_code->setText(QStringLiteral("Kod urzędu skarbowego: ") + edeclarationExport().EDEK_KOD_URZEDU);
    return true;
}

// Only checks that a name is present; the XML is generated by exportEDeclaration after the dialog
// has closed.
bool ExportXmlDialog::execute()
{
    if (edeclarationExport().EDEK_PLIK_EXPORT_XML.trimmed().isEmpty()) {
        ormit::MSG_INF(QStringLiteral("Proszę określić plik eksportu."));
        return false;
    }
    return true;
}

// Cancelling the file dialog keeps the current path. A name without the extension gets it, so
// "styczen" becomes "styczen.xml", and setting the field also updates the shared name.
void ExportXmlDialog::chooseFile()
{
    QString chosen = ui::Dialogs::instance().file(
        {ui::FileRequest::Save, QStringLiteral("Zapisz plik jako"), edeclarationExport().EDEK_PLIK_EXPORT_XML, QStringLiteral("Pliki xml (*.xml)")});
    if (chosen.isEmpty())
        return;
    if (!lusor1::clipped(chosen).endsWith(QLatin1String(".xml")))
        chosen += QStringLiteral(".xml");
    m_name->setText(chosen);
}

// Gives 1 only when the user confirmed. A cancelled dialog and a missing tax office both give 0,
// the latter after its own message and without the dialog being shown.
int Export_XML_eDeklaracje(int mode, const QString &description, const QString &creation, const QString &kind)
{
    ExportXmlDialog dialog(mode, description, creation, kind, windowServices());
    if (!dialog.prepare())
        return 0;
    return dialog.run() == QDialog::Accepted ? 1 : 0;
}

// True only when the XML file was written, or when the document was stored and its id recorded in
// the header. False covers both a failure and a user who stopped at some question, so a caller
// cannot tell them apart.
bool exportEDeclaration(platform::sql::Database &db, DeclarationRegister &declarations, const ExportRequest &request)
{
    const DeclarationRow &row = request.row;
    const QString kind = lusor1::clipped(row.kind);
    EDeclarationExport &e = edeclarationExport();
    // A return whose version has no e-declaration is refused before anything is asked.
    try {
        // Called only for its failure: the result is ignored, and an SqlError is the refusal,
        // whose text is shown to the user.
        db.call(QStringLiteral("pr_xml_wzor_edeklaracji"), {row.id});
    } catch (const platform::sql::SqlError &error) {
        ormit::MSG_OST(error.text());
        return false;
    }
    // Any storage mode other than this exact text goes to the document library.
    const bool toFile = request.storageMode == QLatin1String("do pliku");
    const QString name = defaultExportName(kind, Date::today(), platform::text::Time::now());
    // A file export needs a full path, so the folder is made before the dialog opens and the name
    // gets its extension. A library document takes the bare name.
    if (toFile) {
        const QString folder = exportFolder();
        if (folder.isEmpty())
            return false;
        e.EDEK_PLIK_EXPORT_XML = QDir(folder).filePath(name + QStringLiteral(".xml"));
    } else {
        e.EDEK_PLIK_EXPORT_XML = name;
    }
    // Has to come before the dialog, whose boxes take their state from these flags when they are
    // created.
    presetAnnexFlags(db, row);

    QString description;
    if (const KindRow *k = kindRow(kind)) {
        description = QStringLiteral("Deklaracja %1 ").arg(QString::fromLatin1(k->kind));
        // The period is named only when the kind agrees with the view: VAT-7 (months true) while
        // quarters are not shown, or VAT-7K (months false) while they are. VAT-7 chosen in the
        // quarterly view gets no period, as the one selected there would not be a month.
        if (k->months != request.quartersShown)
            description += QStringLiteral("za %1 %2 roku").arg(request.periodName).arg(request.year);
    }
    const QString creation = QStringLiteral("utworzona dnia %1 przez użytkownika %2").arg(dayText(row.created), row.creator);
    const QString procedure = procedureOf(kind);

    if (toFile) {
        // The dialog comes first because the questions depend on the annexes left ticked in it;
        // when it is cancelled, none of them is asked.
        if (Export_XML_eDeklaracje(0, description, creation, kind) != 1 || !exportConfirmed(db, row))
            return false;
        // The name is read from the shared state again, since the user may have picked another
        // file in the dialog. Any result other than XmlWritten ends the export without the success
        // message.
        if (lusor1::SQL2XMLWRITER(procedure, callArguments(row), e.EDEK_PLIK_EXPORT_XML) != lusor1::XmlWritten)
            return false;
        ormit::MSG_INF(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku ") + e.EDEK_PLIK_EXPORT_XML);
        return true;
    }
    // The row again: its document and lock as they are now.
    const std::optional<DeclarationRow> now = declarations.row(row.id);
    // No row means that the declaration is gone, and there is nothing left to export. From here on
    // the fresh row is used, not the one in the request.
    if (!now)
        return false;
    // A document id of 0 means that none is recorded yet, so this branch inserts one; otherwise
    // the existing document is replaced below.
    if (now->documentId == 0) {
        if (Export_XML_eDeklaracje(1, description, creation, kind) != 1 || !exportConfirmed(db, *now))
            return false;
        const QString xml = lusor1::SQLXMLWRITERSTRING(procedure, callArguments(*now));
        // Empty XML stops here, before the library is opened, so no blank document is stored. The
        // insert also writes the new id to the header, which sends the next export down the modify
        // path.
        if (xml.isEmpty() || !INSERTEDECLARATIONDOCUMENT(now->id, xml))
            return false;
        ormit::MSG_INF(QStringLiteral("Wykonano eksport wybranej deklaracji: ") + e.EDEK_PLIK_EXPORT_XML);
        return true;
    }
    // The lock matters only for an existing document and is tested before any question, so the
    // user does not fill in the dialog for nothing.
    if (!now->documentMayBeChanged) {
        ormit::MSG_INF(QStringLiteral("Nie można modyfikować e-deklaracji. E-deklaracja została zablokowana."));
        return false;
    }
    if (ui::question(QStringLiteral("Czy chcesz zmodyfikować wybraną deklarację?"), ui::kButtonsYesNo, 2) != 1)
        return false;
    if (Export_XML_eDeklaracje(1, description, creation, kind) != 1 || !exportConfirmed(db, *now))
        return false;
    // Generated only now, so that the XML carries the annex flags and office code as the dialog
    // left them. The document keeps its link through the id passed along with the declaration's
    // own.
    const QString xml = lusor1::SQLXMLWRITERSTRING(procedure, callArguments(*now));
    if (xml.isEmpty() || !MODIFYEDECLARATIONDOCUMENT(now->documentId, now->id, xml))
        return false;
    ormit::MSG_INF(QStringLiteral("Wykonano modyfikację wybranej deklaracji: ") + e.EDEK_PLIK_EXPORT_XML);
    return true;
}

} // namespace kesta4::declarations
