/*
 * Exercises the export of a VAT return as e-declaration XML, either to a file in the firm's folder
 * ("do pliku") or to the document store ("do bazy"), together with the checks and questions that
 * can stop it. The fixture fills in a February 2013 return and hands it over as a request. A test
 * first queues the expected messages and schedules the press in the export dialog, then calls
 * exportEDeclaration, which opens that dialog modally. The file name and the annex flags travel
 * through the shared object behind edeclarationExport(), so tests read them there after the call
 * or while the dialog is open.
 */
#include "support/Fixtures.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/EDeclarationExport.h"
#include "server/demo/Demo.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QXmlStreamReader>

using namespace kesta4::declarations;
using platform::text::Date;
using testsupport::dialogs;

namespace {

// Fixture with a documents folder of its own, so that exported files can be counted and read back
// without touching the user's.
class EDeclarationExportTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        globals = std::make_unique<testsupport::PrintGlobals>();
        vessa::GGG_CUDOCUMENTS = path(QStringLiteral("Dokumenty"));
        // The folder has to exist: the export refuses a missing location and does not create it.
        QDir().mkpath(vessa::GGG_CUDOCUMENTS);
        // Opened for Family::VatUe, yet the tests also look up VAT-7 headers in it by id,
        // including headers they insert later.
        registerOfDeclarations.emplace(db(), Family::VatUe, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
    }
    void TearDown() override
    {
        // Released here because the fixture's members are destroyed only after TearDown, which
        // would be too late to come before the base teardown.
        globals.reset();
        DbTest::TearDown();
    }
    // Presses "Wykonaj" in the export dialog when it opens, after a look at it.
    static void executeDialog(std::function<void(ExportXmlDialog *)> look = {})
    {
        // A zero timer fires in the next event loop to run, which is the one of the modal dialog.
        // So this must be called before the export, once for each dialog expected. The callback is
        // captured by value because the parameter is gone when the timer fires.
        QTimer::singleShot(0, [look] {
            auto *dialog = qobject_cast<ExportXmlDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            if (look)
                look(dialog);
            // When execute() refuses, for example over an empty name, the dialog is not accepted
            // and stays open.
            if (dialog->execute())
                dialog->accept();
        });
    }
    // Takes the return with the lowest id of that kind. The demonstration firm must have one: MIN
    // over no rows is NULL, which converts to id 0.
    ExportRequest request(const char *kind, const char *mode)
    {
        const qint64 id = db().scalar(QStringLiteral("SELECT MIN(ID_DEKLARACJE_NAG) FROM DEKLARACJE_NAG WHERE INFO_2 = ? AND ID_FIRMY = ?"),
                                      {QString::fromLatin1(kind), server::demo::kDemoFirm})
                              .toLongLong();
        return requestOf(id, mode);
    }
    ExportRequest requestOf(qint64 id, const char *mode)
    {
        // The row is dereferenced unchecked, so the id must exist. Period text and year are the
        // same for every request, even for a header of 2010 or 2012; the message about a return
        // for 2012 therefore takes its year from elsewhere than this 2013.
        return ExportRequest{*declarations().row(id), true, QStringLiteral("1 kwartał"), 2013, QString::fromLatin1(mode)};
    }
    // The demonstration firm's February 2013 VAT-7 with what its e-declaration
    // needs: the taxpayer as the taxpayer data prints it, the address boxes,
    // the settlement, and the boxes given.
    qint64 february(const QList<std::pair<int, QString>> &boxes)
    {
        // Finds the same header on every call, so a second call in one test rewrites the same
        // return and gives the same id.
        const qint64 id = db().scalar(QStringLiteral("SELECT MIN(ID_DEKLARACJE_NAG) FROM DEKLARACJE_NAG WHERE INFO_2 = 'VAT-7' AND ID_FIRMY = ? "
                                                     "AND DATA_OKRESU = ?"),
                                      {server::demo::kDemoFirm, Date::fromYmd(2013, 2, 2)})
                              .toLongLong();
        // The figures agree with each other: box 46 is 23% of box 45 (230 of 1000), box 58 has the
        // same 230 as tax to pay, and boxes 60 and 61 show no refund.
        QList<std::pair<int, QString>> all{{1, QStringLiteral("1234563218")}, {8, QStringLiteral("2")}, {9, kOwner},
                                           {10, QStringLiteral("POLSKA")},  {11, QStringLiteral("MAZOWIECKIE")}, {12, QStringLiteral("WARSZAWA")},
                                           {13, QStringLiteral("WARSZAWA")}, {14, QStringLiteral("MARSZAŁKOWSKA")}, {15, QStringLiteral("10")},
                                           {17, QStringLiteral("WARSZAWA")}, {18, QStringLiteral("00-001")},       {19, QStringLiteral("WARSZAWA")},
                                           {45, QStringLiteral("1000")},     {46, QStringLiteral("230")},          {55, QStringLiteral("0")},
                                           {58, QStringLiteral("230")},      {60, QStringLiteral("0")},            {61, QStringLiteral("0")},
                                           {65, QStringLiteral("0")}};
        // The given boxes come last and so win over the defaults: with {8, "1"} the loop first
        // writes 2 and then replaces it with 1. Each call also puts the defaults back, but a box
        // outside the list, such as 7 or 71, keeps what an earlier call wrote.
        all += boxes;
        for (const auto &[n, value] : all) {
            // Deleting before inserting leaves one row per box of the main form, whether or not
            // the return had that box before.
            db().exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_ZALACZNIKA = 0 AND NR_POLA = ?"),
                      {id, QString::number(n)});
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) VALUES (?, 0, ?, ?)"),
                      {id, QString::number(n), value});
        }
        return id;
    }
    // Annex texts have a table of their own, keyed by annex type and field. This one adds without
    // deleting, so call it once for each field of a return.
    void annexText(qint64 id, const char *annex, int field, const QString &value)
    {
        db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, ?, ?, ?)"),
                  {id, QString::fromLatin1(annex), QString::number(field), value});
    }
    // The start tags, attributes and texts of a document as its parser reads them.
    static QStringList tokens(const QByteArray &bytes)
    {
        // The parser is given bytes and not a string, so it decodes them by the encoding the
        // document declares. For <a b="1">x</a> the list is "<a", "b=1", "x"; end tags leave no
        // entry.
        QXmlStreamReader xml(bytes);
        QStringList list;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                list << QLatin1Char('<') + xml.qualifiedName().toString();
                for (const QXmlStreamAttribute &a : xml.attributes())
                    list << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            } else if (xml.isCharacters() && !xml.isWhitespace()) {
                // Text made of white space alone is passed over, so line ends and indentation
                // between elements do not count as a difference.
                list << xml.text().toString();
            }
        }
        // A document that cannot be parsed fails the test here; the tokens read up to the error
        // are still returned.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        return list;
    }

    // Box 9 of the demonstration firm's returns: its owner.
    const QString kOwner = QStringLiteral("KOWALSKI JAN PIOTR   UR.07-05-1970, PESEL 70050712347");

    // Optional because the register needs db(), which is used from SetUp on and not while the
    // fixture is being constructed.
    std::optional<DeclarationRegister> registerOfDeclarations;
    DeclarationRegister &declarations() { return *registerOfDeclarations; }
    std::unique_ptr<testsupport::PrintGlobals> globals;
};

