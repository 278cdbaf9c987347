#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/XmlWriters.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

using platform::text::Date;
using testsupport::dialogs;

namespace {

struct Box {
    QString field;
    QString value;
};

// The direct children of the first element of that local name, as written (prefix included).
QStringList childrenOf(const QString &xml, const QString &parent)
{
    QXmlStreamReader reader(xml);
    QStringList names;
    int depth = 0, parentDepth = -1;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (parentDepth < 0 && reader.name() == parent && names.isEmpty())
                parentDepth = depth;
            else if (parentDepth > 0 && depth == parentDepth + 1)
                names << reader.qualifiedName().toString();
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == parentDepth)
                return names;
            --depth;
        }
    }
    return names;
}

QString attribute(const QString &xml, const QString &element, const QString &name)
{
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement() || !reader.atEnd())
        if (reader.isStartElement() && reader.name() == element)
            return reader.attributes().value(name).toString();
    return {};
}

QString textOf(const QString &xml, const QString &element)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
            return reader.readElementText();
    return {};
}

class EDeclarationXmlTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }

    qint64 store(const char *kind, int templateId, int period, const QList<Box> &boxes, const QList<Box> &annexBoxes = {},
                 const char *annex = "")
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) VALUES (?, ?, ?, "
                           "(SELECT COALESCE(MAX(LP), 0) + 1 FROM DEKLARACJE_NAG), ?) RETURNING ID_DEKLARACJE_NAG"),
            {templateId, server::demo::kDemoFirm, period, QString::fromLatin1(kind)});
        for (const Box &b : boxes)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) VALUES (?, 0, ?, ?)"),
                      {id, b.field, b.value});
        for (const Box &b : annexBoxes)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, ?, ?, ?)"),
                      {id, QString::fromLatin1(annex), b.field, b.value});
        return id;
    }

    QString document(const char *procedure, const QVariantList &arguments)
    {
        return lusor1::SQLXMLWRITERSTRING(QString::fromLatin1(procedure), arguments);
    }

    // The official schemas and the stand-ins beside them, their imports pointed at the local copies.
    QString schemaFolder()
    {
        const QString folder = path(QStringLiteral("xsd"));
        QDir().mkpath(folder);
        static const QRegularExpression remote(QStringLiteral("schemaLocation=\"[^\"]*/([^\"/]+)\""));
        QDirIterator files(QStringLiteral(ZQ_FIXTURES_DIR "/e-declarations"), {QStringLiteral("*.xsd")});
        while (files.hasNext()) {
            const QString file = files.next();
            QString text = QString::fromUtf8(contents(file));
            text.replace(remote, QStringLiteral("schemaLocation=\"\\1\""));
            put(QDir(folder).filePath(QFileInfo(file).fileName()), text.toUtf8());
        }
        return folder;
    }

    // xmllint's verdict on the file written by the writer; empty when valid.
    QString invalidity(const char *procedure, const QVariantList &arguments, const QString &schema)
    {
        const QString file = path(QStringLiteral("%1.xml").arg(QString::fromLatin1(procedure)));
        EXPECT_EQ(lusor1::SQL2XMLWRITER(QString::fromLatin1(procedure), arguments, file), lusor1::XmlWritten);
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                               QDir(schemaFolder()).filePath(schema), file});
        lint.waitForFinished(60000);
        return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
    }

    static bool haveXmllint() { return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty(); }
};

const QString kNip = QStringLiteral("526-000-12-46");

