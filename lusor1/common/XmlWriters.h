#pragma once

#include <QString>
#include <QVariantList>

// XML documents built on the server: a stored procedure returns rows of
// (kind, name, value) with the kinds "start-tag", "end-tag", "element" and
// "xml"; the writers turn them into a Windows-1250 document.
namespace lusor1 {

inline const QString kXmlDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="windows-1250"?>)");
inline constexpr int kXmlTextLimit = 100000;

enum XmlWriteResult : int {
    XmlWritten = 0,
    XmlOpenFailed = 1,  // "Wystąpił błąd otwarcia pliku." and why
    XmlWriteFailed = 2, // "Wystąpił błąd zapisu do pliku." and why
    XmlCallFailed = 3,  // the server's error text
    XmlTooLong = 4,     // a name over 100 or a value over 3,000 characters
};

// Sends the statement through the data library's XMLTABLE; the runtime's error
// state tells the caller whether it failed.
void EXECXML(const QString &statement);

// "call " + procedure, written to the file one fragment per line after the XML
// declaration. The writer has told the user of every failure (a warning, with
// the system's reason where a file could not be written); on a failure an
// existing file of that name is left as it was and no new file is made. A row
// whose name or value does not fit the protocol fails the whole document:
// nothing is cut.
int SQL2XMLWRITER(const QString &procedure, const QString &fileName);

// The same document as one text, fragments side by side; empty when the call
// failed, a row did not fit the protocol or the document would pass 100,000
// characters (the user has been told).
QString SQLXMLWRITERSTRING(const QString &procedure);

// What a written file holds: all its elements (start tags and whole
// elements), and the records, the elements right under the root, with their
// name when they all share one and hold elements of their own (a contractor
// export's "Kontrahent").
struct XmlFileCount {
    int elements = 0;
    int records = 0;
    QString recordName;
};

// The same writers over a server procedure called by name with bound
// arguments, so that no value is pasted into the call's text. A written file's
// elements are counted into *count.
int SQL2XMLWRITER(const QString &procedure, const QVariantList &arguments, const QString &fileName,
                  XmlFileCount *count = nullptr);
QString SQLXMLWRITERSTRING(const QString &procedure, const QVariantList &arguments);

// The closing sentence of an XML export: its records where they share one
// name ("Zapisano 7 elementów „Kontrahent” do pliku „…”."), else all its
// elements ("Zapisano 45 elementów XML do pliku „…”.").
QString xmlFileWritten(const XmlFileCount &count, const QString &fileName);

} // namespace lusor1
