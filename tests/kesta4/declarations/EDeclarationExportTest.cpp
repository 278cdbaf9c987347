#include "support/Fixtures.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/EDeclarationExport.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

#include <QApplication>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>
#include <QXmlStreamReader>

using namespace kesta4::declarations;
using platform::text::Date;
using testsupport::dialogs;

namespace {

class EDeclarationExportTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        globals = std::make_unique<testsupport::PrintGlobals>();
        vessa::GGG_CUDOCUMENTS = path(QStringLiteral("Dokumenty"));
        QDir().mkpath(vessa::GGG_CUDOCUMENTS);
        registerOfDeclarations.emplace(db(), Family::VatUe, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
    }
    void TearDown() override
    {
        globals.reset();
        DbTest::TearDown();
    }
    // Presses "Wykonaj" in the export dialog when it opens, after a look at it.
    static void executeDialog(std::function<void(ExportXmlDialog *)> look = {})
    {
        QTimer::singleShot(0, [look] {
            auto *dialog = qobject_cast<ExportXmlDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            if (look)
                look(dialog);
            if (dialog->execute())
                dialog->accept();
        });
    }
    ExportRequest request(const char *kind, const char *mode)
    {
        const qint64 id = db().scalar(QStringLiteral("SELECT MIN(ID_DEKLARACJE_NAG) FROM DEKLARACJE_NAG WHERE INFO_2 = ? AND ID_FIRMY = ?"),
                                      {QString::fromLatin1(kind), server::demo::kDemoFirm})
                              .toLongLong();
        ExportRequest r{*declarations().row(id), true, QStringLiteral("1 kwartał"), 2013, QString::fromLatin1(mode)};
        return r;
    }

    std::optional<DeclarationRegister> registerOfDeclarations;
    DeclarationRegister &declarations() { return *registerOfDeclarations; }
    std::unique_ptr<testsupport::PrintGlobals> globals;
};

TEST_F(EDeclarationExportTest, AFileGoesToTheFirmsFolderUnderTheDocuments)
{
    const ExportRequest r = request("VAT-UE", "do pliku");
    executeDialog([](ExportXmlDialog *dialog) {
        EXPECT_FALSE(dialog->annexGroup()->isVisibleTo(dialog)); // no annexes to a VAT-UE
        EXPECT_TRUE(dialog->nameEntry()->isReadOnly());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Eksport do pliku XML"));
    });
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
    ASSERT_TRUE(exportEDeclaration(db(), declarations(), r));
    const QString file = kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML;
    EXPECT_TRUE(file.startsWith(QDir(vessa::GGG_CUDOCUMENTS).filePath(QStringLiteral("Pliki programu ZQ-Telvo/e-Deklaracje/Fir1/VAT-UE_"))))
        << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".xml")));
    QXmlStreamReader xml(contents(file));
    QString office;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("KodUrzedu"))
            office = xml.readElementText();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(office, kesta4::edeclarationExport().EDEK_KOD_URZEDU);
    EXPECT_FALSE(office.isEmpty());

    // The documents folder missing: the message and nothing else.
    vessa::GGG_CUDOCUMENTS = path(QStringLiteral("Brak"));
    dialogs().expectMessage(QStringLiteral("Nie można wykonać eksportu do pliku. Nie istnieje następująca lokalizacja \""));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

TEST_F(EDeclarationExportTest, TheStoreTakesTheDocumentThenChangesItOnlyWhenAskedAndUnlocked)
{
    const ExportRequest r = request("VAT-UEK", "do bazy");
    executeDialog([](ExportXmlDialog *dialog) { EXPECT_FALSE(dialog->nameEntry()->isReadOnly()); });
    // A return from before 2017 has no VAT-UEK e-declaration: the server says so, nothing is stored.
    dialogs().expectMessage(QStringLiteral("nie można złożyć elektronicznie"));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    EXPECT_EQ(declarations().row(r.row.id)->documentId, 0);

    const ExportRequest statement = request("VAT-UE", "do bazy");
    executeDialog();
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji: VAT-UE_"));
    ASSERT_TRUE(exportEDeclaration(db(), declarations(), statement));
    const qint64 document = declarations().row(statement.row.id)->documentId;
    ASSERT_GT(document, 0);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT TRESC_XML FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"), {document})
                    .toString()
                    .contains(QStringLiteral("<KodFormularza kodSystemowy=\"VAT-UE (3)\"")));

    dialogs().expectMessage(QStringLiteral("Czy chcesz zmodyfikować wybraną deklarację?"), 2);
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), statement));
    dialogs().expectMessage(QStringLiteral("Czy chcesz zmodyfikować wybraną deklarację?"), 1);
    executeDialog();
    dialogs().expectMessage(QStringLiteral("Wykonano modyfikację wybranej deklaracji: "));
    EXPECT_TRUE(exportEDeclaration(db(), declarations(), statement));

    db().exec(QStringLiteral("UPDATE EDEKLARACJE_DOKUMENT SET CZY_MOZNA_MODYFIKOWAC = 0 WHERE ID_DOKUMENTU = ?"), {document});
    dialogs().expectMessage(QStringLiteral("Nie można modyfikować e-deklaracji. E-deklaracja została zablokowana."));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), statement));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

