/*
 * Checks the Polish VAT e-declaration XML against returns kept in a database. A return gets there
 * by inserting rows directly, or by driving the parameters, entry, annex and export windows. The
 * writer is then called with the return's id, a tax office code and one flag per annex, and its
 * text is read back element by element, compared with the exact refusal message, or handed to
 * xmllint with local schema copies. Modal windows and messages are scripted, so each answer or
 * expected message is queued before the call that raises it. Many tests work on the shared return
 * in hand, which the fixture prepares before each of them.
 */
#include "support/Fixtures.h"
#include "support/Offers.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "kesta4/vat7/EntryTestSupport.h"

#include "kesta4/declarations/DeclarationRegister.h"
#include "kesta4/declarations/EDeclarationExport.h"
#include "kesta4/declarations/VatZdAnnex.h"
#include "kesta4/declarations/VatZdRowEditor.h"
#include "kesta4/declarations/VatZzAnnex.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "kesta4/vat7/Vat7EntryWindows.h"
#include "lusor1/common/XmlWriters.h"
#include "server/demo/Demo.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

using namespace kesta4::vat7;
using platform::text::Date;
using testsupport::dialogs;

namespace {

// One stored box of a return or annex: the field number as the tables keep it, which for template
// 16 is not the box number printed on the form, and the value as text.
struct Box {
    QString field;
    QString value;
};

// The direct children of the first element of that local name, as written (prefix included).
QStringList childrenOf(const QString &xml, const QString &parent)
{
    // Depth counts open elements, so with the root at 1 and Zalaczniki at 2, the annex wrappers at
    // 3 are collected and what they contain at 4 and below is not.
    QXmlStreamReader reader(xml);
    QStringList names;
    int depth = 0, parentDepth = -1;
    // atEnd() is also true after a parse error, so broken XML ends the loop and gives back the
    // names gathered until then.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The parent is matched by local name while its children are listed with their prefix.
            // The tests can therefore tell vzz:Wniosek_VAT-ZZ from vzd:Wniosek_VAT-ZD under a
            // parent that is named without one.
            if (parentDepth < 0 && reader.name() == parent && names.isEmpty())
                parentDepth = depth;
            else if (parentDepth > 0 && depth == parentDepth + 1)
                names << reader.qualifiedName().toString();
        } else if (token == QXmlStreamReader::EndElement) {
            // The end tag of the parent itself is met while depth still equals parentDepth, as
            // depth drops only afterwards. Returning here keeps a later element of the same name
            // out of the list.
            if (depth == parentDepth)
                return names;
            --depth;
        }
    }
    // Reached when the parent is not in the document: the list is empty, the same as for a parent
    // without children.
    return names;
}

// Gives the attribute of the first element of that local name in document order. The form's own
// header comes before the annexes, so KodFormularza means the form's here even when an annex has
// one too. An element or attribute that is not there gives an empty string.
QString attribute(const QString &xml, const QString &element, const QString &name)
{
    QXmlStreamReader reader(xml);
    // readNextStartElement() returns false at every end tag, not just at the end of the text. The
    // second condition keeps the loop going past those, so that elements at any depth and after
    // closed siblings are reached.
    while (reader.readNextStartElement() || !reader.atEnd())
        if (reader.isStartElement() && reader.name() == element)
            return reader.attributes().value(name).toString();
    return {};
}

// Text of the first element of that local name, prefix ignored. An absent element and an empty one
// both give an empty string, so a comparison with "" in the tests stands for either. Box positions
// start at P_20, which leaves P_8 to P_10 to be found in the annexes.
QString textOf(const QString &xml, const QString &element)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
            return reader.readElementText();
    return {};
}

// Shared ground of the tests: rows stored straight into the tables, returns made by the program's
// own windows, and the writer called for text or for a file. The file form feeds xmllint, the text
// form feeds the element checks.
class EDeclarationXmlTest : public entrytest::EntryTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the two flags are put on the return in hand afterwards,
        // so that each test starts from a return that is neither quarterly nor a small taxpayer's,
        // whatever the base left there.
        entrytest::EntryTest::SetUp();
        returnInHand().GLO_KWARTALNY = false;
        returnInHand().GLO_MALY_PODATNIK = false;
    }

    // Stores a return without the entry window, which lets a test file values the window might not
    // produce. The header's LP is one above the highest in the table, boxes go in with
    // NR_ZALACZNIKA 0, and annex boxes go to their own table under the annex name. With no
    // annexBoxes the annex name is not used. The returned id is what the writer takes.
    qint64 store(const char *kind, int templateId, int period, const QList<Box> &boxes, const QList<Box> &annexBoxes = {},
                 const char *annex = "")
    {
        // The id comes from the insert itself through RETURNING, since the box and annex rows
        // below refer to it.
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

    // A new VAT-7 of the period as "Wykonaj" of the parameters window makes it, in hand.
    bool newReturn(int period)
    {
        DeclarationParameters parameters(db(), kFamilyVat7, period);
        parameters.setKind(kKindVat7);
        return parameters.execute();
    }

    // The writer's text for a procedure name and its arguments. A refused return gives an empty
    // string and a message, so a test that expects a refusal queues that message before calling
    // this.
    QString document(const char *procedure, const QVariantList &arguments)
    {
        return lusor1::SQLXMLWRITERSTRING(QString::fromLatin1(procedure), arguments);
    }

    // The address boxes 10 to 19 as the taxpayer data fills them, with the required positions.
    static QList<Box> identified(QList<Box> boxes)
    {
        // The address is appended to the caller's boxes and nothing is replaced, so a caller that
        // stores the list directly must not pass 1 or 10 to 19 itself. Box 16, the flat number
        // between house number 15 and town 17, is left out, as an address may have none.
        boxes << Box{QStringLiteral("1"), QStringLiteral("123-456-32-18")} << Box{QStringLiteral("10"), QStringLiteral("POLSKA")}
              << Box{QStringLiteral("11"), QStringLiteral("MAZOWIECKIE")} << Box{QStringLiteral("12"), QStringLiteral("WARSZAWA")}
              << Box{QStringLiteral("13"), QStringLiteral("WARSZAWA")} << Box{QStringLiteral("14"), QStringLiteral("MARSZAŁKOWSKA")}
              << Box{QStringLiteral("15"), QStringLiteral("10")} << Box{QStringLiteral("17"), QStringLiteral("WARSZAWA")}
              << Box{QStringLiteral("18"), QStringLiteral("00-001")} << Box{QStringLiteral("19"), QStringLiteral("WARSZAWA")};
        return boxes;
    }

    // The official schemas and the stand-ins beside them, their imports pointed at the local copies.
    QString schemaFolder()
    {
        const QString folder = path(QStringLiteral("xsd"));
        QDir().mkpath(folder);
        // The greedy part runs to the last slash inside the quotes and the group takes the bare
        // file name: schemaLocation="a/b/types.xsd" becomes schemaLocation="types.xsd". A location
        // without a slash does not match and stays as it is.
        static const QRegularExpression remote(QStringLiteral("schemaLocation=\"[^\"]*/([^\"/]+)\""));
        QDirIterator files(QStringLiteral(ZQ_FIXTURES_DIR "/e-declarations"), {QStringLiteral("*.xsd")});
        // All the schemas land in one folder under their own file names, because the rewritten
        // imports are relative and xmllint looks for them beside the importing file. Without that,
        // validation would depend on fetching the remote ones.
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
        // The scratch file is named after the procedure, so a second call for the same procedure
        // writes over the first one's document before checking it.
        const QString file = path(QStringLiteral("%1.xml").arg(QString::fromLatin1(procedure)));
        EXPECT_EQ(lusor1::SQL2XMLWRITER(QString::fromLatin1(procedure), arguments, file), lusor1::XmlWritten);
        return invalidity(file, schema);
    }
    // Checks a file that already exists, such as the one the export dialog wrote, without
    // generating it again. Callers ask haveXmllint() first, because an exit code says something
    // only about a process that has run.
    QString invalidity(const QString &file, const QString &schema)
    {
        QProcess lint;
        // With --noout xmllint does not print the document, and its complaints go to standard
        // error. Returning those instead of a bool puts the schema's own reason into the failed
        // comparison with an empty string.
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                               QDir(schemaFolder()).filePath(schema), file});
        // The wait is bounded, so that a stuck xmllint cannot hold the whole run.
        lint.waitForFinished(testsupport::kStuckAfterMs);
        return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
    }

    // Asked before validation. Tests skip or leave out just the schema check when the tool is not
    // installed; where the skip comes last, the element checks before it have already run.
    static bool haveXmllint() { return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty(); }
};

// Namespace the root element of VAT-7 (13) must carry. It differs from that of version 12, which
// is how a document shows which schema it claims.
const QString kVat7_13 = QStringLiteral("http://crd.gov.pl/wzor/2013/01/17/1085/");
// Opening of the message shown when a return is stored although its e-declaration would be
// refused. The refusals follow it, separated by "|", so one refusal gives this text plus that
// sentence and two give both sentences with a bar between them.
const QString kSavedUnfiled = QStringLiteral("Deklarację zapisano, ale w tej postaci nie można jej złożyć elektronicznie:|");

// Expected element names as a list that compares with childrenOf(). The comparison covers order as
// well as content, which matters because the schema fixes the sequence of elements.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *n : list)
        result << QString::fromLatin1(n);
    return result;
}

