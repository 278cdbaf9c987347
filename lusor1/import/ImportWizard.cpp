/*
 * Lets the user pick one of the firm's data sources and brings its documents in, by reading files,
 * by copying from the shared database, or by telling the caller which posting window to open.
 * ImportWizard holds the lists and the rules, ImportWizardWindow shows them and gathers the typed
 * values into a WizardInput. The chosen source, schema, transfer definition, transaction name and
 * simplified mode live in GLO_ globals, which both classes read and change. The schemas depend on
 * the source, so fillSources or pickSource has to come before fillSchemas. On execution the source
 * is checked first; unposted sources then go through the import views, posted ones through the
 * input check and the reader of their kind. A refusal leaves the window open with the focus on the
 * field at fault, other results close it.
 */
#include "ImportWizard.h"

#include "AssetExchangeImport.h"
#include "DataSourcesBrowser.h"
#include "DemoExchangeFile.h"
#include "DosImport.h"
#include "ImportGlobals.h"
#include "PostingRun.h"
#include "TextFolderReader.h"
#include "TradeExchangeImport.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/pirud/DocumentPickers.h"
#include "product/quidel/BankStatementImport.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

using platform::sql::SqlError;

// The marks of the accounting product's own pickers, by the documents group's rows.
struct PickerRow {
    // The key under which the picker's marks are kept in ZAZNACZENIE; showCount and clearDocuments
    // find the rows by it together with the user.
    int browser;
    const char *caption;
    const char *none;
    const char *chosen;
    qint64 (*picker)(const QString &, const QString &);
};

// The position in this table is the row number in the documents group and the index into m_info,
// so a row added or moved here needs the constructor's loop to agree.
const PickerRow kPickerRows[] = {
    {pirud::kTradePicker, "Dokumenty handlowe", "Nie wybrano żadnego dokumentu handlowego", "Ilość wybranych dokumentów handlowych: ",
     pirud::DOKUMENTY_HANDLOWE},
    {pirud::kFinancialPicker, "Dokumenty finansowe", "Nie wybrano żadnego dokumentu finansowego",
     "Ilość wybranych dokumentów finansowych: ", pirud::DOKUMENTY_FINANSOWE},
    {pirud::kCashReportPicker, "Raporty kasowe", "Nie wybrano żadnego raportu", "Ilość wybranych raportów: ", pirud::RAPORT_KASOWY},
};

// Looks at plain files only, so a subfolder with the wanted name does not count. A folder that
// does not exist lists nothing and gives false.
bool inFolder(const QString &folder, const QString &name)
{
    // The files come from another system: their names' case is not to be relied on.
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The two kinds that sourceFault lets through unposted when the databases are separate; layoutFor
// uses the same test to decide between schema and file fields.
bool isUnpostedKind(const QString &kind) { return kind == QLatin1String("NW") || kind == QLatin1String("XML"); }

// The payroll list is the file entry, typed or chosen with "…".
PayrollFiles payrollOf(const WizardInput &input)
{
    PayrollFiles files = input.payroll;
    // The typed entry wins over the path remembered when the file was chosen, so an edited or
    // emptied field is what gets read. The contracts file comes from the input unchanged.
    files.listPostings = input.file.trimmed();
    return files;
}

} // namespace

// Entry 0 is an empty source with id 0 and means that none is chosen, so real sources start at
// index 1. The choice is then put on the source the global named before, or on the default one,
// and the global is written back to match.
void ImportWizard::fillSources()
{
    const qint64 previous = GLO_ID_ZRODLA;
    m_sources = {WizardSource{}};
    m_current = 0;
    auto &database = db();
    const int firm = vessa::DANE_ID_FIRMY;
    QString hidden;
    try {
        const auto kindId = [&](const char *code) {
            return database.scalar(QStringLiteral("SELECT ID_TYPU_QJ_ZRDANYCH FROM QJ_TYP_ZRDANYCH WHERE SKROT = ?"), {QString::fromLatin1(code)})
                .toInt();
        };
        const int nw = kindId("NW");
        const int vw = kindId("VW");
        const int pw = kindId("PW");
        // The columns stand in the same order as kinds below: NOX goes with NW, KORD2000 with VW,
        // PELT with PW. Changing one order without the other would hide the wrong sources.
        const auto flags = database.select(QStringLiteral("SELECT NOX, KORD2000, PELT FROM FIRMA WHERE ID_FIRMY = ?"), {firm});
        QStringList conditions;
        const int kinds[] = {nw, vw, pw};
        // With kind ids 3, 5 and 7 and flags 0, 1, 0 the conditions exclude kinds 3 and 7. They
        // apply to sources on the shared database only; one with separate databases is listed
        // whatever the flags are.
        for (int i = 0; i < 3; ++i)
            if (!flags.isEmpty() && flags.value(0, i).toInt() == 0)
                conditions << QStringLiteral("m.ID_TYPU_QJ_ZRDANYCH<>%1").arg(kinds[i]);
        if (!conditions.isEmpty())
            hidden = QStringLiteral(" and (m.CZY_WSPOLNA_BAZA=0 OR (m.CZY_WSPOLNA_BAZA=1 AND %1))").arg(conditions.join(QStringLiteral(" AND ")));
    } catch (const SqlError &e) {
        // The filter text is assigned last in the block, so after a failure it is still empty and
        // the sources are listed without it.
        platform::ui::showFailure(e);
    }

    const QString columns = QStringLiteral("SELECT m.ID_QJ_ZRDANYCH, m.NAZWA, m.OPIS, m.CZY_ZADEKRETOWANE, m.CZY_WSPOLNA_BAZA, t.SKROT, t.NAZWA, "
                                           "m.DOMYSLNE FROM QJ_ZRDANYCH m JOIN QJ_TYP_ZRDANYCH t ON t.ID_TYPU_QJ_ZRDANYCH = m.ID_TYPU_QJ_ZRDANYCH ");
    qint64 defaultSource = 0;
    platform::ui::sqlGuard(
        [&] {
            // The simplified mode lists the firm's sources of the trade product on the shared database
            // (the firm's own only: another firm's source would stage into that firm's buffer).
            const auto rows = GLO_TRYB_UPROSZCZONY == 1
                                  ? database.select(columns + QStringLiteral("WHERE m.ID_TYPU_QJ_ZRDANYCH = 1 AND m.CZY_WSPOLNA_BAZA = 1 "
                                                                             "AND m.CZY_ZADEKRETOWANE = 0 AND m.ID_FIRMY = ? "
                                                                             "ORDER BY m.ID_QJ_ZRDANYCH DESC"),
                                                    {firm})
                                  : database.select(columns + QStringLiteral("WHERE m.ID_FIRMY = ?") + hidden
                                                        + QStringLiteral(" ORDER BY m.ID_FIRMY, m.ID_QJ_ZRDANYCH DESC"),
                                                    {firm});
            for (const auto &row : rows.rows) {
                WizardSource source;
                source.id = row[0].toLongLong();
                source.name = row[1].toString().trimmed();
                source.text = (source.name + QLatin1Char(' ') + row[2].toString().trimmed()).left(100);
                source.posted = row[3].toInt() == 1;
                source.shared = row[4].toInt() == 1;
                source.kind = row[5].toString().trimmed();
                source.kindName = row[6].toString().trimmed();
                // Rows come with the highest id first, so if several are marked as default the
                // lowest id remains.
                if (row[7].toInt() == 1)
                    defaultSource = source.id;
                m_sources << source;
            }
        },
        platform::ui::warning);
    // A source chosen earlier goes before the default: previous 12 and default 9 look for 12,
    // previous 0 looks for 9. If 12 is no longer listed the default is not tried, and the choice
    // stays on the empty entry; settleQuickPosting depends on this.
    const qint64 wanted = previous > 0 ? previous : defaultSource;
    for (int i = 0; i < m_sources.size(); ++i)
        if (m_sources[i].id == wanted && wanted != 0)
            m_current = i;
    GLO_ID_ZRODLA = int(m_sources[m_current].id);
}