// Exports to a file, finds it through the shared file name and parses it, then tries again with a
// documents folder that does not exist.
TEST_F(EDeclarationExportTest, AFileGoesToTheFirmsFolderUnderTheDocuments)
{
    const ExportRequest r = requestOf(february({}), "do pliku");
    executeDialog([](ExportXmlDialog *dialog) {
        EXPECT_TRUE(dialog->annexGroup()->isVisibleTo(dialog));
        // For a file the name is fixed by the program; an export to the store leaves the entry
        // open for editing.
        EXPECT_TRUE(dialog->nameEntry()->isReadOnly());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Eksport do pliku XML"));
    });
    // The queued text is the beginning of the message, which goes on with the file's name.
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
    ASSERT_TRUE(exportEDeclaration(db(), declarations(), r));
    const QString file = kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML;
    EXPECT_TRUE(file.startsWith(QDir(vessa::GGG_CUDOCUMENTS).filePath(QStringLiteral("Pliki programu ZQ-Telvo/e-Deklaracje/Fir1/VAT-7_"))))
        << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".xml")));
    QXmlStreamReader xml(contents(file));
    QString office;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("KodUrzedu"))
            office = xml.readElementText();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(office, kesta4::edeclarationExport().EDEK_KOD_URZEDU);
    // Two empty codes would also compare equal, so the code must be shown to be there.
    EXPECT_FALSE(office.isEmpty());

    // The documents folder missing: the message and nothing else.
    vessa::GGG_CUDOCUMENTS = path(QStringLiteral("Brak"));
    // No press is scheduled this time: the refusal has to come before the dialog opens.
    dialogs().expectMessage(QStringLiteral("Nie można wykonać eksportu do pliku. Nie istnieje następująca lokalizacja \""));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// Follows one return through the store: first export, refused change, confirmed change, and
