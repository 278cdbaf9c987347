/*
 * Runs the two XML writers against stored procedures and compares the exact bytes of the file, the
 * returned text, the result code and the message shown. SQL2XMLWRITER puts each fragment on a line
 * of its own in a file, while SQLXMLWRITERSTRING joins the fragments into one text with a limit on
 * its total size. Expected messages are announced with dialogs().expectMessage before the call
 * that shows them. Failure tests start from an earlier file and check that its contents survive.
 */
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/XmlWriters.h"

#include "server/Procedures.h"

#include "platform/text/Codepage.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>


using namespace lusor1;
using platform::ui::MessageKind;
using testsupport::dialogs;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// The fragments of the sample declaration, in order; the row of an unknown kind gives none.
const QStringList kSampleFragments{
    u("<Deklaracja>"),
    u("<Naglowek>"),
    u("<KodFormularza>VAT-7 </KodFormularza>"),
    u("<Nazwa>Zażółć gęślą jaźń & <Spółka></Nazwa>"),
    u("<Uwagi></Uwagi>"),
    u("</Naglowek>"),
    u("<Pozycje><P_10>100.00</P_10></Pozycje>  "),
    u("</Deklaracja>"),
};

// A file of lines: each without its trailing blanks, ended by CR LF, in Windows-1250.
QByteArray lineFile(const QStringList &lines)
{
    QByteArray bytes;
    // Taken by value, since chop would otherwise have to change the caller's list.
    for (QString line : lines) {
        // Only blanks at the end are cut, so the sample's "</Pozycje>  " loses two characters here
        // but keeps them in the joined text.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        bytes += platform::text::toWindows1250(line) + "\r\n";
    }
    return bytes;
}

} // namespace

// Combines the database fixture with scratch files, whose path, put and contents the tests use
// directly.
class XmlWritersTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    // Needs at least one message to have been shown, because last() may not be called on an empty
    // list.
    MessageKind lastMessageKind() const { return dialogs().shown().last().message.kind; }

};