// Reads the schemas of the source in GLO_ID_ZRODLA for the current firm and year, after an empty
// entry at index 0. Any earlier schema choice is overwritten, so a caller who wants to keep it
// must save it first.
void ImportWizard::fillSchemas()
{
    m_schemas = {WizardSchema{}};
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? "
                                                         "AND ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY DOMYSLNY DESC, NAZWA_SCHEMATU ASC"),
                                          {GLO_ID_ZRODLA, vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE});
            for (const auto &row : rows.rows)
                m_schemas << WizardSchema{row[0].toLongLong(), row[1].toString().trimmed()};
        },
        platform::ui::warning);
    // The sort puts the default schema right after the empty entry, so index 1 is the default or,
    // without one, the first by name. With no schema the global becomes 0, which sourceFault
    // refuses for kinds that need one.
    GLO_ID_SCHEMATU = int(m_schemas.size() > 1 ? m_schemas[1].id : 0);
}

// Brings the globals to a source, schema and name that fit the simplified mode. It tries the
// source already chosen, then the mode's default, then the first listed one, and returns false
// with the schema set to 0 when the mode has no source at all.
bool ImportWizard::settleQuickPosting()
{
    const int mode = GLO_TRYB_UPROSZCZONY;
    const int schema = GLO_ID_SCHEMATU;
    GLO_TRYB_UPROSZCZONY = 1;
    fillSources();
    if (m_current == 0) {
        // Not one of the mode's sources: its default instead.
        GLO_ID_ZRODLA = 0;
        fillSources();
    }
    // The mode was changed only because fillSources reads it to choose its query; the caller's own
    // mode comes back as soon as the lists are read.
    GLO_TRYB_UPROSZCZONY = mode;
    if (m_current == 0 && m_sources.size() > 1)
        m_current = 1;
    GLO_ID_ZRODLA = int(current().id);
    if (m_current == 0) {
        GLO_ID_SCHEMATU = 0;
        return false;
    }
    fillSchemas();
    // fillSchemas has just chosen the first schema, so the caller's schema is put back here, but
    // only if it belongs to the source settled on.
    for (const WizardSchema &s : std::as_const(m_schemas))
        if (s.id != 0 && s.id == schema)
            GLO_ID_SCHEMATU = schema;
    // A name another source's import proposed does not name this one's transaction.
    if (isProposedName(GLO_NAZWA_TRANSAKCJI))
        GLO_NAZWA_TRANSAKCJI = layoutFor(current()).transactionName;
    return true;
}

namespace {
// The two halves build a name in bufferTransactionName and recognise it in isProposedName, so a
// change of wording here reaches both.
const QString kBufferNameStart = QStringLiteral("Import ze źródła „");
const QString kBufferNameEnd = QStringLiteral("”");
} // namespace

// Tells a name the program proposed from one the user typed, so that only the former gets
// replaced. A blank name counts as proposed.
bool ImportWizard::isProposedName(const QString &name)
{
    const QString text = name.trimmed();
    if (text.isEmpty() || (text.startsWith(kBufferNameStart) && text.endsWith(kBufferNameEnd)))
        return true;
    // The sources made here carry a kind but no name, so layoutFor returns the kind's own text and
    // not the one built from a source name. VX is not in the list because it shares its text with
    // TX.
    for (const char *kind : {"NW", "XML", "TW", "ND", "PW", "PD", "VW", "TX", "EP"}) {
        WizardSource other;
        other.kind = QString::fromLatin1(kind);
        if (text == layoutFor(other).transactionName)
            return true;
    }
    return false;
}

QString ImportWizard::bufferTransactionName(const QString &sourceName)
{
    // The name is trimmed before it is put between the quotes: " Sklep " gives Import ze źródła
    // „Sklep”.
    return kBufferNameStart + sourceName.trimmed() + kBufferNameEnd;
}

// Falls back to the empty entry at index 0 when the global names a schema that is not in the list.
int ImportWizard::schemaIndex() const
{
    for (int i = 0; i < m_schemas.size(); ++i)
        if (m_schemas[i].id == GLO_ID_SCHEMATU)
            return i;
    return 0;
}