// finally a locked document. A VAT-UEK return that cannot be filed at all comes first.
TEST_F(EDeclarationExportTest, TheStoreTakesTheDocumentThenChangesItOnlyWhenAskedAndUnlocked)
{
    const ExportRequest r = request("VAT-UEK", "do bazy");
    // No VAT-UEK (2) e-declaration is known: the server says so before anything is asked, nothing is stored.
    dialogs().expectMessage(QStringLiteral("Deklaracji VAT-UEK (2) nie można złożyć elektronicznie: program nie zna wzoru e-deklaracji tej wersji."));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    EXPECT_EQ(declarations().row(r.row.id)->documentId, 0);

    const ExportRequest statement = requestOf(february({}), "do bazy");
    executeDialog([](ExportXmlDialog *dialog) { EXPECT_FALSE(dialog->nameEntry()->isReadOnly()); });
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji: VAT-7_"));
    ASSERT_TRUE(exportEDeclaration(db(), declarations(), statement));
    // The id is read through the register after the export; it is above 0 once the document is
    // stored.
    const qint64 document = declarations().row(statement.row.id)->documentId;
    ASSERT_GT(document, 0);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT TRESC_XML FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"), {document})
                    .toString()
                    .contains(QStringLiteral("<KodFormularza kodSystemowy=\"VAT-7 (13)\"")));

    // The second argument is the answer given to the question: 2 is "Nie" and ends the export with
    // false, 1 is "Tak" and lets it go on. The question comes before the dialog, so the refused
    // attempt schedules no press.
    dialogs().expectMessage(QStringLiteral("Czy chcesz zmodyfikować wybraną deklarację?"), 2);
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), statement));
    dialogs().expectMessage(QStringLiteral("Czy chcesz zmodyfikować wybraną deklarację?"), 1);
    executeDialog();
    dialogs().expectMessage(QStringLiteral("Wykonano modyfikację wybranej deklaracji: "));
    EXPECT_TRUE(exportEDeclaration(db(), declarations(), statement));

    // With the lock on, neither the question nor the dialog appears, just the refusal.
    db().exec(QStringLiteral("UPDATE EDEKLARACJE_DOKUMENT SET CZY_MOZNA_MODYFIKOWAC = 0 WHERE ID_DOKUMENTU = ?"), {document});
    dialogs().expectMessage(QStringLiteral("Nie można modyfikować e-deklaracji. E-deklaracja została zablokowana."));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), statement));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// Takes away what the export needs one piece at a time, first in the database through the whole