TEST_F(XmlWritersTest, EveryKindOfRowBecomesItsFragmentInTheFileAndInTheText)
{
    const QString file = path(u("deklaracja.xml"));
    EXPECT_EQ(SQL2XMLWRITER(u("pr_xml_Przyklad (1)"), file), XmlWritten);
    // The sample's "&" and "<Spółka>" are expected unescaped: values go out as the server sent
    // them.
    EXPECT_EQ(contents(file), lineFile(QStringList{kXmlDeclaration} + kSampleFragments));
    // Spells the first lines out literally, so a mistake shared by kXmlDeclaration or lineFile and
    // the writer would still be noticed.
    EXPECT_TRUE(contents(file).startsWith(R"(<?xml version="1.0" encoding="windows-1250"?>)"
                                          "\r\n<Deklaracja>\r\n"));

    // The text keeps every fragment as it came, side by side, trailing blanks included.
    EXPECT_EQ(SQLXMLWRITERSTRING(u("pr_xml_Przyklad (1)")), kXmlDeclaration + kSampleFragments.join(QString()));
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

// The first call leaves a longer file, so the second shows that the old contents are replaced,
// neither appended to nor left behind as a tail.
TEST_F(XmlWritersTest, NoRowsGiveTheDeclarationAloneAndASecondCallReplacesTheFile)
{
    const QString file = path(u("pusty.xml"));
    ASSERT_EQ(SQL2XMLWRITER(u("pr_xml_Przyklad(1)"), file), XmlWritten);
    ASSERT_EQ(SQL2XMLWRITER(u("pr_xml_Przyklad(2)"), file), XmlWritten);
    EXPECT_EQ(contents(file), lineFile({kXmlDeclaration}));
    EXPECT_EQ(SQLXMLWRITERSTRING(u("pr_xml_Przyklad(2)")), kXmlDeclaration);
}

TEST_F(XmlWritersTest, AFailedCallShowsTheServerTextAndLeavesAnEarlierFileAsItWas)
{
    const QString file = path(u("stary.xml"));
    put(file, "<stary/>\r\n");
    const struct {
        const char *procedure;
        // Part of the message is enough: the same failure is matched below by the shorter
        // "nieznany rodzaj". The three rows fail inside the procedure, on a missing procedure and
        // on an unclosed quote.
        const char *serverText;
    } cases[] = {
        {"pr_xml_Przyklad (9)", "nieznany rodzaj dokumentu 9"},
        {"pr_xml_NieMa (1)", "Could not find stored procedure"},
        {"pr_xml_Przyklad ('bez końca)", "Incorrect syntax"},
    };
    for (const auto &c : cases) {
        dialogs().expectMessage(u(c.serverText));
        EXPECT_EQ(SQL2XMLWRITER(u(c.procedure), file), XmlCallFailed) << c.procedure;
        EXPECT_EQ(lastMessageKind(), MessageKind::Warning);
        EXPECT_EQ(contents(file), QByteArray("<stary/>\r\n"));

        // Both writers report the failure themselves, so each call needs its own expected message.
        dialogs().expectMessage(u(c.serverText));
        EXPECT_EQ(SQLXMLWRITERSTRING(u(c.procedure)), QString()) << c.procedure;
        EXPECT_EQ(lastMessageKind(), MessageKind::Warning);
    }
    dialogs().expectMessage(u("nieznany rodzaj"));
    EXPECT_EQ(SQL2XMLWRITER(u("pr_xml_Przyklad (9)"), path(u("nowy.xml"))), XmlCallFailed);
    // With no earlier file, a failed call must not leave an empty or partial one under the new
    // name.
    EXPECT_FALSE(QFile::exists(path(u("nowy.xml"))));
}

TEST_F(XmlWritersTest, AFileThatCannotBeCreatedIsReportedBeforeTheCall)
{
    // A missing folder, an empty name and a path that is itself a directory. Argument 9 would make
    // the procedure fail, so XmlOpenFailed instead of XmlCallFailed shows that the file is tried
    // first.
    for (const QString &file : {path(u("nie_ma/plik.xml")), QString(), dir.path()}) {
        dialogs().expectMessage(u("Wystąpił błąd otwarcia pliku."));
        EXPECT_EQ(SQL2XMLWRITER(u("pr_xml_Przyklad (9)"), file), XmlOpenFailed) << file.toStdString();
        EXPECT_EQ(lastMessageKind(), MessageKind::Warning);
    }
}

TEST_F(XmlWritersTest, LongDocumentsGoToTheFileWhole)
{
    // 40 values of 3,000 characters: the file takes them all.
    const QString file = path(u("dlugi.xml"));
    ASSERT_EQ(SQL2XMLWRITER(u("pr_xml_Przyklad (3, 40)"), file), XmlWritten);
    // One element is 8 + 3,000 + 9 = 3,017 characters, so 40 of them make 120,680, more than
    // kXmlTextLimit. That limit binds the returned text, not the file.
    const QString element = u("<Wiersz>") + QString(3000, QLatin1Char('x')) + u("</Wiersz>");
    EXPECT_EQ(contents(file), lineFile(QStringList{kXmlDeclaration} + QStringList(40, element)));
}

// A cut document would be handed on as if it were the one the server built:
// what does not fit is an error, and no file or text comes out.
TEST_F(XmlWritersTest, WhatDoesNotFitIsRefusedNotCut)
{
    // pr_xml_Dlugi (name length, value length, rows, length of the last value);
    // a name length of 0 sends rows of kind "xml".
    server::ProcedureRegistry::instance().add(
        {u("pr_xml_Dlugi"), {u("nazwa"), u("wartosc"), u("ile"), u("ostatnia")}, [](server::ProcedureCall &call) {
             platform::sql::Rows rows;
             rows.columns = {u("RODZAJ"), u("NAZWA"), u("WARTOSC")};
             const QString kind = call.integer(0) > 0 ? u("element") : u("xml");
             // A length of 0 gives an empty name, as suits rows of kind "xml".
             const QString name(call.integer(0), QLatin1Char('N'));
             // Sends one row more than the third argument says: that many of the common length,
             // then one of the last length. A count of 0 therefore still gives a single row.
             for (qint64 i = 0; i <= call.integer(2); ++i)
                 rows.rows << QVariantList{kind, name, QString(call.integer(i < call.integer(2) ? 1 : 3), QLatin1Char('x'))};
             return rows;
         }});
    const QString old = path(u("stary.xml"));
    put(old, "<stary/>\r\n");
    struct Case {
        const char *call;
        const char *message; // empty: the rows fit
        // In the first row, tags with a name of 100 characters take 102 + 103, so each element is
        // 3,205 long. In the fifth, 33 * 3,000 + 955 is 99,955, which with the declaration makes
        // exactly 100,000; one more character is refused.
        int textSize;        // 0: the text is refused
    };
    const Case cases[] = {
        {"pr_xml_Dlugi (100, 3000, 1, 3000)", "", 45 + 2 * 3205},
        {"pr_xml_Dlugi (5, 3000, 1, 3001)", "Wartość elementu „NNNNN” ma 3001 znaków, a może mieć najwyżej 3000.", 0},
        {"pr_xml_Dlugi (0, 10, 1, 3001)", "Fragment dokumentu XML ma 3001 znaków, a może mieć najwyżej 3000.", 0},
        {"pr_xml_Dlugi (101, 1, 0, 1)", "ma 101 znaków, a może mieć najwyżej 100.", 0},
        // The declaration (45) and 99,955 characters make the largest text.
        {"pr_xml_Dlugi (0, 3000, 33, 955)", "", kXmlTextLimit},
        {"pr_xml_Dlugi (0, 3000, 33, 956)", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        const QString message = u(c.message);
        const QString file = path(u("nowy.xml"));
        if (!message.isEmpty())
            dialogs().expectMessage(message + u(" Plik nie został zapisany."));
        // The last row is written although its text is refused, because the file has limits for
        // single names and values but none for the total.
        EXPECT_EQ(SQL2XMLWRITER(u(c.call), file), message.isEmpty() ? XmlWritten : XmlTooLong);
        EXPECT_EQ(QFile::exists(file), message.isEmpty());
        // Without this, the next row's check that no file was made would find the one from this
        // row.
        QFile::remove(file);
        if (!message.isEmpty()) {
            EXPECT_EQ(lastMessageKind(), MessageKind::Warning);
            dialogs().expectMessage(message);
            EXPECT_EQ(SQL2XMLWRITER(u(c.call), old), XmlTooLong);
            EXPECT_EQ(contents(old), QByteArray("<stary/>\r\n"));
        }

        // A row with a message fails for the same reason in both writers, and only the closing
        // sentence differs. A row without one can fail here only on the total size.
        if (c.textSize == 0) {
            dialogs().expectMessage(message.isEmpty() ? u("Dokument XML ma ponad 100000 znaków, a może mieć najwyżej 100000. "
                                                          "Dokument nie został przygotowany.")
                                                      : message + u(" Dokument nie został przygotowany."));
        }
        EXPECT_EQ(SQLXMLWRITERSTRING(u(c.call)).size(), c.textSize);
        if (c.textSize == 0) {
            EXPECT_EQ(lastMessageKind(), MessageKind::Warning);
        }
    }
}

// A document that outgrows the room left on the disk fails part way through a
// write: a warning gives the system's reason, and the earlier file stays.
TEST_F(XmlWritersTest, AFailedWriteKeepsTheEarlierFile)
{
    testsupport::FullDisk disk;
    const QString file = disk.path(u("pelny_dysk.xml"));
    disk.put(u("pelny_dysk.xml"), "<stary/>\r\n");
    // Far less than the 120,000 or so characters the call produces, so opening succeeds and the
    // failure comes while writing.
    disk.fillLeaving(16384);
    // The two-argument arg fills both places in one pass, so a "%" in the path cannot be taken for
    // a placeholder.
    dialogs().expectMessage(u("Wystąpił błąd zapisu do pliku.|Nie można zapisać pliku „%1”: %2.").arg(file, disk.reason()));
    const int result = SQL2XMLWRITER(u("pr_xml_Przyklad (3, 40)"), file);
    disk.empty();

    EXPECT_EQ(result, XmlWriteFailed);
    EXPECT_EQ(lastMessageKind(), MessageKind::Warning);
    EXPECT_EQ(disk.contents(u("pelny_dysk.xml")), QByteArray("<stary/>\r\n"));
    EXPECT_EQ(disk.written(), QStringList{u("pelny_dysk.xml")}); // no temporary file left
}

TEST_F(XmlWritersTest, TheMenuCallsTheWritersWithTexts)
{
    const QString file = path(u("menu.xml"));
    // The result code reaches a menu caller as text, and "0" is what a written file gives.
    EXPECT_EQ(exports().find(u("SQL2XMLWRITER"))->call({u("pr_xml_Przyklad (2)"), file}), u("0"));
    EXPECT_EQ(contents(file), lineFile({kXmlDeclaration}));
    EXPECT_EQ(exports().find(u("SQLXMLWRITERSTRING"))->call({u("pr_xml_Przyklad (2)")}), kXmlDeclaration);
    // EXECXML is only looked up here, to fix its single parameter; it is not called.
    EXPECT_EQ(exports().find(u("EXECXML"))->parameters.size(), 1);
}