// The demonstration firm's March 2013, computed and saved as a new user
// would, is VAT-7 (13) element by element, with its VAT-ZZ of that generation.
TEST_F(EDeclarationXmlTest, TheDemonstrationMarchIsWrittenAsVat7Thirteen)
{
    // The period decides the template: March 2013 gives template 17, which is VAT-7 (13), and the
    // assertion below stops the test if that choice changes.
    const int march = periodOf(2013, 3);
    ASSERT_TRUE(newReturn(march));
    ReturnInHand &hand = returnInHand();
    ASSERT_EQ(hand.GLO_ID_DEKLARACJE_WZORZEC, 17);
    // Tax payable as the program computed it: output tax 3223 in box 46 less input tax 2507 in box
    // 55 is 716. The same figures are looked for in the XML further down.
    ASSERT_EQ(hand.text(QStringLiteral("58")).toDouble(), 716);
    // A refund request beside tax to pay: the save warns and goes on.
    hand.setText(QStringLiteral("71"), QStringLiteral("1"));
    // The list of reasons counts from 0, so at(1) is the second one, and P_8 is expected to be
    // "2". No justification is set in field 10, which makes the writer take the words of the
    // reason.
    hand.setAnnex(kAnnexZZ, 8, kesta4::declarations::vatZzReasons(true).at(1));
    // Typed with one decimal; the annex states złote and grosze, so it is expected as 1234.50 in
    // P_9, unlike the whole złote of the main form.
    hand.setAnnex(kAnnexZZ, 9, QStringLiteral("1234.5"));
    dialogs().expectMessage(QStringLiteral("Do deklaracji dołączono wniosek VAT-ZZ, a deklaracja wykazuje podatek do wpłaty (poz. 58) "
                                           "i nie wykazuje zwrotu"));
    ASSERT_TRUE(ZAPISZ_VAT7_17(march, kKindVat7).saved());
    // Nothing pending means that the expected warning was really shown, not merely allowed.
    EXPECT_EQ(dialogs().pendingCount(), 0);
    // Read after the save, because the save gives the return its id. The variable hand is a
    // reference to the shared return and so sees it.
    const qint64 id = hand.GLO_ID_DEKLARACJE_NAG;

    // After the id and the office code come four flags for the annexes, in the order VAT-ZZ,
    // VAT-ZT, ORD-ZU, VAT-ZD. Here just the first is asked for.
    const QString xml = document("pr_xml_VAT7", {id, QStringLiteral("1471"), 1, 0, 0, 0});
    ASSERT_FALSE(xml.isEmpty());
    QXmlStreamReader root(xml);
    root.readNextStartElement();
    EXPECT_EQ(root.namespaceUri().toString(), kVat7_13);
    EXPECT_EQ(root.namespaceDeclarations().size(), 2);
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Deklaracja")),
              names({"Naglowek", "Podmiot1", "PozycjeSzczegolowe", "Pouczenie", "Oswiadczenie", "Zalaczniki"}));
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Naglowek")),
              names({"KodFormularza", "WariantFormularza", "CelZlozenia", "Rok", "Miesiac", "KodUrzedu"}));
    const struct {
        const char *name, *value;
    } header[] = {{"kodSystemowy", "VAT-7 (13)"}, {"kodPodatku", "VAT"}, {"rodzajZobowiazania", "Z"}, {"wersjaSchemy", "1-0E"}};
    for (const auto &a : header)
        EXPECT_EQ(attribute(xml, QStringLiteral("KodFormularza"), QString::fromLatin1(a.name)), QString::fromLatin1(a.value)) << a.name;
    EXPECT_EQ(textOf(xml, QStringLiteral("KodFormularza")), QStringLiteral("VAT-7"));
    EXPECT_EQ(textOf(xml, QStringLiteral("WariantFormularza")), QStringLiteral("13"));
    // The purpose of filing is box 7 of the paper form, named by the poz attribute because the
    // element is not called P_7. Its value 1 is a first filing and 2 a correction.
    EXPECT_EQ(attribute(xml, QStringLiteral("CelZlozenia"), QStringLiteral("poz")), QStringLiteral("P_7"));
    EXPECT_EQ(textOf(xml, QStringLiteral("CelZlozenia")), QStringLiteral("1"));
    EXPECT_EQ(textOf(xml, QStringLiteral("Rok")), QStringLiteral("2013"));
    EXPECT_EQ(textOf(xml, QStringLiteral("Miesiac")), QStringLiteral("3"));

    // Podmiot1: the owner, then the address of the return's boxes 10 to 19.
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Podmiot1")), names({"etd:OsobaFizyczna", "etd:AdresZamieszkaniaSiedziby"}));
    EXPECT_EQ(attribute(xml, QStringLiteral("AdresZamieszkaniaSiedziby"), QStringLiteral("rodzajAdresu")), QStringLiteral("RAD"));
    EXPECT_EQ(childrenOf(xml, QStringLiteral("AdresPol")),
              names({"etd:KodKraju", "etd:Wojewodztwo", "etd:Powiat", "etd:Gmina", "etd:Ulica", "etd:NrDomu", "etd:NrLokalu",
                     "etd:Miejscowosc", "etd:KodPocztowy", "etd:Poczta"}));
    // The schema wants a country code, whereas box 10 of a return holds the country's name, such
    // as POLSKA.
    EXPECT_EQ(textOf(xml, QStringLiteral("KodKraju")), QStringLiteral("PL"));
    EXPECT_EQ(textOf(xml, QStringLiteral("NrDomu")), QStringLiteral("10"));
    EXPECT_EQ(textOf(xml, QStringLiteral("NrLokalu")), QStringLiteral("5"));
    EXPECT_EQ(textOf(xml, QStringLiteral("Ulica")), QStringLiteral("MARSZAŁKOWSKA"));

    // P_n is paper box n: from 20 to 74, ascending, the required ones always there.
    QList<int> numbers;
    // The first two characters are cut off, so "P_45" gives 45. A name without a number after them
    // would give 0 and fail the lower bound below.
    for (const QString &p : childrenOf(xml, QStringLiteral("PozycjeSzczegolowe")))
        numbers << p.mid(2).toInt();
    // Order is checked before the bounds because first() and last() are the smallest and largest
    // numbers only in a sorted list.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_GE(numbers.first(), 20);
    EXPECT_LE(numbers.last(), 74);
    // These positions must be written even when their amount is zero, as P_60 and P_65 are here.
    // Optional ones may be absent, as P_54 is.
    for (int required : {45, 46, 55, 58, 60, 61, 65})
        EXPECT_TRUE(numbers.contains(required)) << required;
    // Base and tax stand side by side: P_29 and P_30 are 10000 and 2300, which is 23 percent, and
    // P_25 and P_26 are 1000 and 50, which is 5 percent. P_71 is the refund request that this test
    // put in by hand.
    const struct {
        const char *position, *value;
    } amounts[] = {{"P_20", "500"},  {"P_25", "1000"}, {"P_26", "50"},   {"P_29", "10000"}, {"P_30", "2300"},
                   {"P_45", "20100"}, {"P_46", "3223"}, {"P_55", "2507"}, {"P_58", "716"},   {"P_60", "0"},
                   {"P_65", "0"},     {"P_69", "1"},    {"P_71", "1"}};
    for (const auto &a : amounts)
        EXPECT_EQ(textOf(xml, QString::fromLatin1(a.position)), QString::fromLatin1(a.value)) << a.position;
    EXPECT_FALSE(numbers.contains(54)); // no correction of input tax: P_54 is not the tax payable here
    EXPECT_EQ(textOf(xml, QStringLiteral("Pouczenie")),
              QStringLiteral("W przypadku niewpłacenia w obowiązującym terminie kwoty z poz.58 lub wpłacenia jej w niepełnej wysokości, "
                             "niniejsza deklaracja stanowi podstawę do wystawienia tytułu wykonawczego, zgodnie z przepisami ustawy z "
                             "dnia 17 czerwca 1966 r. o postępowaniu egzekucyjnym w administracji (Dz.U. z 2012 r. poz. 1015, z późn. "
                             "zm.)."));
    EXPECT_EQ(textOf(xml, QStringLiteral("Oswiadczenie")),
              QStringLiteral("Oświadczam, że są mi znane przepisy Kodeksu karnego skarbowego o odpowiedzialności za podanie danych "
                             "niezgodnych z rzeczywistością."));

    // VAT-ZZ (5) of 2012: the reason's code in P_8, its words as the justification.
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Zalaczniki")), names({"vzz:Wniosek_VAT-ZZ"}));
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:vzz=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2012/08/28/eD/VATZZ/\"")));
    // The annex has a KodFormularza of its own, yet the lookup by local name must still find the
    // form's first. The annex's header is therefore checked by its full prefixed text on the next
    // line.
    EXPECT_EQ(attribute(xml, QStringLiteral("KodFormularza"), QStringLiteral("kodSystemowy")), QStringLiteral("VAT-7 (13)"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<vzz:KodFormularza kodSystemowy=\"VAT-ZZ (5)\" wersjaSchemy=\"1-0E\">VAT-ZZ</vzz:KodFormularza>")));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_8")), QStringLiteral("2"));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_9")), QStringLiteral("1234.50"));
    EXPECT_TRUE(textOf(xml, QStringLiteral("P_10")).startsWith(QStringLiteral("Zwrot podatnikowi, który nie dokonywał")));
    // A typed justification goes there instead.
    db().exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALACZNIK WHERE ID_DEKLARACJE_NAG = ? AND TYP = 'VAT-ZZ' AND NR_POLA = '10'"), {id});
    // The old row of field 10 is deleted before this one goes in, so the annex has a single
    // justification whether or not the save stored one. No save follows: the second document
    // differs because the writer reads the tables, not the return in hand.
    db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, 'VAT-ZZ', '10', ?)"),
              {id, QStringLiteral("Nadwyżka z eksportu")});
    EXPECT_EQ(textOf(document("pr_xml_VAT7", {id, QStringLiteral("1471"), 1, 0, 0, 0}), QStringLiteral("P_10")),
              QStringLiteral("Nadwyżka z eksportu"));

    // The skip stands after all the element checks, so a machine without xmllint still runs those
    // and loses just the schema check.
    if (!haveXmllint())
        ZQ_SKIP_FOR_WANT_OF("xmllint", "xmllint is not installed");
    EXPECT_EQ(invalidity("pr_xml_VAT7", {id, QStringLiteral("1471"), 1, 0, 0, 0}, QStringLiteral("VAT-7_13_schemat.reconstructed.xsd")),
              QString());
}