// Picking the empty entry stores 0, so the schema counts as not chosen.
void ImportWizard::pickSchema(int index)
{
    if (index >= 0 && index < m_schemas.size())
        GLO_ID_SCHEMATU = int(m_schemas[index].id);
}

// Unlike sources and schemas, this list has no empty entry: index 0 is a real definition and is
// preselected when the last used one is not found.
void ImportWizard::fillDefinitions()
{
    m_definitions.clear();
    m_definition = 0;
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT ID_MC_IMPORT_DEF_NAG, NAZWA FROM MC_IMPORT_DEF_NAG ORDER BY NAZWA"));
            for (const auto &row : rows.rows) {
                // The size before the row is appended is the index that row is about to get.
                if (row[0].toLongLong() == GLO_ID_DEFINICJI_PRZELEWOW)
                    m_definition = int(m_definitions.size());
                m_definitions << WizardDefinition{row[0].toLongLong(), row[1].toString().trimmed()};
            }
        },
        platform::ui::warning);
}

// Picking the empty entry keeps the source chosen before, so the caller has to set its list back
// to currentIndex(). The schemas are read again in that case as well; an index outside the list
// changes nothing.
void ImportWizard::pickSource(int index)
{
    if (index < 0 || index >= m_sources.size())
        return;
    if (m_sources[index].id != 0) {
        m_current = index;
        GLO_ID_ZRODLA = int(m_sources[index].id);
    }
    fillSchemas();
}

// Derives from the source alone which fields the window shows, their labels and the proposed name;
// it touches no global, so isProposedName can call it with made-up sources.
SourceLayout ImportWizard::layoutFor(const WizardSource &source)
{
    SourceLayout layout;
    const QString &kind = source.kind;
    layout.known = true;
    layout.fileLabel = QStringLiteral("Plik importu:");
    if (isUnpostedKind(kind)) {
        layout.transactionName = kind == QLatin1String("NW") ? QStringLiteral("Import z programu ZQ-NOX dla Windows")
                                                             : QStringLiteral("Import paczki dokumentów z pliku XML");
        // An unposted source shows the schema list and no file, a posted one on separate databases
        // shows the file and no schema, and a posted one on the shared database shows neither.
        layout.schema = !source.posted;
        layout.files = source.posted && !source.shared;
        if (!source.posted)
            layout.datedBy = QStringLiteral("Datę transakcji podaje się przy dekretacji dokumentów z bufora importu.");
    } else if (kind == QLatin1String("TW")) {
        layout.transactionName = QStringLiteral("Import z programu ZQ-Telvo dla Windows");
        layout.schema = true;
        layout.documents = true;
    } else if (kind == QLatin1String("ND")) {
        layout.transactionName = QStringLiteral("Import z programu ZQ-Nox dla DOS");
        layout.files = true;
        layout.fileLabel = QStringLiteral("Katalog plików");
    } else if (kind == QLatin1String("PW") || kind == QLatin1String("PD")) {
        layout.transactionName = kind == QLatin1String("PW") ? QStringLiteral("Import z programu ZQ-PELT dla Windows")
                                                             : QStringLiteral("Import z programu ZQ-PELT dla DOS");
        layout.files = true;
        layout.fileLabel = QStringLiteral("Plik importu (lista płac):");
        // One label serves two controls: here it heads the contracts file, for EP the list of
        // definitions. Only one of the two flags is set for a kind, so the label never heads both.
        layout.secondLabel = QStringLiteral("Plik importu (umowy):");
        layout.contracts = true;
    } else if (kind == QLatin1String("VW")) {
        layout.transactionName = QStringLiteral("Import z programu ZQ-vASP dla Windows");
        layout.files = true;
    } else if (kind == QLatin1String("TX") || kind == QLatin1String("VX")) {
        layout.transactionName = QStringLiteral("Import z plików tekstowych");
        layout.files = true;
        layout.fileLabel = QStringLiteral("Katalog plików");
    } else if (kind == QLatin1String("EP")) {
        layout.transactionName = QStringLiteral("Import elektronicznego wyciagu bankowego");
        // The settlements library's import takes no name and no date.
        layout.readersName = true;
        layout.datedBy = QStringLiteral("Datę i czas transakcji nadaje import wyciągu bankowego (chwila importu).");
        layout.files = true;
        layout.fileLabel = QStringLiteral("Plik importu");
        layout.secondLabel = QStringLiteral("Schemat importu");
        layout.definitions = true;
    } else {
        // Reached by a kind without a branch above and by the empty entry, whose kind is blank.
        layout.known = false;
    }
    // A kind's name says which program made the files, not which of the firm's
    // sources (an exchange file, a shared database) the documents came from.
    if (layout.known && !source.name.isEmpty())
        layout.transactionName = bufferTransactionName(source.name);
    return layout;
}

// Kinds whose reader works on a whole folder (ND, TX, VX) get a folder dialog, the others a file
// dialog. In a filter text the bar separates one filter from the next.
WizardFileDialog ImportWizard::fileDialogFor(const QString &kind)
{
    if (kind == QLatin1String("NW"))
        return {WizardFileDialog::OpenFile, QStringLiteral("Wybierz plik wymiany"), QStringLiteral("Pliki wymiany (ZQ-NOX) (*.exv)|Wszystkie pliki (*)")};
    if (kind == QLatin1String("ND"))
        return {WizardFileDialog::Folder, QStringLiteral("Wybierz katalog plików ZQ-Lusor"), {}};
    if (kind == QLatin1String("PW") || kind == QLatin1String("PD"))
        return {WizardFileDialog::OpenFile, QStringLiteral("Wybierz plik wymiany"), QStringLiteral("Pliki listy płac (zqpeltli.trw)|Wszystkie pliki (*)")};
    if (kind == QLatin1String("EP"))
        return {WizardFileDialog::OpenFile, QStringLiteral("Wybierz plik importu"),
                QStringLiteral("Pliki txt (*.txt)|Pliki eksportu (*.exp)|Wszystkie pliki (*)")};
    if (kind == QLatin1String("VW"))
        return {WizardFileDialog::OpenFile, QStringLiteral("Wybierz plik wymiany"), QStringLiteral("Pliki wymiany (ZQ-vASP) (*.exv)|Wszystkie pliki (*)")};
    if (kind == QLatin1String("TX") || kind == QLatin1String("VX"))
        return {WizardFileDialog::Folder, QStringLiteral("Wybierz katalog plików"), {}};
    return {};
}

