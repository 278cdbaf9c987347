/*
 * Builds the four DBF tables of a trade folder in memory and writes them to disk for tests. A
 * caller adds a header first, since its returned record number is what posting lines and register
 * rows carry as their link, and calls the writer last. Records are lists of raw cells in the
 * column order of the import's layouts. The lists stay open to the caller, so a test can alter or
 * drop a cell or record before writing.
 */
#include "DosFolderFixture.h"

#include "lusor1/common/TextUtilities.h"
#include "lusor1/import/DosFiles.h"

#include "platform/text/Codepage.h"

#include <QDir>
#include <QHash>

namespace testsupport {

namespace dos = lusor1::dosfiles;

QByteArray mazovia(const QString &text)
{
    // The inverse of the import's reading: the byte that reads as each character.
    static const QHash<QChar, char> bytes = [] {
        QHash<QChar, char> map;
        // Counting down lets the lowest byte win when several bytes read as one character, as a
        // later insert replaces an earlier one.
        for (int b = 255; b >= 0; --b) {
            const char byte = char(b);
            const QString read = lusor1::MAZOVIATOWINDOWS(QByteArrayView(&byte, 1));
            if (read.size() == 1 && b != '\'')
                map.insert(read.at(0), byte);
        }
        // The apostrophe is kept out of the loop and set by hand, so it is written as itself
        // whatever the import's reading turns that byte into.
        map.insert(QLatin1Char('\''), '\'');
        return map;
    }();
    QByteArray result;
    for (QChar c : text)
        result += bytes.value(c, '?');
    return result;
}

namespace {
QByteArray plain(const QString &text) { return platform::text::toWindows1250(text); }
} // namespace

int DosFolder::header(const QString &type, const QString &number, const QByteArray &date, const QString &contractor,
                      const QByteArray &amount, const QByteArray &received, const QByteArray &due, const QString &card)
{
    nag << QList<QByteArray>{"  ", mazovia(type),    mazovia(number), "",      date, received.isEmpty() ? date : received, due,
                             plain(contractor), "", amount, "", plain(card)};
    // The size after appending is the record number counted from 1.
    return int(nag.size());
}

void DosFolder::line(int header, int entry, const QString &debitAccount, const QByteArray &debit, const QString &creditAccount,
                     const QByteArray &credit, const QString &text, const QByteArray &date)
{
    poz << QList<QByteArray>{QByteArray::number(header), QByteArray::number(entry), plain(debitAccount), debit, plain(creditAccount),
                             credit, mazovia(text), "", "DOK/1", mazovia(QStringLiteral("Dokument")), "", date, "0", "", "0"};
}

void DosFolder::vat(int header, const QString &contractor, const QStringList &features, const QByteArray &net,
                    const QString &rateText, const QByteArray &rate, const QByteArray &tax, const QByteArray &gross)
{
    QList<QByteArray> record{QByteArray::number(header), "", plain(contractor)};
    // A feature past the end of the list becomes an empty cell, so the amounts after the four
    // features keep their columns.
    for (int f = 0; f < 4; ++f)
        record << mazovia(features.value(f));
    record << net << plain(rateText) << rate << tax << gross;
    rej << record;
}

void DosFolder::contractor(const Contractor &c)
{
    kontr << QList<QByteArray>{plain(c.code),  plain(c.kind),     mazovia(c.shortName), mazovia(c.fullName), mazovia(c.place),
                               "",             mazovia(c.street), plain(c.regon),       plain(c.nip),        plain(c.vatPayer),
                               "",             plain(c.bank),     plain(c.phone)};
}

void DosFolder::write(const QString &folder, bool lowerCaseNames) const
{
    const struct {
        // Layout and records are held by reference, so nothing is copied.
        const dos::DosLayout &layout;
        const QList<QList<QByteArray>> &records;
    } files[] = {{dos::nagXv(), nag}, {dos::pozXv(), poz}, {dos::rejXv(), rej}, {dos::kKontr(), kontr}};
    for (const auto &file : files) {
        const QString name = lowerCaseNames ? file.layout.fileName.toLower() : file.layout.fileName;
        dos::writeDosTable(QDir(folder).filePath(name), file.layout, file.records);
    }
}

} // namespace testsupport