// Boxes 73 and 74 as the entry window of template 17 stores them: each answer
// of 73 with each number of annexes typed in 74, saved, read back and filed.
// A number of one or more is the schema's single mark; 74 beside "2. Nie" is
// refused naming the box, as the form fills it only for "1. Tak".
TEST_F(EDeclarationXmlTest, EveryValueTheEntryWindowStoresInBoxes73And74IsFiledAsItMeans)
{
    const int march = periodOf(2013, 3);
    ASSERT_TRUE(newReturn(march));
    // A copy, unlike the reference in the test above. Each pass through the window puts its result
    // back here, and the shared return stays as it was until the end of the test.
    ReturnInHand hand = returnInHand();
    const QString refused = QStringLiteral("Pole 74 (Liczba dołączonych zawiadomień VAT-ZD) musi być puste w e-deklaracji VAT-7 (13), "
                                           "gdy pole 73 nie ma wartości 1.");
    // With answer 1, the typed numbers 1, 2 and 999 all become P_74 1, while nothing and 0 write
    // no P_74. With answer 2, nothing and 0 are accepted and any larger number is refused. The
    // null pointer marks refusal, as opposed to the empty text for a position that is not written.
    const struct {
        int answer;           // the radio button of 73
        const char *typed;    // into 74
        const char *position; // P_74 written; empty: none; null: refused
    } cases[] = {
        {1, "", ""},   {1, "0", ""},   {1, "1", "1"},    {1, "2", "1"},    {1, "999", "1"},
        {2, "", ""},   {2, "0", ""},   {2, "1", nullptr}, {2, "3", nullptr}, {2, "999", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("73 = %1, 74 = \"%2\"").arg(c.answer).arg(QLatin1String(c.typed)).toStdString());
        // The fifth argument says whether the return is already stored. The id is 0 in the first
        // pass, so that one saves a new return; later passes reopen the same one with the id that
        // entry.hand() brought back.
        DeclarationEntry entry(vat7EntryTemplate(17), hand, march, kKindVat7, hand.GLO_ID_DEKLARACJE_NAG != 0, db(), pickers);
        DeclarationEntryWindow window(entry, kesta4::windowServices());
        choose(window, "73", c.answer);
        type(window.control(QStringLiteral("74")), QString::fromLatin1(c.typed));
        // The save stores what the e-declaration will refuse, and says so in the same words.
        if (!c.position)
            dialogs().expectMessage(kSavedUnfiled + refused);
        // Saving is not blocked by a value that cannot be filed: the window must close as accepted
        // in the refused cases too, after showing the warning.
        window.saveClicked();
        ASSERT_EQ(window.result(), QDialog::Accepted);
        if (!c.position) {
            // The message is compared in full here, because the expectation queued above can be
            // met by a part of the text, as other tests use it.
            ASSERT_FALSE(dialogs().shown().isEmpty());
            EXPECT_EQ(dialogs().shown().last().text(), kSavedUnfiled + refused);
        }
        hand = entry.hand();
        // Loading into an emptied return shows what is in the tables. Values left over from the
        // window would otherwise hide a box that was not stored.
        ReturnInHand reread = hand.emptied();
        ASSERT_TRUE(loadReturn(db(), reread, *layoutOfTemplate(17)).loaded);
        EXPECT_EQ(reread.text(QStringLiteral("73")), QString::number(c.answer));
        EXPECT_EQ(reread.text(QStringLiteral("74")), hand.text(QStringLiteral("74")));

        // The notice "1. Tak" counts goes with the return.
        const QVariantList call{hand.GLO_ID_DEKLARACJE_NAG, QStringLiteral("1471"), 0, 0, 0, c.answer == 1 ? 1 : 0};
        if (!c.position) {
            dialogs().expectMessage(refused);
            EXPECT_EQ(document("pr_xml_VAT7", call), QString());
            EXPECT_EQ(dialogs().shown().last().text(), refused);
            continue;
        }
        const QString xml = document("pr_xml_VAT7", call);
        ASSERT_FALSE(xml.isEmpty());
        EXPECT_EQ(textOf(xml, QStringLiteral("P_73")), QString::number(c.answer));
        // For the cases that write no P_74 the expected text is empty, which is what textOf()
        // gives for an absent element.
        EXPECT_EQ(textOf(xml, QStringLiteral("P_74")), QString::fromLatin1(c.position));
    }
    EXPECT_EQ(dialogs().pendingCount(), 0);

    // The exported saver says the same.
    returnInHand() = hand;
    // 73 = 2 beside 74 = 1 is one of the combinations refused above. It goes into the shared
    // return because ZAPISZ_VAT7_17 takes no return as an argument, and it must count as saved in
    // spite of the message.
    returnInHand().setText(QStringLiteral("73"), QStringLiteral("2"));
    returnInHand().setText(QStringLiteral("74"), QStringLiteral("1"));
    dialogs().expectMessage(kSavedUnfiled + refused);
    EXPECT_TRUE(ZAPISZ_VAT7_17(march, kKindVat7).saved());
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// The return with a VAT-ZD annex as a user makes it: box 73 "1. Tak", a row
// added in the annex window through its row editor, the return saved, then
// "e-Deklaracja" to a file: box 74 holds "01" and is filed as P_74 1, the
// annex beside it, and the file is valid.
TEST_F(EDeclarationXmlTest, AReturnWithAVatZdAnnexMadeThroughTheWindowsIsFiled)
{
    using namespace kesta4::declarations;
    const int march = periodOf(2013, 3);
    ASSERT_TRUE(newReturn(march));
    // The false marks a return not stored yet, so the save further down inserts it and gives it an
    // id.
    DeclarationEntry entry(vat7EntryTemplate(17), returnInHand(), march, kKindVat7, false, db(), pickers);
    DeclarationEntryWindow window(entry, kesta4::windowServices());
    choose(window, "73", 1);
    // Queued before the click, because the click opens a modal window and returns when that
    // closes. The timer fires inside the window's own event loop, where activeModalWidget() is the
    // annex window.
    QTimer::singleShot(0, [] {
        auto *annex = qobject_cast<VatZdWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(annex);
        annex->setPage(2);
        // The same order one level down: the answers for the row editor are queued first, then
        // addClicked() opens it. The question about keeping changes is likewise expected before
        // closeWith() raises it.
        annextest::answerVatZdRowEditor();
        annex->addClicked();
        dialogs().expectMessage(QStringLiteral("Czy zachować zmiany w załączniku VAT-ZD?"), 1);
        annex->closeWith(platform::ui::Completed);
    });
    window.annexButton(QStringLiteral("VAT-ZD"))->click();
    // The row has reached the return, so the annex's changes were kept. The window also filled box
    // 74 from the number of rows, as "01", which is filed as P_74 1.
    ASSERT_EQ(entry.hand().GVZDQ.size(), 1);
    EXPECT_EQ(entry.hand().text(QStringLiteral("73")), QStringLiteral("1"));
    EXPECT_EQ(entry.hand().text(QStringLiteral("74")), QStringLiteral("01"));
    window.saveClicked();
    ASSERT_EQ(window.result(), QDialog::Accepted);
    const qint64 id = entry.hand().GLO_ID_DEKLARACJE_NAG;
    ASSERT_NE(id, 0);

    // The export writes below this shared folder. It is pointed at the test's scratch space and
    // created first, so that no file lands among the user's documents.
    vessa::GGG_CUDOCUMENTS = path(QStringLiteral("Dokumenty"));
    QDir().mkpath(vessa::GGG_CUDOCUMENTS);
    DeclarationRegister declarations(db(), Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
    // Runs inside the export dialog opened by exportEDeclaration() below. The VAT-ZD choice must
    // already be set when the dialog appears, because the saved return asks for that annex.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<ExportXmlDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(kesta4::edeclarationExport().G_DOLACZ_VAT_ZD);
        if (dialog->execute())
            dialog->accept();
    });
    // Just the beginning of the message is expected, since the file's path follows it.
    dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
    // The row is dereferenced at once, so the register must contain the saved return; that is why
    // the id was asserted to be other than 0.
    ASSERT_TRUE(exportEDeclaration(db(), declarations, ExportRequest{*declarations.row(id), false, QStringLiteral("Marzec"), 2013,
                                                                     QStringLiteral("do pliku")}));
    EXPECT_EQ(dialogs().pendingCount(), 0);
    // The export leaves the path of the file it wrote in the shared export settings, and the test
    // takes it from there without assuming a file name.
    const QString file = kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML;
    // The exported file is encoded in Windows-1250, so its bytes are decoded before parsing.
    // Reading them as UTF-8 would spoil Polish letters such as those in the debtor's name.
    const QString xml = platform::text::fromWindows1250(contents(file));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_73")), QStringLiteral("1"));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_74")), QStringLiteral("1"));
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Zalaczniki")), names({"vzd:Wniosek_VAT-ZD"}));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_BB")), QStringLiteral("Dłużnik Handel Sp. z o.o."));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_BF")), QStringLiteral("1000.00"));
    if (!haveXmllint())
        ZQ_SKIP_FOR_WANT_OF("xmllint", "xmllint is not installed");
    // Validates the very file the export wrote, not a fresh document from the writer, so its
    // encoding declaration and bytes are checked as well.
    EXPECT_EQ(invalidity(file, QStringLiteral("VAT-7_13_schemat.reconstructed.xsd")), QString());
}