// For EP the name is made from the file and the definition's name, so it has to be asked for again
// when either changes. With no definitions, value() yields a blank one and not an access outside
// the list.
QString ImportWizard::readersName(const QString &file) const
{
    if (current().kind != QLatin1String("EP"))
        return {};
    return quidel::statementTransactionName(file.trimmed(), m_definitions.value(m_definition).name);
}

// This text and the two after it are blank for the empty entry, so the window does not describe a
// source that has not been chosen.
QString ImportWizard::kindText(const WizardSource &source)
{
    return source.id == 0 ? QString() : source.kindName + QStringLiteral(" - ") + source.kind;
}

QString ImportWizard::postedText(const WizardSource &source)
{
    return source.id == 0 ? QString() : source.posted ? QStringLiteral("zadekretowane") : QStringLiteral("niezadekretowane");
}

QString ImportWizard::sharedText(const WizardSource &source)
{
    return source.id == 0 ? QString() : source.shared ? QStringLiteral("baza wspólna") : QStringLiteral("bazy rozłączne");
}

// Returns the first reason why the chosen source cannot be imported, or an empty text. The tests
// follow the two marks: unposted on separate databases, unposted on the shared one, posted on the
// shared one. An unposted TW source, for example, fails the first test when separate but passes
// all three when shared, and then needs a schema.
QString ImportWizard::sourceFault() const
{
    const WizardSource &source = current();
    if (GLO_ID_ZRODLA == 0 || source.id == 0)
        return QStringLiteral("Proszę wybrać źródło danych!");
    if (!source.posted && !source.shared && !isUnpostedKind(source.kind))
        return QStringLiteral("Import niezadekretowanych dokumentów w tej|wersji jest możliwy tylko z ZQ-Noxa dla Windows|lub z pliku XML!");
    if (!source.posted && source.shared && source.kind != QLatin1String("NW") && source.kind != QLatin1String("TW"))
        return QStringLiteral("Import niezadekretowanych dokumentów w tej|wersji jest możliwy tylko z ZQ-Noxa dla Windows|lub ZQ-Telvoa dla Windows!");
    if (source.posted && source.shared)
        return QStringLiteral("Import zadekretowanych dokumentów na wspólnej bazie wykonywany jest automatycznie!");
    // NW needs a schema only while its documents are unposted, TW in either case. execute
    // recognises this message by its opening words to send the focus to the schema list, so those
    // words must stay in step with it.
    if (((source.kind == QLatin1String("NW") && !source.posted) || source.kind == QLatin1String("TW")) && GLO_ID_SCHEMATU == 0)
        return QStringLiteral("Proszę wybrać schemat księgowania");
    return {};
}

// Checks what the posted kinds need before a reader starts; execute does not call it for unposted
// sources. An empty text means the input will do.
QString ImportWizard::inputFault(const WizardInput &input) const
{
    const QString &kind = current().kind;
    const QString file = input.file.trimmed();
    if (kind == QLatin1String("NW") && file.isEmpty())
        return QStringLiteral("Proszę wybrać plik importu ZQ-NOX.");
    if (kind == QLatin1String("ND")) {
        if (file.isEmpty())
            return QStringLiteral("Proszę wybrać katalog plików.");
        // The first file not found is the one named in the message. Its opening words, "Podany
        // katalog", are what execute looks for to put the focus on the file field.
        for (const char *name : {"K_KONTR.DBF", "NAG_XV.DBF", "POZ_XV.DBF", "REJ_XV.DBF"})
            if (!inFolder(file, QString::fromLatin1(name)))
                return QStringLiteral("Podany katalog plików nie zawiera pliku ") + QString::fromLatin1(name);
    }
    // Either file is enough: the refusal comes only when both the payroll list and the contracts
    // are blank.
    if ((kind == QLatin1String("PW") || kind == QLatin1String("PD")) && payrollOf(input).listPostings.isEmpty()
        && input.payroll.contractPostings.isEmpty())
        return QStringLiteral("Proszę wybrać plik importu listy płac lub(i) umów.");
    // The folder reader does its own check, and its text is handed on as it is. TX is checked as a
    // full set, VX as an opening balance.
    if (kind == QLatin1String("TX") || kind == QLatin1String("VX"))
        return TextFolderReader::checkFolder(file, kind == QLatin1String("TX") ? TextFolderKind::Full : TextFolderKind::OpeningBalance);
    if (kind == QLatin1String("VW") && file.isEmpty())
        return QStringLiteral("Proszę wybrać plik importu ZQ-vASP.");
    if (kind == QLatin1String("EP") && file.isEmpty())
        return QStringLiteral("Proszę wybrać plik importu przelewów elektronicznych.");
    return {};
}