// The forms with an official schema at hand are checked by xmllint.
TEST_F(EDeclarationXmlTest, DocumentsOfTheSchemaVersionsAreValid)
{
    if (!haveXmllint())
        GTEST_SKIP() << "xmllint is not installed";
    // A company, so that the full name with "&", "<" and quotes goes into the document.
    db().exec(QStringLiteral("UPDATE FIRMA SET RODZAJ_PLATNIKA = 'spółka', NAZWA_PELNA = ? WHERE ID_FIRMY = ?"),
              {QStringLiteral("Alfa & <Beta> \"Gamma\" Sp. z o.o."), server::demo::kDemoFirm});
    const qint64 vat7 = store("VAT-7", 17, Date::fromYmd(2016, 9, 1),
                              {{"1", kNip}, {"7", QStringLiteral("2")}, {"10", QStringLiteral("100.40")}, {"15", QStringLiteral("1000")},
                               {"41", QStringLiteral("-12.5")}, {"54", QStringLiteral("77")}, {"62", QStringLiteral("1")},
                               {"68", QStringLiteral("1")}, {"73", QStringLiteral("22 123 45 67")}});
    for (const auto &[annex, fields] : {std::pair{"VAT-ZZ", QList<Box>{{"8", QStringLiteral("2")}, {"9", QStringLiteral("1234.5")},
                                                                        {"10", QStringLiteral("Nadwyżka & zwrot")}}},
                                        std::pair{"VAT-ZT", QList<Box>{{"10", QStringLiteral("99")}, {"11", QStringLiteral("<pilne>")}}},
                                        std::pair{"ORD-ZU", QList<Box>{{"13", QStringLiteral("Korekta \"błędu\" & <inne>")}}},
                                        std::pair{"VAT-ZD", QList<Box>{{"10001", QStringLiteral("Dłużnik & syn!.:!526-000-12-46!.:!FV/1!.:!%1!.:!%2!.:!100.25!.:!23.06!.:!")
                                                                                         .arg(Date::fromYmd(2016, 3, 1))
                                                                                         .arg(Date::fromYmd(2016, 4, 1))}}}})
        for (const Box &b : fields)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, ?, ?, ?)"),
                      {vat7, QString::fromLatin1(annex), b.field, b.value});
    EXPECT_EQ(invalidity("pr_xml_VAT7", {vat7, QStringLiteral("1471"), 1, 1, 1, 1}, QStringLiteral("VAT-7_17_schemat.xsd")), QString());
    const QString xml = document("pr_xml_VAT7", {vat7, QStringLiteral("1471"), 1, 1, 1, 1});
    EXPECT_EQ(textOf(xml, QStringLiteral("PelnaNazwa")), QStringLiteral("Alfa & <Beta> \"Gamma\" Sp. z o.o."));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_10")), QStringLiteral("100"));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_41")), QStringLiteral("-13")); // half away from zero
    EXPECT_EQ(textOf(xml, QStringLiteral("CelZlozenia")), QStringLiteral("2"));
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Zalaczniki")),
              (QStringList{QStringLiteral("vzz:Wniosek_VAT-ZZ"), QStringLiteral("vzt:Wniosek_VAT-ZT"), QStringLiteral("vzd:Wniosek_VAT-ZD"),
                           QStringLiteral("zzu:Zalacznik_ORD-ZU")}));

    // VAT-UE (4) and VAT-UEK (4): template 42 from 2017, monthly.
    const auto euRow = [](int n, const char *value) { return Box{QStringLiteral("z%1").arg(n), QString::fromUtf8(value)}; };
    const qint64 ue = store("VAT-UE", 42, Date::fromYmd(2017, 2, 1),
                            {{"1", kNip}, {"4", QStringLiteral("02")}, {"6", QStringLiteral("2017")}, euRow(10001, "DE!DE 123-456!1000.5!1"),
                             euRow(10002, "AT!U999!-20!0"), euRow(50001, "FR!FR77!499.60!0"), euRow(80001, "SK!5555!10!0")});
    EXPECT_EQ(invalidity("pr_xml_VATUE", {ue, QStringLiteral("1471")}, QStringLiteral("VAT-UE_4_schemat.xsd")), QString());
    const QString ueXml = document("pr_xml_VATUE", {ue, QStringLiteral("1471")});
    EXPECT_EQ(textOf(ueXml, QStringLiteral("P_Db")), QStringLiteral("123456"));
    EXPECT_EQ(textOf(ueXml, QStringLiteral("P_Dc")), QStringLiteral("1001"));
    EXPECT_EQ(textOf(ueXml, QStringLiteral("P_Dd")), QStringLiteral("2"));
    EXPECT_EQ(childrenOf(ueXml, QStringLiteral("PozycjeSzczegolowe")),
              (QStringList{QStringLiteral("Grupa1"), QStringLiteral("Grupa1"), QStringLiteral("Grupa2"), QStringLiteral("Grupa3")}));

    const qint64 uek = store("VAT-UEK", 42, Date::fromYmd(2017, 2, 1),
                             {{"1", kNip}, {"4", QStringLiteral("2")}, {"6", QStringLiteral("2017")}, euRow(10001, "DE!123!100!0"),
                              euRow(10002, "DE!123!150!1"), euRow(10003, "!!0!0"), euRow(10004, "AT!9!5!0"), euRow(50001, "FR!77!10!0")});
    EXPECT_EQ(invalidity("pr_xml_VATUEK", {uek, QStringLiteral("1471")}, QStringLiteral("VAT-UEK_4_schemat.xsd")), QString());
    const QString uekXml = document("pr_xml_VATUEK", {uek, QStringLiteral("1471")});
    EXPECT_EQ(attribute(uekXml, QStringLiteral("KodFormularza"), QStringLiteral("kodSystemowy")), QStringLiteral("VATUEK (4)"));
    // A pair whose "before" row is empty adds a contractor; an odd last row removes one.
    EXPECT_EQ(childrenOf(uekXml, QStringLiteral("Grupa1")).join(QLatin1Char(' ')),
              QStringLiteral("P_DBa P_DBb P_DBc P_DBd P_DJa P_DJb P_DJc P_DJd"));
    EXPECT_EQ(uekXml.count(QStringLiteral("<P_NBa>")), 1);
    EXPECT_EQ(uekXml.count(QStringLiteral("<P_NJa>")), 0);
}