// The export dialog over a saved return: the VAT-ZD notice its boxes 73 and
// 74 count is ticked and cannot be cleared, and the file carries it; a return
// answering "2. Nie" in 73 leaves without it, however the box is clicked.
TEST_F(EDeclarationXmlTest, TheExportCarriesTheAnnexTheReturnCountsAndNoOther)
{
    using namespace kesta4::declarations;
    const int march = periodOf(2013, 3);
    ASSERT_TRUE(newReturn(march));
    ReturnInHand hand = returnInHand();
    // The row stays in the return for both cases. In the second one box 73 says no, so the test
    // shows that the answer decides whether the annex is filed, not the presence of a row.
    hand.GVZDQ.append(VatZdEntry{1, QStringLiteral("Dłużnik Handel Sp. z o.o."), QStringLiteral("526-000-12-46"), QStringLiteral("FV/10/2012"),
                                 Date::fromYmd(2012, 10, 1), Date::fromYmd(2012, 10, 31), Decimal(1000), Decimal(230)});
    vessa::GGG_CUDOCUMENTS = path(QStringLiteral("Dokumenty"));
    QDir().mkpath(vessa::GGG_CUDOCUMENTS);
    // The return is saved twice under one id: first counting one notice, then answering no with
    // box 74 cleared. The second export must not carry anything over from the first.
    const struct {
        int answer;        // the radio button of 73
        const char *count; // typed into 74
        bool carried;
    } cases[] = {{1, "1", true}, {2, "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        DeclarationEntry entry(vat7EntryTemplate(17), hand, march, kKindVat7, hand.GLO_ID_DEKLARACJE_NAG != 0, db(), pickers);
        DeclarationEntryWindow window(entry, kesta4::windowServices());
        choose(window, "73", c.answer);
        type(window.control(QStringLiteral("74")), QString::fromLatin1(c.count));
        window.saveClicked();
        ASSERT_EQ(window.result(), QDialog::Accepted);
        hand = entry.hand();

        DeclarationRegister declarations(db(), Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
        // Capturing the case by reference works because the dialog opens and closes within this
        // pass of the loop.
        QTimer::singleShot(0, [&c] {
            auto *dialog = qobject_cast<ExportXmlDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            for (QCheckBox *box : dialog->annexGroup()->findChildren<QCheckBox *>()) {
                if (box->text() != QLatin1String("VAT-ZD"))
                    continue;
                EXPECT_EQ(box->isChecked(), c.carried);
                // The state is the same before and after the click: ticked stays ticked where the
                // return counts the annex, and clear stays clear where it does not. The user's
                // click cannot bring the file out of step with boxes 73 and 74.
                box->click();
                EXPECT_EQ(box->isChecked(), c.carried);
            }
            if (dialog->execute())
                dialog->accept();
        });
        dialogs().expectMessage(QStringLiteral("Wykonano eksport wybranej deklaracji do pliku "));
        ASSERT_TRUE(exportEDeclaration(db(), declarations, ExportRequest{*declarations.row(hand.GLO_ID_DEKLARACJE_NAG), false,
                                                                         QStringLiteral("Marzec"), 2013, QStringLiteral("do pliku")}));
        EXPECT_EQ(dialogs().pendingCount(), 0);
        const QString file = kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML;
        const QString xml = platform::text::fromWindows1250(contents(file));
        EXPECT_EQ(textOf(xml, QStringLiteral("P_73")), QString::number(c.answer));
        EXPECT_EQ(textOf(xml, QStringLiteral("P_74")), QString::fromLatin1(c.count));
        // Without an annex the Zalaczniki element has no children or is absent, and childrenOf()
        // gives an empty list for both.
        EXPECT_EQ(childrenOf(xml, QStringLiteral("Zalaczniki")), c.carried ? names({"vzd:Wniosek_VAT-ZD"}) : QStringList());
        // A condition instead of a skip, because skipping would end the test after the first case.
        if (haveXmllint()) {
            EXPECT_EQ(invalidity(file, QStringLiteral("VAT-7_13_schemat.reconstructed.xsd")), QString());
        }
    }
}

// Boxes 70 and 71 of VAT-7 (12) ask for VAT-ZZ and VAT-ZT, which the
// e-declaration of that version cannot carry: the entry window's save stores
// the return and says so, in the words the export then refuses it with,
// once, before its window opens.
TEST_F(EDeclarationXmlTest, AnAnnexVat7TwelveCannotCarryIsToldAtTheSave)
{
    using namespace kesta4::declarations;
    // June 2012 is made with template 16, VAT-7 (12). Its fields lie one above the printed boxes
    // in this range, so the window's fields 71 and 72 are boxes 70 and 71 in the messages.
    const int june = periodOf(2012, 6);
    ASSERT_TRUE(newReturn(june));
    ReturnInHand hand = returnInHand();
    ASSERT_EQ(hand.GLO_ID_DEKLARACJE_WZORZEC, 16);
    vessa::GGG_CUDOCUMENTS = path(QStringLiteral("Dokumenty"));
    QDir().mkpath(vessa::GGG_CUDOCUMENTS);
    const QString zz = QStringLiteral("Pole 70 (Wniosek o zwrot podatku (VAT-ZZ)) wskazuje załącznik VAT-ZZ, którego nie może być w "
                                      "e-deklaracji VAT-7 (12): program nie zna jego wzoru tej wersji.");
    const QString zt = QStringLiteral("Pole 71 (Wniosek o przyspieszenie terminu zwrotu podatku (VAT-ZT)) wskazuje załącznik VAT-ZT, "
                                      "którego nie może być w e-deklaracji VAT-7 (12): program nie zna jego wzoru tej wersji.");
    // Answer 1 asks for the annex and 2 does not. With both asked for, both refusals are expected
    // in one message in the order of the boxes, joined by "|".
    const struct {
        int zz, zt; // the radio buttons of 70 and 71 (fields 71 and 72)
        QStringList refused;
    } cases[] = {{2, 2, {}}, {1, 2, {zz}}, {2, 1, {zt}}, {1, 1, {zz, zt}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("70 = %1, 71 = %2").arg(c.zz).arg(c.zt).toStdString());
        DeclarationEntry entry(vat7EntryTemplate(16), hand, june, kKindVat7, hand.GLO_ID_DEKLARACJE_NAG != 0, db(), pickers);
        DeclarationEntryWindow window(entry, kesta4::windowServices());
        choose(window, "71", c.zz);
        choose(window, "72", c.zt);
        // At the save the sentences follow the opening text; at the export below the same
        // sentences come without it.
        if (!c.refused.isEmpty())
            dialogs().expectMessage(kSavedUnfiled + c.refused.join(QLatin1Char('|')));
        window.saveClicked();
        ASSERT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        if (!c.refused.isEmpty()) {
            ASSERT_FALSE(dialogs().shown().isEmpty());
            EXPECT_EQ(dialogs().shown().last().text(), kSavedUnfiled + c.refused.join(QLatin1Char('|')));
        }
        hand = entry.hand();

        // The export: refused in the same words before its window opens,
        // which could offer no choice that makes the document.
        DeclarationRegister declarations(db(), Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
        // Tells whether the export dialog was ever opened. The timer finds it when the export
        // shows it, and finds no such dialog when the export is refused first.
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            auto *dialog = qobject_cast<ExportXmlDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            if (dialog->execute())
                dialog->accept();
        });
        // Counted just before the export, so that the check further down can demand exactly one
        // more message, be it success or refusal. A refusal told twice would raise the count by
        // two.
        const qsizetype before = dialogs().shown().size();
        dialogs().expectMessage(c.refused.isEmpty() ? QStringLiteral("Wykonano eksport wybranej deklaracji do pliku ")
                                                    : c.refused.join(QLatin1Char('|')));
        EXPECT_EQ(exportEDeclaration(db(), declarations, ExportRequest{*declarations.row(hand.GLO_ID_DEKLARACJE_NAG), false,
                                                                       QStringLiteral("Czerwiec"), 2012, QStringLiteral("do pliku")}),
                  c.refused.isEmpty());
        // After a refusal no dialog has run an event loop, so the timer may still be waiting. It
        // is let run here, while the variable opened that it refers to still exists, and before
        // the next case opens windows of its own that it would meet.
        QApplication::processEvents();
        EXPECT_EQ(opened, c.refused.isEmpty());
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(dialogs().shown().size(), before + 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        if (!c.refused.isEmpty()) {
            EXPECT_EQ(dialogs().shown().last().text(), c.refused.join(QLatin1Char('|')));
        }
    }
}

// Every annex of the 2013 generation together, and a company with an address
// of its own, against the reconstructed schema.
TEST_F(EDeclarationXmlTest, AllAnnexesOfTheVat7ThirteenGenerationInTheirOrder)
{
    // A company is written as OsobaNiefizyczna in place of the person. Its name holds an
    // ampersand, angle brackets and quotation marks, which would break the document if they were
    // not escaped.
    db().exec(QStringLiteral("UPDATE FIRMA SET RODZAJ_PLATNIKA = 'spółka', NAZWA_PELNA = ? WHERE ID_FIRMY = ?"),
              {QStringLiteral("Alfa & <Beta> \"Gamma\" Sp. z o.o."), server::demo::kDemoFirm});
    // Box 7 is 2, a correction, because ORD-ZU is allowed for nothing else. Boxes 71 to 74 ask for
    // the other three annexes. Box 41 is given without 42, and 20 and 41 have decimals, to show
    // how amounts are completed and rounded.
    const qint64 id = store("VAT-7", 17, Date::fromYmd(2013, 4, 2),
                            identified({{"7", QStringLiteral("2")}, {"20", QStringLiteral("100.40")}, {"41", QStringLiteral("-12.5")},
                                        {"45", QStringLiteral("88")}, {"46", QStringLiteral("0")}, {"55", QStringLiteral("0")},
                                        {"58", QStringLiteral("0")}, {"60", QStringLiteral("500")}, {"61", QStringLiteral("500")},
                                        {"63", QStringLiteral("500")}, {"65", QStringLiteral("0")}, {"71", QStringLiteral("1")},
                                        {"72", QStringLiteral("1")}, {"73", QStringLiteral("1")}, {"74", QStringLiteral("1")}}));
    // One VAT-ZD row is a single value in field 10001: name, NIP, invoice number, issue day, due
    // day, base and tax, each followed by the separator "!.:!". The two dates are numbers, as
    // Date::fromYmd() gives them. The markup characters in the texts test escaping inside the
    // annexes too.
    for (const auto &[annex, fields] : {std::pair{"VAT-ZZ", QList<Box>{{"8", QStringLiteral("4. W innych przypadkach")}, {"9", QStringLiteral("500")},
                                                                        {"10", QStringLiteral("Nadwyżka & zwrot")}}},
                                        std::pair{"VAT-ZT", QList<Box>{{"10", QStringLiteral("99")}, {"11", QStringLiteral("<pilne>")}}},
                                        std::pair{"ORD-ZU", QList<Box>{{"13", QStringLiteral("Korekta \"błędu\" & <inne>")}}},
                                        std::pair{"VAT-ZD", QList<Box>{{"10001", QStringLiteral("Dłużnik & syn!.:!526-000-12-46!.:!FV/1!.:!%1!.:!%2!.:!100.25!.:!23.06!.:!")
                                                                                         .arg(Date::fromYmd(2012, 9, 1))
                                                                                         .arg(Date::fromYmd(2013, 1, 1))}}}})
        for (const Box &b : fields)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, ?, ?, ?)"),
                      {id, QString::fromLatin1(annex), b.field, b.value});
    // All four annexes are asked for. The return's boxes 7 and 71 to 74 allow each of them,
    // without which the writer would refuse.
    const QString xml = document("pr_xml_VAT7", {id, QStringLiteral("1471"), 1, 1, 1, 1});
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Podmiot1")), names({"etd:OsobaNiefizyczna", "etd:AdresZamieszkaniaSiedziby"}));
    // The parser undoes the escaping, so equality with the name as stored shows that it went out
    // and came back whole.
    EXPECT_EQ(textOf(xml, QStringLiteral("PelnaNazwa")), QStringLiteral("Alfa & <Beta> \"Gamma\" Sp. z o.o."));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_20")), QStringLiteral("100"));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_41")), QStringLiteral("-13")); // half away from zero
    EXPECT_EQ(textOf(xml, QStringLiteral("P_42")), QStringLiteral("0"));   // its pair
    EXPECT_EQ(textOf(xml, QStringLiteral("CelZlozenia")), QStringLiteral("2"));
    // The order in the document is not that of the arguments: VAT-ZD comes third and ORD-ZU last,
    // while the flags put ORD-ZU before VAT-ZD.
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Zalaczniki")),
              names({"vzz:Wniosek_VAT-ZZ", "vzt:Wniosek_VAT-ZT", "vzd:Wniosek_VAT-ZD", "zzu:Zalacznik_ORD-ZU"}));
    EXPECT_TRUE(xml.contains(QStringLiteral("kodSystemowy=\"ORD-ZU (2)\" wersjaSchemy=\"2-0E\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("kodSystemowy=\"VAT-ZD (1)\" wersjaSchemy=\"1-0E\"")));
    // The reason is stored as "4. W innych przypadkach" and just its leading number is filed.
    EXPECT_EQ(textOf(xml, QStringLiteral("P_8")), QStringLiteral("4"));
    if (!haveXmllint())
        ZQ_SKIP_FOR_WANT_OF("xmllint", "xmllint is not installed");
    EXPECT_EQ(invalidity("pr_xml_VAT7", {id, QStringLiteral("1471"), 1, 1, 1, 1}, QStringLiteral("VAT-7_13_schemat.reconstructed.xsd")),
              QString());
}

// Template 16 is VAT-7 (12): the generator with the namespace, 2-0E, and the
// template's fields one above the form's boxes from 66 on.
TEST_F(EDeclarationXmlTest, TemplateSixteenIsVat7Twelve)
{
    // Fields 67, 70, 71 and 72 are to appear as P_66, P_69, P_70 and P_71. Field 73 lies behind
    // the last position of this version, and its text must not show up among them.
    const qint64 id = store("VAT-7", 16, Date::fromYmd(2012, 6, 2),
                            identified({{"7", QStringLiteral("1")}, {"20", QStringLiteral("15.5")}, {"58", QStringLiteral("42")},
                                        {"67", QStringLiteral("1")}, {"70", QStringLiteral("1")}, {"71", QStringLiteral("2")},
                                        {"72", QStringLiteral("2")}, {"73", QStringLiteral("JAN")}}));
    // No annex is asked for, as this version of the e-declaration does not take any.
    const QString xml = document("pr_xml_VAT7", {id, QStringLiteral("1471"), 0, 0, 0, 0});
    ASSERT_FALSE(xml.isEmpty());
    QXmlStreamReader root(xml);
    root.readNextStartElement();
    EXPECT_EQ(root.namespaceUri().toString(), QStringLiteral("http://crd.gov.pl/wzor/2012/09/03/984/"));
    EXPECT_EQ(attribute(xml, QStringLiteral("KodFormularza"), QStringLiteral("kodSystemowy")), QStringLiteral("VAT-7 (12)"));
    EXPECT_EQ(attribute(xml, QStringLiteral("KodFormularza"), QStringLiteral("wersjaSchemy")), QStringLiteral("2-0E"));
    EXPECT_EQ(textOf(xml, QStringLiteral("WariantFormularza")), QStringLiteral("12"));
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Deklaracja")),
              names({"Naglowek", "Podmiot1", "PozycjeSzczegolowe", "Pouczenie", "Oswiadczenie"}));
    EXPECT_EQ(childrenOf(xml, QStringLiteral("Podmiot1")), names({"etd:OsobaFizyczna", "etd:AdresZamieszkaniaSiedziby"}));
    const QStringList positions = childrenOf(xml, QStringLiteral("PozycjeSzczegolowe"));
    // Cut from P_65 to the end of the list. P_67 and P_68 are not there because fields 68 and 69
    // were not stored, and nothing may follow P_71.
    EXPECT_EQ(positions.mid(positions.indexOf(QStringLiteral("P_65"))), names({"P_65", "P_66", "P_69", "P_70", "P_71"}));
    // The stored 15.5 is rounded to whole złote with the half going up to 16.
    EXPECT_EQ(textOf(xml, QStringLiteral("P_20")), QStringLiteral("16"));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_58")), QStringLiteral("42"));
    // Box 45 was not stored; a required position is still written, as 0.
    EXPECT_EQ(textOf(xml, QStringLiteral("P_45")), QStringLiteral("0"));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_70")), QStringLiteral("2")); // field 71: the refund request
    EXPECT_EQ(textOf(xml, QStringLiteral("P_71")), QStringLiteral("2"));
    EXPECT_TRUE(textOf(xml, QStringLiteral("Pouczenie")).endsWith(QStringLiteral("(Dz.U. z 2005 r. Nr 229, poz.1954, z późn. zm.).")));
    if (!haveXmllint())
        ZQ_SKIP_FOR_WANT_OF("xmllint", "xmllint is not installed");
    EXPECT_EQ(invalidity("pr_xml_VAT7", {id, QStringLiteral("1471"), 0, 0, 0, 0}, QStringLiteral("VAT-7_12_schemat.reconstructed.xsd")),
              QString());
}