// export, then in a dialog built by hand.
TEST_F(EDeclarationExportTest, TheDialogNeedsTheOfficeItsCodeAndAName)
{
    const ExportRequest r = requestOf(february({}), "do bazy");
    // The firm keeps its link to the office while the code is blanked. This has to precede the
    // deletion of the link below, after which the office itself is what is missing and another
    // message comes.
    db().exec(QStringLiteral("UPDATE URZEDY SET KOD_URZEDU = '' WHERE ID_URZEDU IN (SELECT ID_URZEDU FROM URZEDY_FIRMY WHERE ID_FIRMY = ?)"),
              {server::demo::kDemoFirm});
    dialogs().expectMessage(QStringLiteral("Proszę określić kod urzędu skarbowego w kartotece urzędów."));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    db().exec(QStringLiteral("DELETE FROM URZEDY_FIRMY WHERE ID_FIRMY = ?"), {server::demo::kDemoFirm});
    dialogs().expectMessage(QStringLiteral("Proszę określić domyślny urząd skarbowy dla firmy."));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    EXPECT_EQ(declarations().row(r.row.id)->documentId, 0);

    // Never shown modally, so execute() and the key can be called directly and the result looked
    // at after each.
    ExportXmlDialog dialog(0, {}, {}, QStringLiteral("VAT-7"), kesta4::windowServices());
    EXPECT_TRUE(dialog.annexGroup()->isVisibleTo(&dialog));
    dialog.nameEntry()->setText(QString());
    dialogs().expectMessage(QStringLiteral("Proszę określić plik eksportu."));
    EXPECT_FALSE(dialog.execute());
    // F10 is "Wykonaj": refused the same way, the dialog stays open.
    dialogs().expectMessage(QStringLiteral("Proszę określić plik eksportu."));
    const QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    // True means that the key was taken, even though the action behind it was refused.
    EXPECT_TRUE(dialog.runBoundKey(&f10));
    // accept() would have set the result to 1.
    EXPECT_EQ(dialog.result(), 0);
    // The extension test counts case.
    dialogs().expectFile(QStringLiteral("/tmp/deklaracja.XML"));
    dialog.chooseFile();
    // Choosing a file is enough to set the shared name; execute() has not succeeded at this point.
    EXPECT_EQ(kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML, QStringLiteral("/tmp/deklaracja.XML.xml"));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// Sets up headers with different templates, kinds and boxes, and compares the four flags that
// presetAnnexFlags leaves in the shared object.
TEST_F(EDeclarationExportTest, TheAnnexFlagsStartFromTheBoxesOfTheTemplate)
{
    // Writes a header with its boxes to the database and returns a row holding just the template,
    // the kind and the id.
    const auto store = [&](int templateId, const char *kind, const QList<std::pair<int, const char *>> &boxes) {
        DeclarationRow row;
        row.templateId = templateId;
        row.kind = QString::fromLatin1(kind);
        // LP is one above the highest in use, so headers of the same period stay distinct. The
        // month is 9 plus the remainder of the template by 3, which keeps it between 9 and 11:
        // template 17 gives 11, template 13 gives 10.
        row.id = db().insertReturningId(QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) "
                                                       "VALUES (?, 1, ?, (SELECT COALESCE(MAX(LP), 0) + 1 FROM DEKLARACJE_NAG), ?) "
                                                       "RETURNING ID_DEKLARACJE_NAG"),
                                        {templateId, Date::fromYmd(2016, 9 + templateId % 3, 1), row.kind});
        for (const auto &[n, value] : boxes)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) VALUES (?, 0, ?, ?)"),
                      {row.id, QString::number(n), QString::fromLatin1(value)});
        return row;
    };
    // The order in the lists below is VAT-ZZ, VAT-ZT, ORD-ZU, VAT-ZD.
    const auto flags = [] {
        const auto &e = kesta4::edeclarationExport();
        return QList<bool>{e.G_DOLACZ_VAT_ZZ, e.G_DOLACZ_VAT_ZT, e.G_DOLACZ_ORD_ZU, e.G_DOLACZ_VAT_ZD};
    };
    // ORD-ZU goes with a correction whose ORD-ZU holds a text, never with a first filing.
    presetAnnexFlags(db(), store(17, "VAT-7", {{71, "1"}, {72, "0"}, {7, "1"}, {73, "1"}}));
    // On template 17 box 71 brings VAT-ZZ and box 73 VAT-ZD, while "0" in box 72 leaves VAT-ZT
    // off. Box 7 is "1", a first filing, hence no ORD-ZU.
    EXPECT_EQ(flags(), (QList<bool>{true, false, false, true}));
    const DeclarationRow correction = store(17, "VAT-7", {{7, "2"}});
    presetAnnexFlags(db(), correction);
    // The flags set by the previous header are gone, so the preset also clears and does not merely
    // add.
    EXPECT_EQ(flags(), (QList<bool>{false, false, false, false}));
    db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, 'ORD-ZU', '13', ?)"),
              {correction.id, QStringLiteral("Błędna kwota w poz. 45")});
    // The same header again: the text now in its ORD-ZU is the one thing that changed.
    presetAnnexFlags(db(), correction);
    EXPECT_EQ(flags(), (QList<bool>{false, false, true, false}));
    presetAnnexFlags(db(), store(13, "VAT-7", {{71, "1"}, {7, "1"}}));
    // The same box 71 that counted on template 17 sets nothing on template 13.
    EXPECT_EQ(flags(), (QList<bool>{false, false, false, false}));
    presetAnnexFlags(db(), store(14, "VAT-7D", {{73, "1"}, {74, "1"}, {7, "2"}})); // a correction without ORD-ZU text
    // On template 14 boxes 73 and 74 together bring VAT-ZZ and VAT-ZT, whereas box 73 of template
    // 17 brought VAT-ZD: a box number has a meaning only together with its template.
    EXPECT_EQ(flags(), (QList<bool>{true, true, false, false}));
    presetAnnexFlags(db(), store(14, "VAT-7K", {{67, "1"}, {73, "1"}}));
    EXPECT_EQ(flags(), (QList<bool>{true, false, false, false}));
    // The trailing blank of the kind is dropped, and day, month and year follow without padding:
    // 5, 3 and 2010 give 532010. Such a run of digits can stand for two dates (1 November and 11
    // January both begin 111), so the number at the end matters for telling names apart.
    EXPECT_EQ(defaultExportName(QStringLiteral("VAT-7K "), Date::fromYmd(2010, 3, 5), 4523117), QStringLiteral("VAT-7K_532010_4523117"));
}