TEST_F(EDeclarationExportTest, TheDialogNeedsTheOfficeItsCodeAndAName)
{
    const ExportRequest r = request("VAT-UE", "do bazy");
    db().exec(QStringLiteral("UPDATE URZEDY SET KOD_URZEDU = '' WHERE ID_URZEDU IN (SELECT ID_URZEDU FROM URZEDY_FIRMY WHERE ID_FIRMY = ?)"),
              {server::demo::kDemoFirm});
    dialogs().expectMessage(QStringLiteral("Proszę określić kod urzędu skarbowego w kartotece urzędów."));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    db().exec(QStringLiteral("DELETE FROM URZEDY_FIRMY WHERE ID_FIRMY = ?"), {server::demo::kDemoFirm});
    dialogs().expectMessage(QStringLiteral("Proszę określić domyślny urząd skarbowy dla firmy."));
    EXPECT_FALSE(exportEDeclaration(db(), declarations(), r));
    EXPECT_EQ(declarations().row(r.row.id)->documentId, 0);

    ExportXmlDialog dialog(0, {}, {}, QStringLiteral("VAT-7"));
    EXPECT_TRUE(dialog.annexGroup()->isVisibleTo(&dialog));
    dialog.nameEntry()->setText(QString());
    dialogs().expectMessage(QStringLiteral("Proszę określić plik eksportu."));
    EXPECT_FALSE(dialog.execute());
    // The extension test counts case.
    dialogs().expectFile(QStringLiteral("/tmp/deklaracja.XML"));
    dialog.chooseFile();
    EXPECT_EQ(kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML, QStringLiteral("/tmp/deklaracja.XML.xml"));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

TEST_F(EDeclarationExportTest, TheAnnexFlagsStartFromTheBoxesOfTheTemplate)
{
    const auto store = [&](int templateId, const char *kind, const QList<std::pair<int, const char *>> &boxes) {
        DeclarationRow row;
        row.templateId = templateId;
        row.kind = QString::fromLatin1(kind);
        row.id = db().insertReturningId(QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) "
                                                       "VALUES (?, 1, ?, 9, ?) RETURNING ID_DEKLARACJE_NAG"),
                                        {templateId, Date::fromYmd(2016, 9 + templateId % 3, 1), row.kind});
        for (const auto &[n, value] : boxes)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) VALUES (?, 0, ?, ?)"),
                      {row.id, QString::number(n), QString::fromLatin1(value)});
        return row;
    };
    const auto flags = [] {
        const auto &e = kesta4::edeclarationExport();
        return QList<bool>{e.G_DOLACZ_VAT_ZZ, e.G_DOLACZ_VAT_ZT, e.G_DOLACZ_ORD_ZU, e.G_DOLACZ_VAT_ZD};
    };
    presetAnnexFlags(db(), store(17, "VAT-7", {{71, "1"}, {72, "0"}, {7, "1"}, {73, "1"}}));
    EXPECT_EQ(flags(), (QList<bool>{true, false, true, true}));
    presetAnnexFlags(db(), store(13, "VAT-7", {{71, "1"}, {7, "1"}}));
    EXPECT_EQ(flags(), (QList<bool>{false, false, false, false}));
    presetAnnexFlags(db(), store(14, "VAT-7D", {{73, "1"}, {74, "1"}, {7, "2"}}));
    EXPECT_EQ(flags(), (QList<bool>{true, true, false, false}));
    presetAnnexFlags(db(), store(14, "VAT-7K", {{67, "1"}, {73, "1"}}));
    EXPECT_EQ(flags(), (QList<bool>{true, false, false, false}));
    EXPECT_EQ(defaultExportName(QStringLiteral("VAT-7K "), Date::fromYmd(2010, 3, 5), 4523117), QStringLiteral("VAT-7K_532010_4523117"));
}

} // namespace