// The versions without a schema at hand: the header, the taxpayer, the
// positions and the closing elements in the documented order.
TEST_F(EDeclarationXmlTest, EveryVersionHasItsHeaderSubjectAndClosing)
{
    const struct {
        const char *procedure, *kind;
        int templateId;
        QString systemCode, ns, periodElement;
        bool prefixed;
        QStringList closing;
    } cases[] = {
        {"pr_xml_VAT7", "VAT-7", 14, QStringLiteral("VAT-7 (14)"), QStringLiteral("http://crd.gov.pl/wzor/2013/04/09/1113/"),
         QStringLiteral("Miesiac"), true, {QStringLiteral("Pouczenie"), QStringLiteral("Oswiadczenie")}},
        {"pr_xml_VAT7", "VAT-7", 15, QStringLiteral("VAT-7 (15)"), QStringLiteral("http://crd.gov.pl/wzor/2015/09/04/2567/"),
         QStringLiteral("Miesiac"), false, {QStringLiteral("Pouczenie1"), QStringLiteral("Pouczenie2")}},
        {"pr_xml_VAT7K", "VAT-7K", 16, QStringLiteral("VAT-7K (10)"), QStringLiteral("http://crd.gov.pl/wzor/2016/01/18/3119/"),
         QStringLiteral("Kwartal"), false, {QStringLiteral("Pouczenie1"), QStringLiteral("Pouczenie2")}},
        {"pr_xml_VAT7K", "VAT-7K", 17, QStringLiteral("VAT-7K (11)"), QStringLiteral("http://crd.gov.pl/wzor/2016/08/05/3413/"),
         QStringLiteral("Kwartal"), true, {QStringLiteral("Pouczenia")}},
        {"pr_xml_VAT7D", "VAT-7D", 14, QStringLiteral("VAT-7D (5)"), QStringLiteral("http://crd.gov.pl/wzor/2013/04/09/1112/"),
         QStringLiteral("Kwartal"), true, {QStringLiteral("Pouczenie"), QStringLiteral("Oswiadczenie")}},
        {"pr_xml_VAT7D", "VAT-7D", 17, QStringLiteral("VAT-7D (8)"), QStringLiteral("http://crd.gov.pl/wzor/2016/08/05/3414/"),
         QStringLiteral("Kwartal"), true, {QStringLiteral("Pouczenia")}},
        {"pr_xml_VATUE", "VAT-UE", 42, QStringLiteral("VAT-UE (3)"), QStringLiteral("http://crd.gov.pl/wzor/2013/06/18/1215/"),
         QStringLiteral("Kwartal"), true, {QStringLiteral("Pouczenie")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.systemCode.toStdString());
        const bool eu = QByteArray(c.kind) == "VAT-UE";
        const qint64 id = store(c.kind, c.templateId, Date::fromYmd(2016, 6, 1),
                                {{"1", kNip}, {"5", eu ? QStringLiteral("2") : QStringLiteral("")}, {"6", eu ? QStringLiteral("2016") : QStringLiteral("")},
                                 {"7", QStringLiteral("1")}, {"20", QStringLiteral("15.5")}});
        const QString xml = document(c.procedure, eu ? QVariantList{id, QStringLiteral("0202")}
                                                     : QVariantList{id, QStringLiteral("0202"), 0, 0, 0, 0});
        ASSERT_FALSE(xml.isEmpty());
        QXmlStreamReader root(xml);
        root.readNextStartElement();
        EXPECT_EQ(root.namespaceUri().toString(), c.ns);
        EXPECT_EQ(attribute(xml, QStringLiteral("KodFormularza"), QStringLiteral("kodSystemowy")), c.systemCode);
        EXPECT_EQ(attribute(xml, QStringLiteral("KodFormularza"), QStringLiteral("kodPodatku")), eu ? QString() : QStringLiteral("VAT"));
        const QStringList header = eu ? QStringList{QStringLiteral("KodFormularza"), QStringLiteral("WariantFormularza"), QStringLiteral("Rok"),
                                                    c.periodElement, QStringLiteral("CelZlozenia"), QStringLiteral("KodUrzedu")}
                                      : QStringList{QStringLiteral("KodFormularza"), QStringLiteral("WariantFormularza"),
                                                    QStringLiteral("CelZlozenia"), QStringLiteral("Rok"), c.periodElement,
                                                    QStringLiteral("KodUrzedu")};
        EXPECT_EQ(childrenOf(xml, QStringLiteral("Naglowek")), header);
        EXPECT_EQ(textOf(xml, QStringLiteral("KodUrzedu")), QStringLiteral("0202"));
        EXPECT_EQ(textOf(xml, c.periodElement), c.periodElement == QLatin1String("Miesiac") ? QStringLiteral("6") : QStringLiteral("2"));
        // The demo firm is a natural person: the owner's name and birth date.
        EXPECT_EQ(childrenOf(xml, QStringLiteral("OsobaFizyczna")).size(), 4);
        EXPECT_EQ(childrenOf(xml, QStringLiteral("Podmiot1")),
                  QStringList{(c.prefixed ? QStringLiteral("etd:") : QString()) + QStringLiteral("OsobaFizyczna")});
        QStringList top = childrenOf(xml, QStringLiteral("Deklaracja"));
        EXPECT_EQ(top.mid(0, 3), (QStringList{QStringLiteral("Naglowek"), QStringLiteral("Podmiot1"), QStringLiteral("PozycjeSzczegolowe")}));
        EXPECT_EQ(top.mid(3), c.closing);
        if (!eu) {
            EXPECT_EQ(textOf(xml, QStringLiteral("P_20")), QStringLiteral("16"));
            // Positions in ascending order, as every version lists them.
            const QStringList positions = childrenOf(xml, QStringLiteral("PozycjeSzczegolowe"));
            QList<int> numbers;
            for (const QString &p : positions)
                numbers << p.mid(2).toInt();
            EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
            EXPECT_GT(numbers.size(), 20);
        }
    }
}

TEST_F(EDeclarationXmlTest, ReturnsThatHaveNoElectronicFormAreRefusedWithTheReason)
{
    const qint64 vat7 = store("VAT-7", 14, Date::fromYmd(2014, 1, 1), {{"1", kNip}});
    const qint64 old = store("VAT-UE", 41, Date::fromYmd(2009, 3, 1), {{"1", kNip}, {"5", QStringLiteral("2009")}});
    const qint64 correction = store("VAT-UEK", 42, Date::fromYmd(2013, 3, 1), {{"1", kNip}, {"5", QStringLiteral("1")},
                                                                                {"6", QStringLiteral("2013")}});
    const struct {
        const char *procedure;
        QVariantList arguments;
        QString message;
    } cases[] = {
        {"pr_xml_VAT7K", {vat7, QStringLiteral("0202"), 0, 0, 0, 0}, QStringLiteral("nie jest deklaracją VAT-7K")},
        {"pr_xml_VAT7", {vat7, QStringLiteral("0202"), 1, 0, 0, 0}, QStringLiteral("tylko załącznik ORD-ZU")},
        {"pr_xml_VAT7", {vat7, QString(), 0, 0, 0, 0}, QStringLiteral("Brak kodu urzędu skarbowego.")},
        {"pr_xml_VATUE", {old, QStringLiteral("0202")}, QStringLiteral("wzoru 41")},
        {"pr_xml_VATUEK", {correction, QStringLiteral("0202")}, QStringLiteral("za rok 2013")},
        {"pr_xml_VATUE", {qint64(999999), QStringLiteral("0202")}, QStringLiteral("Nie znaleziono deklaracji")},
    };
    for (const auto &c : cases) {
        dialogs().expectMessage(c.message);
        EXPECT_EQ(document(c.procedure, c.arguments), QString()) << c.message.toStdString();
    }
    // The file road: no file.
    dialogs().expectMessage(QStringLiteral("wzoru 41"));
    const QString file = path(QStringLiteral("x.xml"));
    EXPECT_EQ(lusor1::SQL2XMLWRITER(QStringLiteral("pr_xml_VATUE"), {old, QStringLiteral("0202")}, file), lusor1::XmlCallFailed);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

} // namespace