// Makes the import views for the chosen source unless they are already marked active for it.
// Returns false after showing the failure, and execute then refuses.
bool ImportWizard::ensureImportViews()
{
    try {
        auto &database = db();
        const qint64 source = GLO_ID_ZRODLA;
        if (database.scalar(QStringLiteral("SELECT AKTYWNY_VIEWS FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source}).toInt() != 0)
            return true;
        platform::sql::Transaction work(database);
        // Every other source of the firm needs its views again after this one's are made.
        database.exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS = 0 WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
        database.call(QStringLiteral("pr_qj_GenWidokiImp"), {source});
        // Has to follow the clearing above, which takes the mark off this source too, being one of
        // the firm's.
        database.exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS = 1 WHERE ID_QJ_ZRDANYCH = ?"), {source});
        work.commit();
        return true;
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
        return false;
    }
}

// Copies documents of the TW kind through a stored procedure, with no file involved. What an
// earlier run staged for this source is deleted in the same transaction, so the old rows and the
// new copy change together.
ImportWizard::Result ImportWizard::copyOwnDocuments(const WizardInput &input)
{
    qint64 batch = 0;
    if (!platform::ui::sqlGuard(
            [&] {
                auto &database = db();
                platform::sql::Transaction work(database);
                database.exec(QStringLiteral("DELETE FROM IMP_TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {GLO_ID_ZRODLA});
                // The procedure's first cell is the number of the new batch, which RunBatchPosting
                // needs below.
                batch = database
                            .call(QStringLiteral("pr_qj_TransferDokTelvoa"),
                                  {vessa::DANE_ID_UZYTKOWNIKA_NR, vessa::DANE_ID_FIRMY, input.setPosted ? 1 : 0, input.skipPosted ? 1 : 0})
                            .value(0, 0)
                            .toLongLong();
                work.commit();
            },
            platform::ui::warning))
        return Imported;
    // Posting starts after the commit above, so it works on a batch that is already stored.
    RunBatchPosting(batch, input.date, input.time, input.setPosted);
    return Imported;
}

ImportWizard::Result ImportWizard::readSeparate(const WizardInput &input, const std::function<void(bool)> &waiting)
{
    const QString &kind = current().kind;
    const QString file = input.file.trimmed();
    // The notice is left out for the text folder kinds TX and VX, and waiting may be an empty
    // function, so both are tested before the call.
    const auto wait = [&](bool on) {
        if (waiting && kind != QLatin1String("TX") && kind != QLatin1String("VX"))
            waiting(on);
    };
    // The readers name their batch as the field does; an emptied field, as the source proposes.
    const QString typed = GLO_NAZWA_TRANSAKCJI.trimmed().left(49);
    const QString name = typed.isEmpty() ? layoutFor(current()).transactionName : typed;
    const BatchStamp stamp{input.date, input.time};
    Result result = Imported;
    wait(true);
    // A file that cannot be read at all is refused in a warning, and the
    // wizard stays open for another.
    if (kind == QLatin1String("NW")) {
        m_fileWanted = !IMPORT_TEKST(file, name, stamp);
    } else if (kind == QLatin1String("ND")) {
        IMPORT_LUSOR_DOS(file, name, stamp);
    } else if (kind == QLatin1String("PW") || kind == QLatin1String("PD")) {
        PayrollReader reader(db());
        // A zero result shows no summary here. Otherwise the summary is an ordinary message, or a
        // warning with the list added when some employees differ.
        if (reader.read(payrollOf(input), name, stamp) != 0) {
            if (reader.differingEmployees().isEmpty())
                platform::ui::information(reader.summary());
            else
                platform::ui::warning(reader.summary() + QLatin1Char('|') + reader.differingEmployees());
        }
    } else if (kind == QLatin1String("TX") || kind == QLatin1String("VX")) {
        const TextFolderResult read = TextFolderReader(db()).ReadTextFolder(
            file, kind == QLatin1String("TX") ? TextFolderKind::Full : TextFolderKind::OpeningBalance, name, stamp);
        // With rows left out the reader's warning told what the batch holds.
        if (read.batch != 0 && read.droppedSummary().isEmpty())
            platform::ui::information(read.summary());
        // For an opening balance a failed header step changes the outcome to Nothing; for TX the
        // outcome stays Imported.
        if (kind == QLatin1String("VX") && read.headerStepFailed)
            result = Nothing;
    } else if (kind == QLatin1String("VW")) {
        m_fileWanted = !IMPORT_VASPIA(file, name, stamp);
    } else if (kind == QLatin1String("EP")) {
        // Kept so that the next fillDefinitions preselects the definition used now.
        GLO_ID_DEFINICJI_PRZELEWOW = int(input.definition);
        quidel::MC_IMPORT_EPP(file, GLO_ID_ZRODLA, input.definition);
    } else {
        result = Nothing;
    }
    wait(false);
    // A file the reader could not take outranks the other outcomes: Refused keeps the window open,
    // and m_fileWanted brings the focus to the file field.
    return m_fileWanted ? Refused : result;
}

// Runs the import in a fixed order and returns what the window or its caller should do next. For
// example, an unposted NW source with a schema passes sourceFault, gets its views, and ends as
// OpenQuickPosting in the simplified mode or OpenBuffer otherwise, with no file read.
ImportWizard::Result ImportWizard::execute(const WizardInput &input, const std::function<void(bool)> &waiting)
{
    // Both marks describe the latest attempt only, so they are cleared before the first possible
    // return.
    m_schemaWanted = false;
    m_fileWanted = false;
    if (const QString fault = sourceFault(); !fault.isEmpty()) {
        platform::ui::information(fault);
        m_schemaWanted = fault.startsWith(QStringLiteral("Proszę wybrać schemat"));
        return Refused;
    }
    const WizardSource &source = current();
    if (!source.posted) {
        if (!ensureImportViews())
            return Refused;
        if (source.kind == QLatin1String("TW"))
            return copyOwnDocuments(input);
        return GLO_TRYB_UPROSZCZONY == 1 ? OpenQuickPosting : OpenBuffer;
    }
    // A posted XML source has no reader, so it ends here before its input is checked.
    if (source.kind == QLatin1String("XML"))
        return Nothing;
    if (const QString fault = inputFault(input); !fault.isEmpty()) {
        platform::ui::information(fault);
        m_fileWanted = fault.startsWith(QStringLiteral("Podany katalog"));
        return Refused;
    }
    return readSeparate(input, waiting);
}

// The window.

ImportWizardWindow::ImportWizardWindow(Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Laduj_plik_txt"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Import transakcji"));
    // The simplified mode's window has its own shape.
    if (GLO_TRYB_UPROSZCZONY == 1)
        setGeometryKey(QStringLiteral("Laduj_plik_txt_Uproszczony"));
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Import transakcji"), this);

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Źródło danych"), this), 0, 0);
    m_sourceList = new QComboBox(this);
    form->addWidget(m_sourceList, 0, 1);
    auto *sourceButton = new QPushButton(QStringLiteral("..."), this);
    sourceButton->setToolTip(QStringLiteral("Źródła danych"));
    connect(sourceButton, &QPushButton::clicked, this, &ImportWizardWindow::sourceButtonClicked);
    form->addWidget(sourceButton, 0, 2);
    m_schemaLabel = new QLabel(QStringLiteral("Schemat księgowania"), this);
    form->addWidget(m_schemaLabel, 1, 0);
    m_schemaList = new QComboBox(this);
    form->addWidget(m_schemaList, 1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Transakcja"), this), 2, 0);
    m_name = new QLineEdit(this);
    // The same limit is used where the name is copied to the global and where it is given to the
    // readers, so what is typed is not cut later.
    m_name->setMaxLength(49);
    form->addWidget(m_name, 2, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Data transakcji"), this), 3, 0);
    auto *when = new QHBoxLayout;
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    m_date->setCalendarPopup(true);
    when->addWidget(m_date);
    when->addWidget(new QLabel(QStringLiteral("Czas transakcji"), this));
    m_time = new QTimeEdit(QTime::currentTime(), this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    when->addWidget(m_time);
    when->addStretch(1);
    form->addLayout(when, 3, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Rodzaj źródła danych"), this), 4, 0);
    m_kind = new QLabel(this);
    form->addWidget(m_kind, 4, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Importowane dokumenty"), this), 5, 0);
    m_posted = new QLabel(this);
    form->addWidget(m_posted, 5, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Współpraca między systemami"), this), 6, 0);
    m_shared = new QLabel(this);
    form->addWidget(m_shared, 6, 1, 1, 2);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);

    m_fileGroup = new QGroupBox(this);
    auto *files = new QGridLayout(m_fileGroup);
    m_fileLabel = new QLabel(QStringLiteral("Plik importu:"), m_fileGroup);
    files->addWidget(m_fileLabel, 0, 0, 1, 2);
    m_file = new QLineEdit(m_fileGroup);
    m_file->setMaxLength(255);
    files->addWidget(m_file, 1, 0);
    m_fileButton = new QPushButton(QStringLiteral("..."), m_fileGroup);
    m_fileButton->setToolTip(QStringLiteral("Wybierz plik"));
    connect(m_fileButton, &QPushButton::clicked, this, &ImportWizardWindow::fileButtonClicked);
    files->addWidget(m_fileButton, 1, 1);
    m_secondLabel = new QLabel(QStringLiteral("Plik importu (umowy):"), m_fileGroup);
    files->addWidget(m_secondLabel, 2, 0, 1, 2);
    // The definition list and the contracts row sit below the same label; applyLayout shows the
    // one that fits the source.
    m_definitionList = new QComboBox(m_fileGroup);
    files->addWidget(m_definitionList, 3, 0, 1, 2);
    m_contracts = new QLabel(m_fileGroup);
    m_contracts->setFrameShape(QFrame::StyledPanel);
    files->addWidget(m_contracts, 4, 0);
    m_contractsButton = new QPushButton(QStringLiteral("..."), m_fileGroup);
    m_contractsButton->setToolTip(QStringLiteral("Wybierz plik umów"));
    connect(m_contractsButton, &QPushButton::clicked, this, &ImportWizardWindow::contractsButtonClicked);
    files->addWidget(m_contractsButton, 4, 1);
    files->setColumnStretch(0, 1);
    layout->addWidget(m_fileGroup);

    m_documentsGroup = new QGroupBox(this);
    auto *documents = new QGridLayout(m_documentsGroup);
    for (int row = 0; row < 3; ++row) {
        const PickerRow &picker = kPickerRows[row];
        documents->addWidget(new QLabel(QString::fromUtf8(picker.caption), m_documentsGroup), row, 0);
        auto *info = new QLabel(QString::fromUtf8(picker.none), m_documentsGroup);
        // Appended in row order, since showCount finds the label by the row number.
        m_info << info;
        documents->addWidget(info, row, 1);
        auto *pick = new QPushButton(QStringLiteral("..."), m_documentsGroup);
        pick->setToolTip(QStringLiteral("Wybierz dokumenty"));
        connect(pick, &QPushButton::clicked, this, [this, row] { pickDocuments(row); });
        documents->addWidget(pick, row, 2);
        auto *clear = new QPushButton(QStringLiteral("Wyczyść"), m_documentsGroup);
        connect(clear, &QPushButton::clicked, this, [this, row] { clearDocuments(row); });
        documents->addWidget(clear, row, 3);
    }
    m_setPosted = new QCheckBox(QStringLiteral("Ustaw wskaźnik księgowania na dokumentach"), m_documentsGroup);
    documents->addWidget(m_setPosted, 3, 0, 1, 4);
    m_skipPosted = new QCheckBox(QStringLiteral("Pomiń zaksięgowane dokumenty"), m_documentsGroup);
    documents->addWidget(m_skipPosted, 4, 0, 1, 4);
    documents->setColumnStretch(1, 1);
    layout->addWidget(m_documentsGroup);
    // The groups a source does not use are hidden: the room they leave goes below, not between the rows.
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    m_wait = new QLabel(QStringLiteral("Proszę czekać ..."), this);
    m_wait->hide();
    buttons->addWidget(m_wait);
    buttons->addStretch(1);
    auto *execute = new QPushButton(QStringLiteral("Wykonaj"), this);
    execute->setToolTip(QStringLiteral("F10"));
    connect(execute, &QPushButton::clicked, this, &ImportWizardWindow::executeClicked);
    buttons->addWidget(execute);
    auto *cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setToolTip(QStringLiteral("Esc"));
    connect(cancel, &QPushButton::clicked, this, &ImportWizardWindow::cancelClicked);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    bindKey(QKeySequence(Qt::Key_F10), [this] { executeClicked(); });

    // Opening: the payroll choices and the pickers' marks of the last time go.
    m_payroll = {};
    platform::ui::sqlGuard(
        [&] {
            db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_BROWSERA IN (39, 140, 141) AND ID_UZYTKOWNIKA = ?"),
                      {vessa::DANE_ID_UZYTKOWNIKA_NR});
        });
    // The order matters: fillSources sets the source global that fillSchemas reads.
    m_wizard.fillSources();
    m_wizard.fillSchemas();
    m_wizard.fillDefinitions();
    for (const WizardSource &source : m_wizard.sources())
        m_sourceList->addItem(source.text);
    m_sourceList->setCurrentIndex(m_wizard.currentIndex());
    for (const WizardDefinition &definition : m_wizard.definitions())
        m_definitionList->addItem(definition.name);
    m_definitionList->setCurrentIndex(m_wizard.definitionIndex());
    // activated fires on the user's choice only, so filling the lists and setting their index from
    // code does not call these slots.
    connect(m_sourceList, &QComboBox::activated, this, &ImportWizardWindow::sourcePicked);
    connect(m_schemaList, &QComboBox::activated, this, [this](int index) { m_wizard.pickSchema(index); });
    connect(m_definitionList, &QComboBox::activated, this, [this](int index) {
        m_wizard.pickDefinition(index);
        showReadersName();
    });
    // textChanged also fires when the file dialog's choice is set from code, so the shown name
    // follows both typing and choosing.
    connect(m_file, &QLineEdit::textChanged, this, [this] { showReadersName(); });
    // textEdited reports only typing. With textChanged, a name shown for the statement reader
    // would get into the global, where the next posting would pick it up.
    connect(m_name, &QLineEdit::textEdited, this, [](const QString &text) { GLO_NAZWA_TRANSAKCJI = text; });
    // Goes the same way as a user's choice, so the layout, the proposed name and the schema list
    // are shown from the start.
    sourcePicked(m_wizard.currentIndex());
}

// Entries go in the order of schemas(), so an index in the box is an index for pickSchema.
void ImportWizardWindow::fillSchemaList()
{
    m_schemaList->clear();
    for (const WizardSchema &schema : m_wizard.schemas())
        m_schemaList->addItem(schema.name);
    m_schemaList->setCurrentIndex(m_wizard.schemaIndex());
}

void ImportWizardWindow::applyLayout()
{
    const WizardSource &source = m_wizard.current();
    const SourceLayout layout = ImportWizard::layoutFor(source);
    m_kind->setText(ImportWizard::kindText(source));
    m_posted->setText(ImportWizard::postedText(source));
    m_shared->setText(ImportWizard::sharedText(source));
    // For an unknown kind or the empty entry only the three descriptions change; the name, the
    // fields and the groups stay as they were.
    if (!layout.known)
        return;
    // A name the reader gives is shown, not kept: the next buffer posting proposes its own.
    GLO_NAZWA_TRANSAKCJI = layout.transactionName;
    // The read-only state is more than looks: showReadersName and executeClicked use it to tell
    // whether the reader names the transaction. It must be set before showReadersName is called
    // below.
    m_name->setReadOnly(layout.readersName);
    m_name->setToolTip(layout.readersName ? QStringLiteral("Nazwę transakcji nadaje import wyciągu bankowego.") : QString());
    // A field that takes no typing does not look like one that does.
    QPalette look = palette();
    if (layout.readersName)
        look.setColor(QPalette::Base, look.color(QPalette::Window));
    m_name->setPalette(look);
    // A batch dated elsewhere: the fields show the present moment, take no typing and say why.
    const bool dated = !layout.datedBy.isEmpty();
    if (dated) {
        m_date->setDate(QDate::currentDate());
        m_time->setTime(QTime::currentTime());
    }
    QPalette dateLook = palette();
    if (dated)
        dateLook.setColor(QPalette::Base, dateLook.color(QPalette::Window));
    for (QAbstractSpinBox *field : {static_cast<QAbstractSpinBox *>(m_date), static_cast<QAbstractSpinBox *>(m_time)}) {
        field->setReadOnly(dated);
        // For a source dated by the user the text is empty, which clears the hint left by the one
        // before.
        field->setToolTip(layout.datedBy);
        field->setPalette(dateLook);
    }
    if (layout.readersName)
        showReadersName();
    else
        m_name->setText(layout.transactionName);
    m_schemaLabel->setVisible(layout.schema);
    m_schemaList->setVisible(layout.schema);
    m_fileGroup->setVisible(layout.files);
    m_documentsGroup->setVisible(layout.documents);
    m_fileLabel->setText(layout.fileLabel);
    m_secondLabel->setVisible(!layout.secondLabel.isEmpty());
    m_secondLabel->setText(layout.secondLabel);
    m_definitionList->setVisible(layout.definitions);
    m_contracts->setVisible(layout.contracts);
    m_contractsButton->setVisible(layout.contracts);
    // As tall as what the source shows.
    if (this->layout())
        this->layout()->activate();
    // Comes after the layout was activated, as the size hint could otherwise still count the
    // groups just hidden.
    resize(width(), sizeHint().height());
}

// Does nothing while the name can be typed, so choosing a file never overwrites the user's own
// name.
void ImportWizardWindow::showReadersName()
{
    if (m_name->isReadOnly())
        m_name->setText(m_wizard.readersName(m_file->text()));
}

void ImportWizardWindow::showEvent(QShowEvent *event)
{
    platform::ui::Window::showEvent(event);
    // The remembered place and width stay; the height is what the source shows.
    resize(width(), sizeHint().height());
}

// pickSource keeps the old source when the empty entry is picked, so the box is set back to the
// real choice before anything is shown. The schema list comes from what pickSource has just read.
void ImportWizardWindow::sourcePicked(int index)
{
    m_wizard.pickSource(index);
    m_sourceList->setCurrentIndex(m_wizard.currentIndex());
    applyLayout();
    fillSchemaList();
}

void ImportWizardWindow::sourceButtonClicked()
{
    ZRODLADANYCH_BRW(QStringLiteral("1"));
    // The sources may have been changed in the browser, so they are read again. The choice returns
    // to the source the global names, or to the empty entry if that one is no longer listed.
    m_wizard.fillSources();
    m_sourceList->clear();
    for (const WizardSource &source : m_wizard.sources())
        m_sourceList->addItem(source.text);
    sourcePicked(m_wizard.currentIndex());
}

// A path already in the field decides where the dialog opens; only a blank one falls back to the
// folder remembered for the source.
QString ImportWizardWindow::dialogStart(const QString &entry) const
{
    if (!entry.trimmed().isEmpty())
        return entry;
    return dialogStartFolder(services().settings, procedureName(), folderKey());
}

void ImportWizardWindow::rememberFolder(const QString &chosen, bool isFolder)
{
    rememberDialogFolder(services().settings, procedureName(), folderKey(), chosen, isFolder);
}

// The source id is part of the key, so each source remembers its own folder: id 12 is kept under
// "Katalog_12".
QString ImportWizardWindow::folderKey() const { return QStringLiteral("Katalog_%1").arg(m_wizard.current().id); }

void ImportWizardWindow::fileButtonClicked()
{
    const WizardSource &source = m_wizard.current();
    if (!source.posted) {
        platform::ui::information(QStringLiteral("Import niezadekretowanych dokumentów w tej wersji nie jest możliwy."));
        return;
    }
    const WizardFileDialog dialog = ImportWizard::fileDialogFor(source.kind);
    const QString start = dialogStart(m_file->text());
    QString chosen;
    if (dialog.kind == WizardFileDialog::OpenFile)
        chosen = platform::ui::openFileName(dialog.title, start, dialog.filter);
    else if (dialog.kind == WizardFileDialog::Folder)
        chosen = platform::ui::directoryName(dialog.title, start);
    // Empty when the dialog was cancelled and also when the kind has no dialog; the field and the
    // remembered folder then stay as they were.
    if (chosen.isEmpty())
        return;
    rememberFolder(chosen, dialog.kind == WizardFileDialog::Folder);
    m_file->setText(chosen);
    if (source.kind == QLatin1String("PW") || source.kind == QLatin1String("PD"))
        m_payroll.listPostings = chosen;
}

void ImportWizardWindow::contractsButtonClicked()
{
    const QString chosen = platform::ui::openFileName(QStringLiteral("Wybierz plik wymiany"), dialogStart(m_payroll.contractPostings),
                                                      QStringLiteral("Pliki umów (zqpeltum.trw)|Wszystkie pliki (*)"));
    if (chosen.isEmpty())
        return;
    rememberFolder(chosen, false);
    // This member is what the import reads; the label only shows it. The previous choice is also
    // where the dialog opens next time.
    m_payroll.contractPostings = chosen;
    m_contracts->setText(chosen);
    m_contracts->setFocus();
}

// Shows the "none" text without a query when nothing was chosen, otherwise the number of the
// user's marks for that picker. The count is read from the table, not taken from the picker's
// result.
void ImportWizardWindow::showCount(int row, bool chosen)
{
    const PickerRow &picker = kPickerRows[row];
    if (!chosen) {
        m_info[row]->setText(QString::fromUtf8(picker.none));
        return;
    }
    platform::ui::sqlGuard(
        [&] {
            const int count = db().scalar(QStringLiteral("SELECT COUNT(1) FROM ZAZNACZENIE WHERE ID_BROWSERA = ? AND ID_UZYTKOWNIKA = ?"),
                                          {picker.browser, vessa::DANE_ID_UZYTKOWNIKA_NR})
                                  .toInt();
            m_info[row]->setText(QString::fromUtf8(picker.chosen) + QString::number(count));
        },
        platform::ui::warning);
}

// A picker result below 1 is shown as nothing chosen.
void ImportWizardWindow::pickDocuments(int row)
{
    showCount(row, kPickerRows[row].picker(QStringLiteral("1"), QStringLiteral("0")) >= 1);
}

void ImportWizardWindow::clearDocuments(int row)
{
    platform::ui::sqlGuard(
        [&] {
            db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_BROWSERA = ? AND ID_UZYTKOWNIKA = ?"),
                      {kPickerRows[row].browser, vessa::DANE_ID_UZYTKOWNIKA_NR});
        },
        platform::ui::warning);
    showCount(row, false);
}

void ImportWizardWindow::executeClicked()
{
    // A name shown on behalf of the reader is not copied, so the global keeps the one applyLayout
    // proposed.
    if (!m_name->isReadOnly())
        GLO_NAZWA_TRANSAKCJI = m_name->text().left(49);
    WizardInput input;
    input.file = m_file->text();
    input.payroll = m_payroll;
    // The definition is passed along for every kind, but only the EP branch of readSeparate uses
    // it.
    input.definition = m_wizard.chosenDefinition();
    input.setPosted = m_setPosted->isChecked();
    input.skipPosted = m_skipPosted->isChecked();
    input.date = platform::text::Date::fromQDate(m_date->date());
    input.time = platform::text::Time::fromQTime(m_time->time());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The import runs inside this call and no events are handled meanwhile, so the notice is
    // repainted at once; otherwise it might not appear until the work is over.
    const ImportWizard::Result result = m_wizard.execute(input, [this](bool on) {
        m_wait->setVisible(on);
        m_wait->repaint();
    });
    QApplication::restoreOverrideCursor();
    // The window stays open with its fields as they are, and the focus goes to what execute marked
    // as wanted; with neither mark set it is left alone.
    if (result == ImportWizard::Refused) {
        if (m_wizard.schemaWanted())
            m_schemaList->setFocus();
        else if (m_wizard.fileWanted())
            m_file->setFocus();
        return;
    }
    // Stored before closing so that the result is there once run() returns.
    m_result = result;
    closeWith(platform::ui::Completed);
}

void ImportWizardWindow::cancelClicked() { closeWith(platform::ui::Cancelled); }

// Returns 0 without opening the window when there is no database.
int LADUJ_PLIK_TXT()
{
    if (!platform::sql::Database::current())
        return 0;
    ImportWizardWindow window(windowServices());
    window.run();
    return window.result();
}

namespace {
// The lambda drops the number, so a call through the export list gets no result back; code that
// needs it calls the function directly.
const ExportRegistrar wizardExport(QStringLiteral("LADUJ_PLIK_TXT"), [] { LADUJ_PLIK_TXT(); });
} // namespace

} // namespace lusor1