// A form version without a known e-declaration, and every other refusal:
// the reason, no text and no file.
TEST_F(EDeclarationXmlTest, RefusedReturnsWriteNothing)
{
    // The refusal text for a form version without a known pattern. The number is that of the
    // form's version, not of the template: template 17 is version 13 as VAT-7, 7 as VAT-7K and 4
    // as VAT-7D.
    const auto version = [](const char *kind, int n) {
        return QStringLiteral("Deklaracji %1 (%2) nie można złożyć elektronicznie: program nie zna wzoru e-deklaracji tej wersji.")
            .arg(QString::fromLatin1(kind))
            .arg(n);
    };
    const QList<Box> march = identified({{"7", QStringLiteral("1")}});
    // A case names the procedure, the kind and template stored, the year, the boxes and the
    // message. Most carry a full address so that the version alone is at fault; the one with just
    // box 10 stops at box 11. The reason "zwrot w formie zaliczki" has no leading number, so no
    // code from 1 to 4 can be taken from it.
    const struct {
        const char *procedure, *kind;
        int templateId, year;
        QList<Box> boxes;
        QString message;
        // These have defaults so that a case without annexes can end at its message.
        int zz = 0, zu = 0;
        const char *zzReason = nullptr;
    } cases[] = {
        {"pr_xml_VAT7", "VAT-7", 1, 2000, march, version("VAT-7", 6)},
        {"pr_xml_VAT7", "VAT-7", 13, 2008, march, version("VAT-7", 9)},
        {"pr_xml_VAT7", "VAT-7", 14, 2009, march, version("VAT-7", 10)},
        {"pr_xml_VAT7", "VAT-7", 15, 2010, march, version("VAT-7", 11)},
        {"pr_xml_VAT7K", "VAT-7K", 14, 2009, march, version("VAT-7K", 4)},
        {"pr_xml_VAT7K", "VAT-7K", 16, 2012, march, version("VAT-7K", 6)},
        {"pr_xml_VAT7K", "VAT-7K", 17, 2013, march, version("VAT-7K", 7)},
        {"pr_xml_VAT7D", "VAT-7D", 16, 2012, march, version("VAT-7D", 3)},
        {"pr_xml_VAT7D", "VAT-7D", 17, 2013, march, version("VAT-7D", 4)},
        {"pr_xml_VATUE", "VAT-UE", 41, 2009, march, version("VAT-UE", 1)},
        {"pr_xml_VATUE", "VAT-UE", 42, 2013, march, version("VAT-UE", 2)},
        {"pr_xml_VATUEK", "VAT-UEK", 42, 2013, march, version("VAT-UEK", 2)},
        // No form of that kind in the template: the return's own year.
        {"pr_xml_VAT7D", "VAT-7D", 13, 2013, march, QStringLiteral("Deklaracji VAT-7D wzoru 13 za rok 2013 nie można złożyć elektronicznie.")},
        {"pr_xml_VATUEK", "VAT-UEK", 43, 2013, march, QStringLiteral("Deklaracji VAT-UEK wzoru 43 za rok 2013 nie można złożyć elektronicznie.")},
        {"pr_xml_VAT7", "VAT-7", 17, 2012, march, QStringLiteral("E-deklarację VAT-7 (13) składa się za okresy od 2013 roku, a deklaracja jest za rok 2012.")},
        {"pr_xml_VAT7", "VAT-7", 16, 2012, march, QStringLiteral("Do e-deklaracji VAT-7 (12) program nie dołącza załączników"), 0, 1},
        {"pr_xml_VAT7", "VAT-7", 17, 2013, {{"10", QStringLiteral("POLSKA")}},
         QStringLiteral("Pole 11 (Województwo) musi być wypełnione w e-deklaracji VAT-7 (13).")},
        {"pr_xml_VAT7", "VAT-7", 17, 2013, march + QList<Box>{{"71", QStringLiteral("1")}},
         QStringLiteral("Pole 8 załącznika VAT-ZZ (Powód zwrotu) musi wskazywać powód zwrotu o numerze od 1 do 4 w e-deklaracji VAT-7 (13)."), 1, 0,
         "zwrot w formie zaliczki"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The VAT-ZZ rows are stored only for a case with a reason; for the others the list is
        // empty and the annex name goes unused.
        const qint64 id = store(c.kind, c.templateId, Date::fromYmd(c.year, 3, 2), c.boxes,
                                c.zzReason ? QList<Box>{{"8", QString::fromLatin1(c.zzReason)}, {"9", QStringLiteral("1")}} : QList<Box>{},
                                "VAT-ZZ");
        // The procedures for the EU summaries take the id and the office code alone, so the annex
        // flags must be left off their argument list.
        const bool eu = QByteArray(c.kind).startsWith("VAT-UE");
        const QVariantList arguments = eu ? QVariantList{id, QStringLiteral("1471")}
                                          : QVariantList{id, QStringLiteral("1471"), c.zz, 0, c.zu, 0};
        // The message is expected once for each of the two calls, the one that returns text and
        // the one that writes a file, since each reports the refusal itself.
        dialogs().expectMessage(c.message);
        EXPECT_EQ(document(c.procedure, arguments), QString());
        const QString file = path(QStringLiteral("refused.xml"));
        dialogs().expectMessage(c.message);
        EXPECT_EQ(lusor1::SQL2XMLWRITER(QString::fromLatin1(c.procedure), arguments, file), lusor1::XmlCallFailed);
        // A refusal must leave no file behind, not even an empty one. All cases share the file
        // name, so a file left by one would show in those after it as well.
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
    const qint64 vat7 = store("VAT-7", 17, Date::fromYmd(2013, 3, 2), march);
    // Refusals that depend on the arguments and not on the boxes: a VAT-7 given to the VAT-7K
    // procedure, an empty office code, and an id with no return. The procedure is chosen from the
    // message, as just the first one mentions VAT-7K.
    for (const auto &[arguments, message] :
         {std::pair{QVariantList{vat7, QStringLiteral("1471"), 0, 0, 0, 0}, QStringLiteral("nie jest deklaracją VAT-7K")},
          std::pair{QVariantList{vat7, QString(), 0, 0, 0, 0}, QStringLiteral("Brak kodu urzędu skarbowego.")},
          std::pair{QVariantList{qint64(999999), QStringLiteral("1471"), 0, 0, 0, 0}, QStringLiteral("Nie znaleziono deklaracji")}}) {
        dialogs().expectMessage(message);
        EXPECT_EQ(document(message.contains(QStringLiteral("VAT-7K")) ? "pr_xml_VAT7K" : "pr_xml_VAT7", arguments), QString());
    }
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// One row of an invoice of VAT-ZD as the annex window stores it.
QString debtRow(const QString &name, const QString &nip, const QString &number, int issued, int due, const QString &base,
                const QString &tax)
{
    // The empty string at the end makes the join close with a separator, so the row has the form
    // "name!.:!nip!.:! ... tax!.:!". Issue and due day are written as plain numbers.
    return QStringList{name, nip, number, QString::number(issued), QString::number(due), base, tax, QString()}.join(QStringLiteral("!.:!"));
}

// A return of each version filled as the schema wants it, then for every
// restriction of the version one value that breaks it: the refusal names the
// box and nothing is written.
class EDeclarationRestrictionsTest : public EDeclarationXmlTest {
protected:
    // The firm becomes a natural person with complete data after the base set-up, so that a
    // refusal in these tests comes from the value under test and not from the demonstration data.
    void SetUp() override
    {
        EDeclarationXmlTest::SetUp();
        naturalPerson();
    }
    // Puts firm and owner back to data the writer accepts. It is called again between cases,
    // because owner() and company() change the database and the next case would otherwise inherit
    // their fault. REGON is emptied here for the same reason.
    void naturalPerson()
    {
        db().exec(QStringLiteral("UPDATE FIRMA SET RODZAJ_PLATNIKA = 'osoba fizyczna', NIP = '123-456-32-18', REGON = '' WHERE ID_FIRMY = ?"),
                  {server::demo::kDemoFirm});
        db().exec(QStringLiteral("UPDATE WLASCICIELE SET IMIE_1 = 'JAN', NAZWISKO = 'KOWALSKI', DATA_UR = ? WHERE ID_FIRMY = ?"),
                  {Date::fromYmd(1970, 5, 7), server::demo::kDemoFirm});
    }
    // Changes one column of the owner. The column name becomes part of the SQL text, where a bound
    // parameter cannot stand, so it has to be a literal from the test; the value is bound.
    void owner(const char *column, const QVariant &value)
    {
        db().exec(QStringLiteral("UPDATE WLASCICIELE SET %1 = ? WHERE ID_FIRMY = ?").arg(QLatin1String(column)), {value, server::demo::kDemoFirm});
    }
    // Turns the taxpayer into a company. The owner's row is left as it is, and naturalPerson()
    // turns the firm back.
    void company(const QString &name, const QString &regon)
    {
        db().exec(QStringLiteral("UPDATE FIRMA SET RODZAJ_PLATNIKA = 'spółka', NAZWA_PELNA = ?, REGON = ? WHERE ID_FIRMY = ?"),
                  {name, regon, server::demo::kDemoFirm});
    }

    // VAT-7 (13) with every annex: half pairs, the optional group of 41 by its tax alone, marks and answers.
    static QMap<QString, QString> boxes13()
    {
        // A map keyed by field, so that a case can replace one box by inserting it again. A list
        // would end up with two rows for the same box.
        QMap<QString, QString> m;
        // The halves are left out on purpose: 26 stands without 25, and 42 without 41. The writer
        // has to add each partner as 0, which the validation test looks for.
        for (const Box &b : identified({{"7", QStringLiteral("2")},   {"20", QStringLiteral("100")}, {"26", QStringLiteral("5")},
                                        {"42", QStringLiteral("7")},  {"43", QStringLiteral("0")},   {"45", QStringLiteral("88")},
                                        {"46", QStringLiteral("12")}, {"47", QStringLiteral("3")},   {"53", QStringLiteral("-4")},
                                        {"55", QStringLiteral("0")},  {"58", QStringLiteral("9")},   {"60", QStringLiteral("0")},
                                        {"61", QStringLiteral("0")},  {"65", QStringLiteral("0")},   {"66", QStringLiteral("1")},
                                        {"69", QStringLiteral("0")},  {"70", QStringLiteral("2")},   {"71", QStringLiteral("1")},
                                        {"72", QStringLiteral("1")},  {"73", QStringLiteral("1")},   {"74", QStringLiteral("1")}}))
            m.insert(b.field, b.value);
        return m;
    }
    static QMap<QString, QMap<QString, QString>> annexes13()
    {
        // The dates of the first VAT-ZD row lie on the limits, issued 2011-09-01 and due
        // 2012-08-04, the first days that are accepted. The amounts of the two rows are chosen for
        // their totals: 100.25 and 0 give 100, and 23.06 and 0.94 give 24. VAT-ZZ has no field 10,
        // so its justification comes from the reason.
        return {{QStringLiteral("VAT-ZZ"), {{QStringLiteral("8"), QStringLiteral("2. Zwrot w formie zaliczki")}, {QStringLiteral("9"), QStringLiteral("500.5")}}},
                {QStringLiteral("VAT-ZT"), {{QStringLiteral("10"), QStringLiteral("99")}, {QStringLiteral("11"), QStringLiteral("Pilne")}}},
                {QStringLiteral("ORD-ZU"), {{QStringLiteral("13"), QStringLiteral("Korekta błędu")}}},
                {QStringLiteral("VAT-ZD"),
                 {{QStringLiteral("10001"), debtRow(QStringLiteral("Dłużnik"), QStringLiteral("526-000-12-46"), QStringLiteral("FV/1"),
                                                    Date::fromYmd(2011, 9, 1), Date::fromYmd(2012, 8, 4), QStringLiteral("100.25"),
                                                    QStringLiteral("23.06"))},
                  {QStringLiteral("10002"), debtRow(QStringLiteral("Drugi"), QStringLiteral("5260001246"), QStringLiteral("FV/2"),
                                                    Date::fromYmd(2012, 10, 1), Date::fromYmd(2012, 11, 1), QStringLiteral("0"),
                                                    QStringLiteral("0.94"))}}}};
    }
    // VAT-7 (12): the template's fields 67 to 72 hold the form's boxes 66 to 71.
    static QMap<QString, QString> boxes12()
    {
        // Field 67 is box 66 and field 71 is box 70. The latter is answered 2, because a yes would
        // ask for an annex that this version cannot carry.
        QMap<QString, QString> m;
        for (const Box &b : identified({{"7", QStringLiteral("1")}, {"20", QStringLiteral("15")}, {"58", QStringLiteral("42")},
                                        {"67", QStringLiteral("1")}, {"71", QStringLiteral("2")}}))
            m.insert(b.field, b.value);
        return m;
    }

    // Stores a filled return with its annexes. An empty value is not stored at all, which is how a
    // case clears a box or an annex field: it inserts an empty string under its key.
    qint64 storeFilled(int templateId, const QMap<QString, QString> &boxes, const QMap<QString, QMap<QString, QString>> &annexes)
    {
        QList<Box> list;
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
            if (!it.value().isEmpty())
                list << Box{it.key(), it.value()};
        // The period must suit the template, as VAT-7 (13) is refused for years before 2013: April
        // 2013 goes with template 17 and June 2012 with 16.
        const qint64 id = store("VAT-7", templateId, templateId == 17 ? Date::fromYmd(2013, 4, 2) : Date::fromYmd(2012, 6, 2), list);
        for (auto a = annexes.cbegin(); a != annexes.cend(); ++a)
            for (auto f = a.value().cbegin(); f != a.value().cend(); ++f)
                if (!f.value().isEmpty())
                    db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALACZNIK (ID_DEKLARACJE_NAG, TYP, NR_POLA, WARTOSC_POLA) VALUES (?, ?, ?, ?)"),
                              {id, a.key(), f.key(), f.value()});
        return id;
    }
    static QVariantList arguments(qint64 id, int templateId, const QString &office = QStringLiteral("1471"))
    {
        // Version 13 is asked for with all four annexes, which boxes13() allows. For version 12
        // all four flags are 0.
        const int annexes = templateId == 17 ? 1 : 0;
        return {id, office, annexes, annexes, annexes, annexes};
    }
};

TEST_F(EDeclarationRestrictionsTest, WellFilledReturnsOfEveryVersionValidate)
{
    // The skip comes first here, since validation is the purpose of this test and the element
    // checks are an addition to it.
    if (!haveXmllint())
        ZQ_SKIP_FOR_WANT_OF("xmllint", "xmllint is not installed");
    const qint64 v13 = storeFilled(17, boxes13(), annexes13());
    const QString xml = document("pr_xml_VAT7", arguments(v13, 17));
    EXPECT_EQ(textOf(xml, QStringLiteral("P_41")), QStringLiteral("0")); // required inside its group
    EXPECT_EQ(textOf(xml, QStringLiteral("P_25")), QStringLiteral("0")); // the other half of its pair
    EXPECT_EQ(textOf(xml, QStringLiteral("P_53")), QStringLiteral("-4"));
    // VAT-ZD has a P_10 as well, but VAT-ZZ is written before it, so the first one found is the
    // justification. It is the reason "2. Zwrot w formie zaliczki" without its number.
    EXPECT_EQ(textOf(xml, QStringLiteral("P_10")), QStringLiteral("Zwrot w formie zaliczki"));
    // The totals of the VAT-ZD rows in whole złote: 100.25 + 0 = 100.25 becomes 100, and 23.06 +
    // 0.94 = 24.00 becomes 24.
    EXPECT_TRUE(xml.contains(QStringLiteral("<vzd:P_10>100</vzd:P_10><vzd:P_11>24</vzd:P_11>")));
    EXPECT_EQ(invalidity("pr_xml_VAT7", arguments(v13, 17), QStringLiteral("VAT-7_13_schemat.reconstructed.xsd")), QString());
    // The same stored return is written again for a company. The taxpayer's kind and name come
    // from the firm's record at the time of writing, so the return need not be stored anew.
    company(QStringLiteral("Alfa Sp. z o.o."), QStringLiteral("012345678"));
    EXPECT_EQ(invalidity("pr_xml_VAT7", arguments(v13, 17), QStringLiteral("VAT-7_13_schemat.reconstructed.xsd")), QString());
    naturalPerson();
    const qint64 v12 = storeFilled(16, boxes12(), {});
    EXPECT_EQ(invalidity("pr_xml_VAT7", arguments(v12, 16), QStringLiteral("VAT-7_12_schemat.reconstructed.xsd")), QString());
}

TEST_F(EDeclarationRestrictionsTest, EveryRestrictionRefusesNamingTheBox)
{
    // Each text is one character over its limit, 240 for names and the street and 3500 for
    // justifications.
    const QString long241 = QString(241, QLatin1Char('x')), long3501 = QString(3501, QLatin1Char('y'));
    // One value that breaks one rule, laid over a return that is otherwise accepted. What a case
    // leaves empty keeps the well-filled default, and an empty office means 1471.
    struct Case {
        int templateId;
        QList<Box> boxes;          // boxes replaced (empty: cleared)
        QList<Box> annexFields;    // annex fields replaced, as "annex/field"
        // Run after the firm has been reset and before the return is stored, for faults that lie
        // in the firm's or the owner's record and not in a box.
        std::function<void()> firm;
        QString office;
        QString subject;           // the box the refusal names
        QString fault;             // and what it must be
        bool longerThanItsColumn = false; // a text PostgreSQL would not store: the check is there for SQLite's
    };
    const auto box = [](const char *n, const QString &v) { return QList<Box>{{QString::fromLatin1(n), v}}; };
    const auto field = [](const char *f, const QString &v) { return QList<Box>{{QString::fromLatin1(f), v}}; };
    // Replaces the first VAT-ZD row and leaves 10002 as it was, so the refusal has to name
    // position 1.
    const auto zd = [](const QString &name, const QString &nip, const QString &number, int issued, int due, const QString &base,
                       const QString &tax) {
        return QList<Box>{{QStringLiteral("VAT-ZD/10001"), debtRow(name, nip, number, issued, due, base, tax)}};
    };
    // Two days that are both past the limits of the schema and in the right order, for cases whose
    // fault is in another column.
    const int d1 = Date::fromYmd(2012, 1, 2), d2 = Date::fromYmd(2013, 1, 2);
    // Box 45's name has an en dash, not a hyphen, and the message is compared to the letter.
    const QString kDash = QStringLiteral("–");
    // Some faults appear only after a step of the writer. In box 41, -99999999999999.5 has 14
    // digits but rounds away from zero to -100000000000000, which has 15. The VAT-ZZ reason "4."
    // has a valid number but no words to serve as justification, so field 10 is named and not 8.
    // For template 16 the message gives the printed box, so a fault in field 68 is reported as box
    // 67.
    std::vector<Case> cases{
        // The header.
        {17, {}, {}, {}, QStringLiteral("147"), QStringLiteral("Pole KodUrzedu (Kod urzędu skarbowego)"),
         QStringLiteral("musi być czterocyfrowym kodem urzędu skarbowego")},
        {17, box("7", QStringLiteral("3")), {}, {}, {}, QStringLiteral("Pole 7 (Cel złożenia deklaracji)"),
         QStringLiteral("może mieć tylko wartość 1 (złożenie) albo 2 (korekta)")},
        // The taxpayer.
        {17, box("1", QStringLiteral("023-456-32-18")), {}, {}, {}, QStringLiteral("Pole 1 (Identyfikator podatkowy NIP)"),
         QStringLiteral("musi być dziesięciocyfrowym numerem NIP")},
        {17, box("1", QStringLiteral("1004563218")), {}, {}, {}, QStringLiteral("Pole 1 ("), QStringLiteral("musi być dziesięciocyfrowym numerem NIP")},
        {17, box("1", QStringLiteral("12345632189")), {}, {}, {}, QStringLiteral("Pole 1 ("), QStringLiteral("musi być dziesięciocyfrowym numerem NIP")},
        {17, {}, {}, [&] { owner("IMIE_1", QString(31, QLatin1Char('J'))); }, {}, QStringLiteral("Pole ImiePierwsze (Pierwsze imię właściciela)"),
         QStringLiteral("może mieć najwyżej 30 znaków")},
        {17, {}, {}, [&] { owner("IMIE_1", QString()); }, {}, QStringLiteral("Pole ImiePierwsze ("), QStringLiteral("musi być wypełnione")},
        {17, {}, {}, [&] { owner("NAZWISKO", QString(82, QLatin1Char('K'))); }, {}, QStringLiteral("Pole Nazwisko (Nazwisko właściciela)"),
         QStringLiteral("może mieć najwyżej 81 znaków"), true},
        {17, {}, {}, [&] { owner("DATA_UR", QVariant()); }, {}, QStringLiteral("Pole DataUrodzenia (Data urodzenia właściciela)"),
         QStringLiteral("musi być wypełnione")},
        {16, {}, {}, [&] { owner("DATA_UR", 0); }, {}, QStringLiteral("Pole DataUrodzenia ("), QStringLiteral("musi być wypełnione")},
        {17, {}, {}, [&] { owner("DATA_UR", Date::fromYmd(1899, 12, 31)); }, {}, QStringLiteral("Pole DataUrodzenia ("),
         QStringLiteral("musi być datą od 1900-01-01 do 2030-12-31")},
        {17, {}, {}, [&] { company(long241, QString()); }, {}, QStringLiteral("Pole PelnaNazwa (Pełna nazwa firmy)"),
         QStringLiteral("może mieć najwyżej 240 znaków"), true},
        {17, {}, {}, [&] { company(QStringLiteral(" "), QString()); }, {}, QStringLiteral("Pole PelnaNazwa ("), QStringLiteral("musi być wypełnione")},
        {17, {}, {}, [&] { company(QStringLiteral("Alfa"), QStringLiteral("12345")); }, {}, QStringLiteral("Pole REGON (Numer REGON firmy)"),
         QStringLiteral("musi mieć 9 albo 14 cyfr")},
        {17, box("10", QStringLiteral("NIEMCY")), {}, {}, {}, QStringLiteral("Pole 10 (Kraj)"), QStringLiteral("może wskazywać tylko Polskę (jest \"NIEMCY\")")},
        {17, box("11", QString()), {}, {}, {}, QStringLiteral("Pole 11 (Województwo)"), QStringLiteral("musi być wypełnione")},
        {16, box("19", QString()), {}, {}, {}, QStringLiteral("Pole 19 (Poczta)"), QStringLiteral("musi być wypełnione")},
        {17, box("14", long241), {}, {}, {}, QStringLiteral("Pole 14 (Ulica)"), QStringLiteral("może mieć najwyżej 240 znaków")},
        // The positions: amounts, their signs and sizes, marks, answers and the group of 73 and 74.
        {17, box("58", QStringLiteral("-5")), {}, {}, {}, QStringLiteral("Pole 58 (Kwota podatku podlegająca wpłacie)"),
         QStringLiteral("nie może być ujemne")},
        {16, box("58", QStringLiteral("-5")), {}, {}, {}, QStringLiteral("Pole 58 (Kwota podatku podlegająca wpłacie)"),
         QStringLiteral("nie może być ujemne")},
        {17, box("20", QStringLiteral("sto")), {}, {}, {}, QStringLiteral("Pole 20 ("), QStringLiteral("musi być kwotą w pełnych złotych")},
        {17, box("45", QStringLiteral("123456789012345")), {}, {}, {}, QStringLiteral("Pole 45 (Razem ") + kDash + QStringLiteral(" podstawa opodatkowania)"),
         QStringLiteral("może mieć najwyżej 14 cyfr")},
        {17, box("41", QStringLiteral("-99999999999999.5")), {}, {}, {}, QStringLiteral("Pole 41 ("), QStringLiteral("może mieć najwyżej 14 cyfr")},
        {17, box("66", QStringLiteral("2")), {}, {}, {}, QStringLiteral("Pole 66 (Czynności, o których mowa w art. 119 ustawy)"),
         QStringLiteral("może mieć tylko wartość 1")},
        {17, box("69", QStringLiteral("X")), {}, {}, {}, QStringLiteral("Pole 69 ("), QStringLiteral("może mieć tylko wartość 1")},
        {17, box("74", QStringLiteral("X")), {}, {}, {}, QStringLiteral("Pole 74 (Liczba dołączonych zawiadomień VAT-ZD)"),
         QStringLiteral("musi być liczbą załączników")},
        {17, box("73", QStringLiteral("2")) + box("74", QStringLiteral("1")), {}, {}, {},
         QStringLiteral("Pole 74 (Liczba dołączonych zawiadomień VAT-ZD)"),
         QStringLiteral("musi być puste w e-deklaracji VAT-7 (13), gdy pole 73 nie ma wartości 1")},
        {17, box("70", QStringLiteral("3")), {}, {}, {}, QStringLiteral("Pole 70 ("), QStringLiteral("może mieć tylko wartość 1 (tak) albo 2 (nie)")},
        {17, box("71", QStringLiteral("tak")), {}, {}, {}, QStringLiteral("Pole 71 (Wniosek o zwrot podatku (VAT-ZZ))"),
         QStringLiteral("może mieć tylko wartość 1 (tak) albo 2 (nie)")},
        {17, box("72", QStringLiteral("3")), {}, {}, {}, QStringLiteral("Pole 72 ("), QStringLiteral("może mieć tylko wartość 1 (tak) albo 2 (nie)")},
        {17, box("73", QStringLiteral("5")), {}, {}, {}, QStringLiteral("Pole 73 ("), QStringLiteral("może mieć tylko wartość 1 (tak) albo 2 (nie)")},
        {17, box("73", QString()) + box("74", QStringLiteral("2")), {}, {}, {},
         QStringLiteral("Pole 73 (Zawiadomienie o skorygowaniu podstawy opodatkowania (VAT-ZD))"),
         QStringLiteral("musi być wypełnione w e-deklaracji VAT-7 (13), gdy wypełnione jest pole 74")},
        {16, box("68", QStringLiteral("2")), {}, {}, {}, QStringLiteral("Pole 67 (Czynności, o których mowa w art. 120 ust. 4 lub 5 ustawy)"),
         QStringLiteral("może mieć tylko wartość 1")},
        {16, box("71", QStringLiteral("3")), {}, {}, {}, QStringLiteral("Pole 70 (Wniosek o zwrot podatku (VAT-ZZ))"),
         QStringLiteral("może mieć tylko wartość 1 (tak) albo 2 (nie)")},
        {16, box("72", QStringLiteral("0,5")), {}, {}, {}, QStringLiteral("Pole 71 ("), QStringLiteral("może mieć tylko wartość 1 (tak) albo 2 (nie)")},
        // VAT-ZZ, VAT-ZT and ORD-ZU.
        {17, {}, field("VAT-ZZ/8", QStringLiteral("zwrot")), {}, {}, QStringLiteral("Pole 8 załącznika VAT-ZZ (Powód zwrotu)"),
         QStringLiteral("musi wskazywać powód zwrotu o numerze od 1 do 4")},
        {17, {}, field("VAT-ZZ/8", QString()), {}, {}, QStringLiteral("Pole 8 załącznika VAT-ZZ ("), QStringLiteral("musi być wypełnione")},
        {17, {}, field("VAT-ZZ/9", QStringLiteral("-0.01")), {}, {}, QStringLiteral("Pole 9 załącznika VAT-ZZ (Wnioskowana kwota podatku do zwrotu)"),
         QStringLiteral("nie może być ujemne")},
        {17, {}, field("VAT-ZZ/9", QString()), {}, {}, QStringLiteral("Pole 9 załącznika VAT-ZZ ("), QStringLiteral("musi być wypełnione")},
        {17, {}, field("VAT-ZZ/9", QStringLiteral("123456789012345.5")), {}, {}, QStringLiteral("Pole 9 załącznika VAT-ZZ ("),
         QStringLiteral("może mieć najwyżej 14 cyfr przed przecinkiem")},
        {17, {}, field("VAT-ZZ/9", QStringLiteral("5 zł")), {}, {}, QStringLiteral("Pole 9 załącznika VAT-ZZ ("),
         QStringLiteral("musi być kwotą w złotych i groszach")},
        {17, {}, field("VAT-ZZ/10", long3501), {}, {}, QStringLiteral("Pole 10 załącznika VAT-ZZ (Uzasadnienie złożenia wniosku)"),
         QStringLiteral("może mieć najwyżej 3500 znaków"), true},
        {17, {}, field("VAT-ZZ/8", QStringLiteral("4.")), {}, {}, QStringLiteral("Pole 10 załącznika VAT-ZZ ("), QStringLiteral("musi być wypełnione")},
        {17, {}, field("VAT-ZT/10", QStringLiteral("-1")), {}, {}, QStringLiteral("Pole 10 załącznika VAT-ZT ("), QStringLiteral("nie może być ujemne")},
        {17, {}, field("VAT-ZT/11", long3501), {}, {}, QStringLiteral("Pole 11 załącznika VAT-ZT (Uzasadnienie wniosku)"),
         QStringLiteral("może mieć najwyżej 3500 znaków"), true},
        {17, {}, field("VAT-ZT/11", QString()), {}, {}, QStringLiteral("Pole 11 załącznika VAT-ZT ("), QStringLiteral("musi być wypełnione")},
        {17, {}, field("ORD-ZU/13", long3501), {}, {}, QStringLiteral("Pole 13 załącznika ORD-ZU (Treść uzasadnienia)"),
         QStringLiteral("może mieć najwyżej 3500 znaków"), true},
        {17, {}, field("ORD-ZU/13", QString()), {}, {}, QStringLiteral("Pole 13 załącznika ORD-ZU ("), QStringLiteral("musi być wypełnione")},
        // A row of VAT-ZD: each column, the day floors of the 2013 schema.
        {17, {}, zd(long241, QStringLiteral("5260001246"), QStringLiteral("F"), d1, d2, QStringLiteral("1"), QStringLiteral("1")), {}, {},
         QStringLiteral("Pole P_BB w pozycji 1 załącznika VAT-ZD (Nazwa dłużnika)"), QStringLiteral("może mieć najwyżej 240 znaków")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("526-000-12"), QStringLiteral("F"), d1, d2, QStringLiteral("1"), QStringLiteral("1")), {}, {},
         QStringLiteral("Pole P_BC w pozycji 1 załącznika VAT-ZD (Identyfikator podatkowy NIP dłużnika)"),
         QStringLiteral("musi być dziesięciocyfrowym numerem NIP")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("5260001246"), QStringLiteral(" "), d1, d2, QStringLiteral("1"), QStringLiteral("1")), {}, {},
         QStringLiteral("Pole P_BD1 w pozycji 1 załącznika VAT-ZD (Numer faktury)"), QStringLiteral("musi być wypełnione")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("5260001246"), QStringLiteral("F"), Date::fromYmd(2011, 8, 31), d2, QStringLiteral("1"),
                    QStringLiteral("1")),
         {}, {}, QStringLiteral("Pole P_BD2 w pozycji 1 załącznika VAT-ZD (Data wystawienia faktury)"),
         QStringLiteral("musi być datą nie wcześniejszą niż 2011-09-01")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("5260001246"), QStringLiteral("F"), d1, Date::fromYmd(2012, 8, 3), QStringLiteral("1"),
                    QStringLiteral("1")),
         {}, {}, QStringLiteral("Pole P_BE w pozycji 1 załącznika VAT-ZD (Data upływu terminu płatności)"),
         QStringLiteral("musi być datą nie wcześniejszą niż 2012-08-04")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("5260001246"), QStringLiteral("F"), 0, d2, QStringLiteral("1"), QStringLiteral("1")), {}, {},
         QStringLiteral("Pole P_BD2 w pozycji 1 załącznika VAT-ZD ("), QStringLiteral("musi być wypełnione")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("5260001246"), QStringLiteral("F"), d2, Date::fromYmd(2013, 1, 1), QStringLiteral("1"),
                    QStringLiteral("1")),
         {}, {}, QStringLiteral("Pole P_BE w pozycji 1 załącznika VAT-ZD (Data upływu terminu płatności)"),
         QStringLiteral("musi być datą nie wcześniejszą niż w polu P_BD2 (Data wystawienia faktury)")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("5260001246"), QStringLiteral("F"), d1, d2, QStringLiteral("-1"), QStringLiteral("1")), {}, {},
         QStringLiteral("Pole P_BF w pozycji 1 załącznika VAT-ZD (Kwota korekty podstawy opodatkowania)"), QStringLiteral("nie może być ujemne")},
        {17, {}, zd(QStringLiteral("A"), QStringLiteral("5260001246"), QStringLiteral("F"), d1, d2, QStringLiteral("1"), QStringLiteral("-0.01")), {}, {},
         QStringLiteral("Pole P_BG w pozycji 1 załącznika VAT-ZD (Kwota korekty podatku należnego)"), QStringLiteral("nie może być ujemne")},
    };
    // Every amount the schema types as not negative, in both versions.
    for (int templateId : {17, 16})
        for (int n : {43, 44, 47, 48, 56, 57, 59, 60, 61, 62, 63, 64, 65})
            cases.push_back({templateId, box(QByteArray::number(n).constData(), QStringLiteral("-1")), {}, {}, {},
                             QStringLiteral("Pole %1 (").arg(n), QStringLiteral("nie może być ujemne")});

    for (const Case &c : cases) {
        // PostgreSQL enforces the column's length, so the overlong text could not be stored there
        // and the writer's own check would not be reached.
        if (c.longerThanItsColumn && onPostgres())
            continue;
        const QString version = c.templateId == 17 ? QStringLiteral("VAT-7 (13)") : QStringLiteral("VAT-7 (12)");
        // Most faults get the version added: "może mieć tylko wartość 1" becomes "może mieć tylko
        // wartość 1 w e-deklaracji VAT-7 (13)." Those with a condition after the version already
        // contain it in mid-sentence and get just the full stop.
        const QString tail = c.fault.contains(QStringLiteral(" w e-deklaracji "))
                                 ? c.fault + QLatin1Char('.')
                                 : c.fault + QStringLiteral(" w e-deklaracji ") + version + QLatin1Char('.');
        // A subject ending in "(" names the box only; the message is then checked from its fault on.
        const QString message = c.subject.endsWith(QLatin1Char('(')) ? tail : c.subject + QLatin1Char(' ') + tail;
        SCOPED_TRACE(message.toStdString());
        // Reset first, then the case's own change to the firm. In the other order the reset would
        // wipe out the fault that the case is about.
        naturalPerson();
        if (c.firm)
            c.firm();
        // The case's boxes are laid over the well-filled ones; an empty value stays in the map and
        // storeFilled() then leaves the box out.
        QMap<QString, QString> boxes = c.templateId == 17 ? boxes13() : boxes12();
        for (const Box &b : c.boxes)
            boxes.insert(b.field, b.value);
        QMap<QString, QMap<QString, QString>> annexes = c.templateId == 17 ? annexes13() : QMap<QString, QMap<QString, QString>>{};
        // "VAT-ZZ/8" is split at the slash into the annex VAT-ZZ and its field 8, and the rest of
        // that annex is kept.
        for (const Box &b : c.annexFields)
            annexes[b.field.section(QLatin1Char('/'), 0, 0)].insert(b.field.section(QLatin1Char('/'), 1), b.value);
        const qint64 id = storeFilled(c.templateId, boxes, annexes);
        const QVariantList call = arguments(id, c.templateId, c.office.isEmpty() ? QStringLiteral("1471") : c.office);

        const QString file = path(QStringLiteral("refused.xml"));
        dialogs().expectMessage(message);
        EXPECT_EQ(lusor1::SQL2XMLWRITER(QStringLiteral("pr_xml_VAT7"), call, file), lusor1::XmlCallFailed);
        EXPECT_FALSE(QFile::exists(file));
        ASSERT_FALSE(dialogs().shown().isEmpty());
        const QString shown = dialogs().shown().last().text();
        // The expected message may be just the tail, so both ends of the text shown are compared
        // here: it must open with the box and close with the fault and the version. For a subject
        // ending in "(" the box's name in between is not compared.
        EXPECT_TRUE(shown.startsWith(c.subject) && shown.endsWith(tail)) << shown.toStdString();
        // Expected a second time for the call that returns text, which must refuse the same return
        // in the same way.
        dialogs().expectMessage(message);
        EXPECT_EQ(document("pr_xml_VAT7", call), QString());
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
}