// The copy in the store declares the encoding of its text: read back, it is
// the document of the file, Polish letters included.
TEST_F(EDeclarationExportTest, TheStoredCopyReadsBackAsTheFile)
{
    // Box 7 set to 2 makes this a correction, which lets the ORD-ZU text below travel with the
    // return.
    const qint64 id = february({{7, QStringLiteral("2")}});
    annexText(id, "ORD-ZU", 13, QStringLiteral("Kwota w poz. 45 została wpisana błędnie (żółć)."));
    // The flag is already set when the dialog opens, so the preset has run before it.
    executeDialog([](ExportXmlDialog *) { EXPECT_TRUE(kesta4::edeclarationExport().G_DOLACZ_ORD_ZU); });
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
    ASSERT_TRUE(exportEDeclaration(db(), declarations(), requestOf(id, "do pliku")));
    const QByteArray file = contents(kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML);
    ASSERT_TRUE(file.startsWith(R"(<?xml version="1.0" encoding="windows-1250"?>)"));

    executeDialog();
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji: "));
    ASSERT_TRUE(exportEDeclaration(db(), declarations(), requestOf(id, "do bazy")));
    const QString stored = db().scalar(QStringLiteral("SELECT TRESC_XML FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"),
                                       {declarations().row(id)->documentId})
                               .toString();
    ASSERT_TRUE(stored.startsWith(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)"))) << stored.left(60).toStdString();
    // The store's bytes decoded as they declare themselves.
    const QStringList read = tokens(stored.toUtf8());
    EXPECT_TRUE(read.contains(QStringLiteral("Kwota w poz. 45 została wpisana błędnie (żółć).")));
    EXPECT_TRUE(read.contains(QStringLiteral("MARSZAŁKOWSKA")));
    EXPECT_EQ(read, tokens(file));
    // The text after the declaration is the file's, decoded, without its line ends.
    const QString fileText = platform::text::fromWindows1250(file).remove(QStringLiteral("\r\n"));
    // Adding 2 steps over the "?>" itself. The declarations are left out because they rightly name
    // different encodings.
    EXPECT_EQ(stored.mid(stored.indexOf(QStringLiteral("?>")) + 2), fileText.mid(fileText.indexOf(QStringLiteral("?>")) + 2));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// A correction leaving without its ORD-ZU, and a refund request beside tax to
// pay, are asked about first; "Nie" writes nothing.
TEST_F(EDeclarationExportTest, ACorrectionWithoutOrdZuAndARequestWithoutRefundAreAskedAbout)
{
    // Box 7 marks a correction and box 71 a VAT-ZZ request, while february() leaves 230 to pay in
    // box 58 and no refund, so this one return gives rise to both questions.
    const qint64 id = february({{7, QStringLiteral("2")}, {71, QStringLiteral("1")}});
    annexText(id, "VAT-ZZ", 8, QStringLiteral("4. W innych przypadkach"));
    annexText(id, "VAT-ZZ", 9, QStringLiteral("100"));
    const QString folder = QDir(vessa::GGG_CUDOCUMENTS).filePath(QStringLiteral("Pliki programu ZQ-Telvo/e-Deklaracje/Fir1"));
    // Counts afresh on each call; a folder that does not exist yet counts as 0.
    const auto files = [&] { return QDir(folder).entryList(QDir::Files).size(); };
    const int before = files();

    executeDialog([](ExportXmlDialog *) {
        EXPECT_TRUE(kesta4::edeclarationExport().G_DOLACZ_VAT_ZZ);
        EXPECT_FALSE(kesta4::edeclarationExport().G_DOLACZ_ORD_ZU); // no ORD-ZU text
    });
    // "Nie" to the first question ends the export, so the second one is not queued here.
    dialogs().expectMessage(QStringLiteral("Deklaracja jest korektą, a nie dołączono do niej załącznika ORD-ZU"), 2);
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), requestOf(id, "do pliku")));
    EXPECT_EQ(files(), before);

    executeDialog();
    // "Tak" here leads on to the second question, and "Nie" there still stops the export with
    // nothing stored.
    dialogs().expectMessage(QStringLiteral("Deklaracja jest korektą, a nie dołączono do niej załącznika ORD-ZU"), 1);
    dialogs().expectMessage(QStringLiteral("Do deklaracji dołączono wniosek VAT-ZZ, a deklaracja wykazuje podatek do wpłaty (poz. 58) i nie "
                                           "wykazuje zwrotu (poz. 60-64 są puste). Wniosek o zwrot nie ma podstawy w tej deklaracji. Czy "
                                           "mimo to wykonać eksport?"),
                            2);
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), requestOf(id, "do bazy")));
    EXPECT_EQ(declarations().row(id)->documentId, 0);

    // The request box 71 counts cannot be left out in the dialog: "Tak" to both questions files it with its VAT-ZZ.
    executeDialog([](ExportXmlDialog *dialog) {
        for (QCheckBox *box : dialog->annexGroup()->findChildren<QCheckBox *>())
            if (box->text() == QLatin1String("VAT-ZZ")) {
                box->click();
                EXPECT_TRUE(box->isChecked());
            }
    });
    dialogs().expectMessage(QStringLiteral("Deklaracja jest korektą, a nie dołączono do niej załącznika ORD-ZU"), 1);
    dialogs().expectMessage(QStringLiteral("Do deklaracji dołączono wniosek VAT-ZZ"), 1);
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
    EXPECT_TRUE(exportEDeclaration(db(), declarations(), requestOf(id, "do pliku")));
    // Exactly one more file: the refused attempts left none behind.
    EXPECT_EQ(files(), before + 1);
    // tokens() writes a start tag as "<" and its qualified name, so the prefix belongs to the text
    // looked for.
    EXPECT_TRUE(tokens(contents(kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML)).contains(QStringLiteral("<vzz:Wniosek_VAT-ZZ")));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// A return whose form version has no e-declaration is refused before the
