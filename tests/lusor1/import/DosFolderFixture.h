#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

// A text in the DOS program's code page (Mazovia).
QByteArray mazovia(const QString &text);

// The four interface files of the DOS trade program, built record by record
// and written with the import's own layouts. Texts are given as Unicode and
// written in Mazovia where the program writes Mazovia; numbers and dates as
// the file holds them ("12.50", "20040315").
struct DosFolder {
    struct Contractor {
        QString code;
        QString kind = QStringLiteral("O");
        QString shortName;
        QString fullName;
        QString place; // "00-950 Warszawa"
        QString street;
        QString regon;
        QString nip;
        QString vatPayer = QStringLiteral("T");
        QString bank;
        QString phone;
    };

    // A header; its record number (from 1), which lines and register rows name.
    int header(const QString &type, const QString &number, const QByteArray &date, const QString &contractor = {},
               const QByteArray &amount = "100.00", const QByteArray &received = {}, const QByteArray &due = {},
               const QString &card = {});
    void line(int header, int entry, const QString &debitAccount, const QByteArray &debit, const QString &creditAccount,
              const QByteArray &credit, const QString &text = {}, const QByteArray &date = "20040315");
    void vat(int header, const QString &contractor, const QStringList &features, const QByteArray &net, const QString &rateText,
             const QByteArray &rate, const QByteArray &tax, const QByteArray &gross);
    void contractor(const Contractor &c);

    // Writes the four files into the folder (upper-case names unless told).
    void write(const QString &folder, bool lowerCaseNames = false) const;

    QList<QList<QByteArray>> nag, poz, rej, kontr;
};

} // namespace testsupport