// The annexes a return counts (boxes 71, 72 and 73 with 74) go with it or the
// e-declaration is refused naming the box, as is one counted by 70 or 71 of
// VAT-7 (12), which cannot go with it; one its boxes do not allow is refused;
// a correction may leave its ORD-ZU out.
TEST_F(EDeclarationRestrictionsTest, AnEDeclarationHoldsEveryAnnexItCountsAndNoOther)
{
    // All four annexes of version 13 are stored in every case, so the result depends on two
    // things: what the boxes count and which flags are set. A refusal arises when a counted annex
    // is not asked for, and when one is asked for that the boxes do not allow.
    const struct {
        int templateId;
        QList<Box> boxes;      // replaced in the well-filled return
        // The same order as the writer's last four arguments, to which they are appended as they
        // stand.
        QList<int> asked;      // VAT-ZZ, VAT-ZT, ORD-ZU, VAT-ZD
        const char *refusal;   // empty: written
        QStringList annexes;   // written
    } cases[] = {
        {17, {}, {1, 1, 0, 1}, "", names({"vzz:Wniosek_VAT-ZZ", "vzt:Wniosek_VAT-ZT", "vzd:Wniosek_VAT-ZD"})},
        {17, {}, {1, 1, 1, 0}, "Pole 74 (Liczba dołączonych zawiadomień VAT-ZD) wskazuje załącznik VAT-ZD, którego nie ma w e-deklaracji VAT-7 (13)."},
        {17, {{"74", QString()}}, {1, 1, 1, 0},
         "Pole 73 (Zawiadomienie o skorygowaniu podstawy opodatkowania (VAT-ZD)) wskazuje załącznik VAT-ZD, którego nie ma w e-deklaracji "
         "VAT-7 (13)."},
        {17, {}, {0, 1, 1, 1}, "Pole 71 (Wniosek o zwrot podatku (VAT-ZZ)) wskazuje załącznik VAT-ZZ, którego nie ma w e-deklaracji VAT-7 (13)."},
        {17, {}, {1, 0, 1, 1},
         "Pole 72 (Wniosek o przyspieszenie terminu zwrotu podatku (VAT-ZT)) wskazuje załącznik VAT-ZT, którego nie ma w e-deklaracji VAT-7 (13)."},
        {17, {{"73", QStringLiteral("2")}, {"74", QString()}}, {1, 1, 1, 1},
         "Załącznik VAT-ZD nie może się znaleźć w e-deklaracji VAT-7 (13), gdy pole 73 nie ma wartości 1."},
        {17, {{"71", QStringLiteral("2")}}, {1, 1, 1, 1}, "Załącznik VAT-ZZ nie może się znaleźć w e-deklaracji VAT-7 (13), gdy pole 71 nie ma wartości 1."},
        {17, {{"7", QStringLiteral("1")}}, {1, 1, 1, 1}, "Załącznik ORD-ZU nie może się znaleźć w e-deklaracji VAT-7 (13), gdy pole 7 nie ma wartości 2."},
        {17, {{"7", QStringLiteral("1")}, {"71", QStringLiteral("2")}, {"72", QStringLiteral("2")}, {"73", QStringLiteral("2")}, {"74", QString()}},
         {0, 0, 0, 0}, "", {}},
        {16, {{"71", QStringLiteral("1")}}, {0, 0, 0, 0},
         "Pole 70 (Wniosek o zwrot podatku (VAT-ZZ)) wskazuje załącznik VAT-ZZ, którego nie może być w e-deklaracji VAT-7 (12): program nie "
         "zna jego wzoru tej wersji."},
        {16, {{"72", QStringLiteral("1")}}, {0, 0, 0, 0},
         "Pole 71 (Wniosek o przyspieszenie terminu zwrotu podatku (VAT-ZT)) wskazuje załącznik VAT-ZT, którego nie może być w e-deklaracji "
         "VAT-7 (12): program nie zna jego wzoru tej wersji."},
    };
    for (const auto &c : cases) {
        const QString refusal = QString::fromUtf8(c.refusal);
        SCOPED_TRACE(refusal.isEmpty() ? c.annexes.join(QLatin1Char(' ')).toStdString() : refusal.toStdString());
        QMap<QString, QString> boxes = c.templateId == 17 ? boxes13() : boxes12();
        for (const Box &b : c.boxes)
            boxes.insert(b.field, b.value);
        // Template 16 gets no annex rows: there the box alone is enough for the refusal, with all
        // flags at 0.
        const qint64 id = storeFilled(c.templateId, boxes, c.templateId == 17 ? annexes13() : QMap<QString, QMap<QString, QString>>{});
        QVariantList call{id, QStringLiteral("1471")};
        // Built by hand instead of with arguments(), which would set all the flags alike.
        for (int a : c.asked)
            call << a;
        if (!refusal.isEmpty()) {
            dialogs().expectMessage(refusal);
            EXPECT_EQ(document("pr_xml_VAT7", call), QString());
            ASSERT_FALSE(dialogs().shown().isEmpty());
            EXPECT_EQ(dialogs().shown().last().text(), refusal);
            continue;
        }
        const QString xml = document("pr_xml_VAT7", call);
        ASSERT_FALSE(xml.isEmpty());
        EXPECT_EQ(childrenOf(xml, QStringLiteral("Zalaczniki")), c.annexes);
        if (haveXmllint()) {
            // The schema of version 13 can be named outright, because both cases of template 16
            // are refused and do not get this far.
            EXPECT_EQ(invalidity("pr_xml_VAT7", call, QStringLiteral("VAT-7_13_schemat.reconstructed.xsd")), QString());
        }
    }
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// The row editor of VAT-ZD refuses what the e-declaration would refuse of
// the row, as a warning naming each field by its caption in the editor (the
// e-declaration's name after it), and puts the cursor on the field: each
// value typed into the editor, then the same row stored and filed, refused
// there in the e-declaration's own words.
TEST_F(EDeclarationRestrictionsTest, TheRowEditorRefusesARowAsTheEDeclarationWouldNamingItsOwnFields)
{
    using namespace kesta4::declarations;
    // Each case gives the two sentences for one fault. The editor's quotes the caption the user
    // sees with the schema's name in brackets after it; the writer's starts from the schema's name
    // and the position in the annex.
    const struct {
        const char *what;
        // Types the faulty value into the editor's fields. The case of the due date sets both
        // dates, the 15th for the invoice and the 14th for payment, as the fault lies between
        // them.
        std::function<void(VatZdRowEditor &)> type;
        // Names the accessor of the field that must hold the cursor after the refusal. Where two
        // fields are involved it is the due date, the one the message is about.
        QLineEdit *(VatZdRowEditor::*entry)() const;
        const char *told;     // by the editor
        const char *refusal;  // by the e-declaration
    } cases[] = {
        {"a NIP with letters", [](VatZdRowEditor &e) { e.nipEntry()->setText(QStringLiteral("52600012AB")); }, &VatZdRowEditor::nipEntry,
         "Pole „Identyfikator podatkowy NIP podatnika (dłużnika)” (P_BC) musi być dziesięciocyfrowym numerem NIP",
         "Pole P_BC w pozycji 1 załącznika VAT-ZD (Identyfikator podatkowy NIP dłużnika) musi być dziesięciocyfrowym numerem NIP"},
        {"payment due before the invoice",
         [](VatZdRowEditor &e) {
             e.dateEntry()->setText(QStringLiteral("15-11-2012"));
             e.dueEntry()->setText(QStringLiteral("14-11-2012"));
         },
         &VatZdRowEditor::dueEntry,
         "Pole „Data upływu terminu płatności” (P_BE) musi być datą nie wcześniejszą niż w polu "
         "„Data wystawienia faktury” (P_BD2)",
         "Pole P_BE w pozycji 1 załącznika VAT-ZD (Data upływu terminu płatności) musi być datą nie wcześniejszą niż w polu P_BD2 "
         "(Data wystawienia faktury)"},
        {"a negative base", [](VatZdRowEditor &e) { e.baseEntry()->setText(QStringLiteral("-100,00")); }, &VatZdRowEditor::baseEntry,
         "Pole „Kwota korekty podstawy opodatkowania” (P_BF) nie może być ujemne",
         "Pole P_BF w pozycji 1 załącznika VAT-ZD (Kwota korekty podstawy opodatkowania) nie może być ujemne"},
        {"a negative tax", [](VatZdRowEditor &e) { e.taxEntry()->setText(QStringLiteral("-0,01")); }, &VatZdRowEditor::taxEntry,
         "Pole „Kwota korekty podatku należnego” (P_BG) nie może być ujemne",
         "Pole P_BG w pozycji 1 załącznika VAT-ZD (Kwota korekty podatku należnego) nie może być ujemne"},
        {"no invoice date", [](VatZdRowEditor &e) { e.dateEntry()->clear(); }, &VatZdRowEditor::dateEntry,
         "Pole „Data wystawienia faktury” (P_BD2) musi być wypełnione",
         "Pole P_BD2 w pozycji 1 załącznika VAT-ZD (Data wystawienia faktury) musi być wypełnione"},
        {"an invoice before the schema's first day", [](VatZdRowEditor &e) { e.dateEntry()->setText(QStringLiteral("31-08-2011")); },
         &VatZdRowEditor::dateEntry, "Pole „Data wystawienia faktury” (P_BD2) musi być datą nie wcześniejszą niż 2011-09-01",
         "Pole P_BD2 w pozycji 1 załącznika VAT-ZD (Data wystawienia faktury) musi być datą nie wcześniejszą niż 2011-09-01"},
    };
    // The common ending of both sentences, so the editor speaks of the same e-declaration version
    // as the writer.
    const QString filed = QStringLiteral(" w e-deklaracji VAT-7 (13).");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new row that fits is made for each case, so that the value typed next is its single
        // fault.
        VatZdEntry row{1, QStringLiteral("Dłużnik"), QStringLiteral("5260001246"), QStringLiteral("FV/1"), Date::fromYmd(2012, 10, 1),
                       Date::fromYmd(2012, 11, 1), Decimal::fromText(QStringLiteral("100")), Decimal::fromText(QStringLiteral("23"))};
        VatZdRowEdit logic(row);
        VatZdRowEditor editor(1, logic, kesta4::windowServices());
        editor.show();
        c.type(editor);
        const QString told = QString::fromUtf8(c.told) + filed;
        dialogs().expectMessage(told);
        editor.saveClicked();
        EXPECT_FALSE(editor.saved());
        EXPECT_EQ(dialogs().shown().last().text(), told);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
        // The accessor is called on the editor through the member pointer, and the widget it gives
        // must be the one with the focus, so that the user can correct the value at once.
        EXPECT_EQ(editor.focusWidget(), (editor.*c.entry)());

        // The same row as the annex stores it, filed.
        const QString sentence = QString::fromUtf8(c.refusal) + filed;
        // The usual annexes are kept and VAT-ZD is replaced by this single row under 10001, which
        // makes it position 1 in the refusal. Its values are read from row after the refused save
        // and must include what was typed, as the writer's sentence is expected for that very
        // fault.
        QMap<QString, QMap<QString, QString>> annexes = annexes13();
        annexes[QStringLiteral("VAT-ZD")] = {{QStringLiteral("10001"), debtRow(row.NAZWA_PODATNIKA, row.NIP, row.NR_DOK, row.DATA_DOK,
                                                                               row.TERMIN_PLATNOSCI, row.KWOTA_KOREKTY_PODSTAWY.toString(2),
                                                                               row.KWOTA_KOREKTY_PODATKU.toString(2))}};
        const qint64 id = storeFilled(17, boxes13(), annexes);
        dialogs().expectMessage(sentence);
        EXPECT_EQ(document("pr_xml_VAT7", arguments(id, 17)), QString());
        EXPECT_EQ(dialogs().shown().last().text(), sentence);
        editor.close();
    }
    // A row that fits is taken.
    VatZdEntry row{1, QStringLiteral("Dłużnik"), QStringLiteral("526-000-12-46"), QStringLiteral("FV/1"), Date::fromYmd(2012, 10, 1),
                   Date::fromYmd(2012, 10, 1), Decimal::fromText(QStringLiteral("100")), Decimal::fromText(QStringLiteral("23"))};
    // This row sits on the edge of the rule about dates: payment is due on the day of the invoice,
    // which is allowed, as just an earlier day is refused. Its NIP has hyphens, which are accepted
    // as well.
    VatZdRowEdit logic(row);
    VatZdRowEditor editor(2, logic, kesta4::windowServices());
    editor.saveClicked();
    // No message was queued for this save, and the check below confirms that every one expected
    // earlier in the test has been shown.
    EXPECT_TRUE(editor.saved());
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

} // namespace