// dialog opens or any question is asked, in both storage modes.
TEST_F(EDeclarationExportTest, AVersionWithoutAnEDeclarationIsRefusedBeforeAnythingIsAsked)
{
    // Template 15 is the form that the messages call VAT-7 (11), for which no e-declaration is
    // known.
    const qint64 older = db().insertReturningId(
        QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) VALUES (15, ?, ?, "
                       "(SELECT COALESCE(MAX(LP), 0) + 1 FROM DEKLARACJE_NAG), 'VAT-7') RETURNING ID_DEKLARACJE_NAG"),
        {server::demo::kDemoFirm, Date::fromYmd(2010, 3, 2)});
    // Template 17 is VAT-7 (13), a known form, but December 2012 lies before the first period it
    // may be filed for.
    const qint64 early = db().insertReturningId(
        QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) VALUES (17, ?, ?, "
                       "(SELECT COALESCE(MAX(LP), 0) + 1 FROM DEKLARACJE_NAG), 'VAT-7') RETURNING ID_DEKLARACJE_NAG"),
        {server::demo::kDemoFirm, Date::fromYmd(2012, 12, 2)});
    const struct {
        qint64 id;
        const char *mode;
        QString message;
    } cases[] = {
        {older, "do pliku", QStringLiteral("Deklaracji VAT-7 (11) nie można złożyć elektronicznie: program nie zna wzoru e-deklaracji tej wersji.")},
        {older, "do bazy", QStringLiteral("Deklaracji VAT-7 (11) nie można złożyć elektronicznie")},
        {early, "do bazy", QStringLiteral("E-deklarację VAT-7 (13) składa się za okresy od 2013 roku, a deklaracja jest za rok 2012.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        bool asked = false;
        // Unlike the single shot in executeDialog, this timer is a local and ends with the round.
        // It fires only if an event loop runs, that is, if a dialog opens after all; it then notes
        // that and closes the dialog, so the test fails instead of waiting for ever.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&asked] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                asked = true;
                dialog->close();
            }
        });
        guard.start(0);
        dialogs().expectMessage(c.message);
        EXPECT_FALSE(exportEDeclaration(db(), declarations(), requestOf(c.id, c.mode)));
        EXPECT_FALSE(asked);
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
    // Searches all subfolders, so a file written under another firm's folder would be found as
    // well.
    QDirIterator written(vessa::GGG_CUDOCUMENTS, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(written.hasNext());
}

// Where the e-declaration would tell the taxpayer otherwise than the return
// prints it (boxes 1, 8 and 9 typed over, or the firm's data changed since),
// the export says so before anything is written; "Nie" writes nothing.
TEST_F(EDeclarationExportTest, ATaxpayerToldOtherwiseThanPrintedIsAskedAbout)
{
    const QString folder = QDir(vessa::GGG_CUDOCUMENTS).filePath(QStringLiteral("Pliki programu ZQ-Telvo/e-Deklaracje/Fir1"));
    const auto files = [&] { return QDir(folder).entryList(QDir::Files).size(); };
    const QString ninth = QStringLiteral("Pole 9 (Nazwa pełna / Nazwisko, pierwsze imię, data urodzenia) na deklaracji: ");
    // Each row makes the printed return and the firm's data disagree in one point, by typing over
    // a box, by changing the firm, or both. In the last row box 9 is rewritten along with the
    // firm's kind, so that box 8 is the one difference told.
    const struct {
        QList<std::pair<int, QString>> boxes;
        std::function<void()> firm;
        QString told;
    } cases[] = {
        {{{9, QStringLiteral("KOWALSKI JAN PIOTR")}}, {}, ninth + QStringLiteral("\"KOWALSKI JAN PIOTR\", w e-deklaracji: JAN, KOWALSKI, 07-05-1970.")},
        {{{9, QStringLiteral("")}}, {}, ninth + QStringLiteral("puste, w e-deklaracji: JAN, KOWALSKI, 07-05-1970.")},
        {{}, [&] { db().exec(QStringLiteral("UPDATE WLASCICIELE SET DATA_UR = ? WHERE ID_FIRMY = 1"), {Date::fromYmd(1971, 5, 7)}); },
         ninth + QStringLiteral("\"%1\", w e-deklaracji: JAN, KOWALSKI, 07-05-1971.").arg(kOwner)},
        {{{1, QStringLiteral("")}}, {}, QStringLiteral("Pole 1 (Identyfikator podatkowy NIP) na deklaracji: puste, w e-deklaracji: 1234563218 (z danych firmy).")},
        {{{8, QStringLiteral("1")}}, {}, QStringLiteral("Pole 8 (Rodzaj podatnika) na deklaracji: \"1\", w e-deklaracji: 2. osoba fizyczna.")},
        {{{9, QStringLiteral("Jan Kowalski Handel Hurtowy, REGON 123456785")}},
         [&] { db().exec(QStringLiteral("UPDATE FIRMA SET RODZAJ_PLATNIKA = 'spółka' WHERE ID_FIRMY = 1")); },
         QStringLiteral("Pole 8 (Rodzaj podatnika) na deklaracji: \"2\", w e-deklaracji: 1. podatnik niebędący osobą fizyczną.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        // Writes the default boxes again before those of the case, which undoes what the previous
        // case typed over.
        const qint64 id = february(c.boxes);
        if (c.firm)
            c.firm();
        const int before = files();
        for (const char *mode : {"do pliku", "do bazy"}) {
            executeDialog();
            // The told difference stands directly between the opening and the closing question, so
            // a second one would not fit this text.
            dialogs().expectMessage(QStringLiteral("Dane podatnika w e-deklaracji różnią się od wydrukowanych na deklaracji:|") + c.told
                                        + QStringLiteral("|Czy mimo to wykonać eksport?"),
                                    2);
            EXPECT_FALSE(exportEDeclaration(db(), declarations(), requestOf(id, mode)));
        }
        EXPECT_EQ(files(), before);
        EXPECT_EQ(declarations().row(id)->documentId, 0);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        // february() restores boxes but not the firm's own data, so the birth date and the kind of
        // taxpayer are put back by hand for the next case.
        db().exec(QStringLiteral("UPDATE WLASCICIELE SET DATA_UR = ? WHERE ID_FIRMY = 1"), {Date::fromYmd(1970, 5, 7)});
        db().exec(QStringLiteral("UPDATE FIRMA SET RODZAJ_PLATNIKA = 'osoba fizyczna' WHERE ID_FIRMY = 1"));
    }
    // "Tak" writes the file all the same; a return printing what the e-declaration files asks nothing.
    const qint64 id = february({{9, QStringLiteral("KOWALSKI JAN")}});
    executeDialog();
    dialogs().expectMessage(QStringLiteral("Dane podatnika w e-deklaracji różnią się od wydrukowanych na deklaracji:|") + QStringLiteral("Pole 9"), 1);
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
    EXPECT_TRUE(exportEDeclaration(db(), declarations(), requestOf(id, "do pliku")));
    // Puts the owner's full text back into box 9 of the same return, so id stays valid, and no
    // question is queued for the export that follows.
    february({});
    executeDialog();
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
    EXPECT_TRUE(exportEDeclaration(db(), declarations(), requestOf(id, "do pliku")));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

} // namespace
