/*
 * Builds import test data in a given folder: a payroll export as two pairs of files, and an
 * accounting export as a set of semicolon-separated text files. Rows are composed as Unicode
 * strings and turned into bytes at the end, Mazovia for payroll and Windows-1250 for the text
 * folder. While writing, each writer also gathers totals and counts in the structure it returns,
 * so a caller can compare them with what a reader found. All variation comes from one generator
 * per call, seeded from the shape, so the order of the random draws is part of the output.
 */
#include "ReaderFixtures.h"

#include "platform/files/SavedFile.h"
#include "platform/text/Codepage.h"

#include <QDir>
#include <QStringList>

#include <random>

namespace fixtures {

using platform::text::Decimal;

namespace {

// Windows-1250 letter → Mazovia byte.
constexpr struct {
    // Letters are matched as UTF-16 code units, so an entry has to be a single unit.
    char16_t letter;
    unsigned char mazovia;
} kMazovia[] = {
    {u'Ą', 143}, {u'Ć', 149}, {u'Ę', 144}, {u'Ł', 156}, {u'Ń', 165}, {u'Ó', 163}, {u'Ś', 152}, {u'Ź', 160}, {u'Ż', 161},
    {u'ą', 134}, {u'ć', 141}, {u'ę', 145}, {u'ł', 146}, {u'ń', 164}, {u'ó', 162}, {u'ś', 158}, {u'ź', 166}, {u'ż', 167},
};

// Names go into rows without quoting or escaping, so none may contain a semicolon. Adding or
// removing an entry changes the modulus in pick() and with it the data produced for a given seed.
const char16_t *kSurnames[] = {u"Nowak", u"Kowalski", u"Wiśniewski", u"Wójcik", u"Kamińska", u"Lewandowska",
                               u"Zieliński", u"Szymańska", u"Woźniak", u"Dąbrowski", u"Kozłowska", u"Jankowski",
                               u"Mazur", u"Kwiatkowska", u"Krawczyk", u"Piotrowski", u"Grabowska", u"Pawłowski",
                               u"Michalska", u"Król", u"Żak", u"Gałązka", u"Świątek", u"Łukasiewicz"};
const char16_t *kWomen[] = {u"Anna", u"Małgorzata", u"Żaneta", u"Ewa", u"Agnieszka", u"Łucja", u"Katarzyna"};
const char16_t *kMen[] = {u"Jan", u"Łukasz", u"Piotr", u"Paweł", u"Stanisław", u"Michał", u"Grzegorz"};
const char16_t *kTowns[] = {u"Warszawa", u"Kraków", u"Łódź", u"Wrocław", u"Poznań", u"Gdańsk", u"Bielsko-Biała"};

// The array is taken by reference so that N is its real length. Plain modulo on std::mt19937 gives
// the same choice with every standard library, which the standard distributions do not promise.
template <std::size_t N> QString pick(const char16_t *const (&list)[N], std::mt19937 &random)
{
    return QString::fromUtf16(list[random() % N]);
}

QString amount(qint64 cents) { return Decimal::fromUnits(cents, 2).toString(2); }

// Failure ends the process through qFatal, so callers carry on without checking a result.
void save(const QString &path, const QByteArray &bytes)
{
    QString error;
    // The benchmarks share these fixtures, so a file that cannot be written ends the run here.
    if (!platform::files::saveFile(path, bytes, &error))
        qFatal("%s", qPrintable(error));
}

struct Person {
    int code;
    bool woman;
    QString surname, first;
};

// Builds one 15-field row with a closing semicolon. The picks sit in a braced list, which C++
// evaluates left to right, so the draws keep a fixed order; as ordinary function arguments they
// would not. Code, sex, names, street and the numbers derived from the code come from the person,
// while the birth date, towns and the two extra first names are drawn anew on each call.
QString employeeLine(const Person &p, std::mt19937 &random, bool dotted)
{
    // Days stop at 28, so every drawn day exists in every month, and years run from 1950 to 1999.
    const int day = 1 + int(random() % 28), month = 1 + int(random() % 12), year = 1950 + int(random() % 50);
    const QChar separator = dotted ? QLatin1Char('.') : QLatin1Char('-');
    const QString birth = QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')) + separator
        + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) + separator + QString::number(year);
    // The long number is unique per code: code 1001 gives 70000000000 + 1001 * 7919 = 70007926919.
    const QStringList fields{QString::number(p.code), p.woman ? QStringLiteral("0") : QStringLiteral("1"), p.surname,
                             p.surname, p.first, QString(), pick(kMen, random), pick(kWomen, random), pick(kTowns, random),
                             birth, pick(kTowns, random), QStringLiteral("ul. Długa %1").arg(p.code),
                             QStringLiteral("%1").arg(qint64(70000000000) + p.code * 7919), QStringLiteral("5260250995"),
                             QStringLiteral("22 %1").arg(1000000 + p.code)};
    return fields.join(QLatin1Char(';')) + QLatin1Char(';');
}

} // namespace

// Produces exactly one byte per UTF-16 unit. A unit below 256 keeps its value, a higher one
// becomes a question mark, and the table then overrides both.
QByteArray toMazovia(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        // This is only the default. Ó and ó lie below 256 and would pass through with their
        // Latin-1 values if the table were not searched afterwards.
        char byte = c.unicode() < 256 ? char(c.unicode()) : '?';
        for (const auto &entry : kMazovia)
            if (c.unicode() == entry.letter)
                byte = char(entry.mazovia);
        bytes.append(byte);
    }
    return bytes;
}

// Writes the employee and posting files for the payroll list and for the contracts. People are
// drawn first, contract staff before list staff, because the list reuses some of them.
PayrollFixture writePayroll(const QString &folder, const PayrollShape &shape)
{
    std::mt19937 random(shape.seed);
    PayrollFixture result;
    const QDir dir(folder);
    auto person = [&](int code) {
        const bool woman = random() % 2 == 0;
        // The surname is drawn before the first name, and the sex before both, since it decides
        // which list the first name comes from.
        return Person{code, woman, pick(kSurnames, random), woman ? pick(kWomen, random) : pick(kMen, random)};
    };

    // Contract codes start at 1001 and new list codes at 1, so the two ranges stay apart as long
    // as the list has no more than 1000 people.
    QList<Person> contract;
    for (int i = 0; i < shape.contractEmployees; ++i)
        contract << person(1001 + i);
    QList<Person> list;
    // The first entries are copies of contract people, with the same code and name, and consume no
    // random draws. Later changes to the list leave the contract entries untouched.
    for (int i = 0; i < shape.listEmployees; ++i)
        list << (i < shape.overlap && i < contract.size() ? contract[i] : person(1 + i));
    // The apostrophe goes to the first person after the overlap, so it appears in the list files
    // but not in the contract files.
    if (list.size() > shape.overlap)
        list[shape.overlap].surname = QStringLiteral("O'Brien");

    QByteArray employees, postings;
    qint64 debit = 0;
    for (int i = 0; i < list.size(); ++i) {
        const Person &p = list[i];
        // Birth dates alternate by row: even indexes use dots, odd ones use hyphens.
        employees += toMazovia(employeeLine(p, random, i % 2 == 0)) + "\r\n";
        const qint64 gross = 300000 + qint64(random() % 600000);
        // Integer division drops fractions of a cent. A gross of 300000 gives zus 300000 * 1371 /
        // 10000 = 41130 and tax 258870 * 12 / 100 = 31064, which adds 372194 to the debit total.
        const qint64 zus = gross * 1371 / 10000, tax = (gross - zus) * 12 / 100;
        const QString account = QStringLiteral("231-%1").arg(p.code);
        const QString who = QStringLiteral("%1 %2").arg(p.surname, p.first);
        // The three texts go to one arg() call, which replaces all markers in a single pass; %1
        // appears twice because both sides of a posting carry the same amount.
        postings += toMazovia(QStringLiteral("404;%1;%2;%1;Wynagrodzenie %3;").arg(amount(gross), account, who)) + "\r\n";
        postings += toMazovia(QStringLiteral("%1;%2;229-1;%2;Składki ZUS %3;").arg(account, amount(zus), p.surname)) + "\r\n";
        postings += toMazovia(QStringLiteral("%1;%2;225;%2;Zaliczka PIT %3;").arg(account, amount(tax), p.surname)) + "\r\n";
        debit += gross + zus + tax;
        result.listLines += 3;
    }
    result.listDebit = Decimal::fromUnits(debit, 2);
    result.listPostings = dir.filePath(QStringLiteral("zqpeltli.trw"));
    save(result.listPostings, postings);
    save(dir.filePath(QStringLiteral("Zqpeltpl.trw")), employees);

    // The buffers and the total are reused for the contract files, so they must be emptied first
    // or the list rows would be written again.
    employees.clear();
    postings.clear();
    debit = 0;
    for (const Person &p : contract) {
        employees += toMazovia(employeeLine(p, random, false)) + "\r\n";
        // Fees run from 500.00 to 2499.99, and the tax is again rounded down to a whole cent.
        const qint64 fee = 50000 + qint64(random() % 200000), tax = fee * 18 / 100;
        const QString account = QStringLiteral("234-%1").arg(p.code);
        postings += toMazovia(QStringLiteral("403;%1;%2;%1;Umowa zlecenie %3;").arg(amount(fee), account, p.surname)) + "\r\n";
        postings += toMazovia(QStringLiteral("%1;%2;225;%2;Podatek od umowy %3;").arg(account, amount(tax), p.surname)) + "\r\n";
        debit += fee + tax;
        result.contractLines += 2;
    }
    result.contractDebit = Decimal::fromUnits(debit, 2);
    result.contractPostings = dir.filePath(QStringLiteral("zqpeltum.trw"));
    save(result.contractPostings, postings);
    save(dir.filePath(QStringLiteral("Zqpeltpu.trw")), employees);
    // Shared people are in both lists but count once: 24 on the list, 10 contracts and an overlap
    // of 4 give 30.
    result.employees = int(list.size() + contract.size()) - qMin(shape.overlap, int(contract.size()));
    return result;
}

// Writes seven files whose rows refer to each other by document number, contractor number and
// posting line number. Changing a numbering rule in one table means changing it in the others.
TextFolderFixture writeTextFolder(const QString &folder, const TextFolderShape &shape)
{
    std::mt19937 random(shape.seed);
    TextFolderFixture result;
    const QDir dir(folder);
    QStringList headers, lines, vat, contractors, employees, settlements;
    // The shift moves only the day, which wraps within 1 to 28 while the month stays. For i = 20
    // the plain date is 21-09-2013, and with a shift of 14 it is 07-09-2013.
    auto date = [](int i, int shift = 0) {
        return QStringLiteral("%1-%2-2013").arg(1 + (i + shift) % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 12, 2, 10, QLatin1Char('0'));
    };
    int lineId = 0;
    for (int i = 1; i <= shape.documents; ++i) {
        // Every third document is a purchase and the rest are sales; this flag selects accounts,
        // rates and row layouts below.
        const bool sale = i % 3 != 0;
        // Yields 1 up to the contractor count, matching the numbers written to kontrah.txt. qMax
        // avoids a modulo by zero; with no contractors, all documents refer to number 1.
        const int contractor = 1 + i % qMax(1, shape.contractors);
        const QString number = QStringLiteral("%1/%2/2013").arg(sale ? QStringLiteral("FV") : QStringLiteral("FZ")).arg(i);
        const QString description = i % 10 == 0 ? QStringLiteral("Usługa 'serwis' nr %1").arg(i)
                                                : (sale ? QStringLiteral("Sprzedaż towarów") : QStringLiteral("Zakup materiałów"));
        headers << QStringList{QString::number(i), QString::number(contractor), number, date(i), date(i), date(i, 1),
                               date(i, 14), description, QString(), QStringLiteral("0"),
                               sale ? QStringLiteral("FS") : QStringLiteral("FZ"), sale ? QStringLiteral("SPR") : QStringLiteral("ZAK"),
                               date(i, 2)}
                       .join(QLatin1Char(';'));
        const qint64 net = 10000 + qint64(random() % 1000000);
        // The rates must agree with the 22 and 7% texts in the VAT rows. A sale with net 12345
        // gets tax 2715 and a gross of 15060 cents.
        const qint64 tax = net * (sale ? 22 : 7) / 100;
        // Every thirteenth document of at least 1000.00 passes a space and a dot to format(). Only
        // the partner's posting line uses this text; the VAT and settlement rows write the same
        // total through amount().
        const QString gross = i % 13 == 0 && net + tax >= 100000
            ? Decimal::fromUnits(net + tax, 2).format(2, QLatin1Char(' '), QLatin1Char('.'))
            : amount(net + tax);
        const QString partner = QStringLiteral("%1-%2").arg(sale ? 201 : 202).arg(contractor);
        // Arguments come credit first, then debit, for accounts and amounts alike. The line number
        // runs on across documents and is not restarted for each one.
        auto line = [&](const QString &credit, const QString &debit, const QString &creditAmount, const QString &debitAmount,
                        const QString &text) {
            lines << QStringList{QString::number(i), credit, debit, creditAmount, debitAmount, QStringLiteral("0.00"),
                                 QStringLiteral("0.00"), QStringLiteral("PLN"), QStringLiteral("PLN"), text,
                                 QString::number(++lineId), QString()}
                         .join(QLatin1Char(';'));
        };
        if (sale) {
            // Net and tax stand on the credit side and the gross on the debit side, so the
            // document balances. The purchase branch mirrors this.
            line(QStringLiteral("700"), QString(), amount(net), QString(), QStringLiteral("Sprzedaż netto"));
            line(QStringLiteral("221"), QString(), amount(tax), QString(), QStringLiteral("VAT należny"));
            line(QString(), partner, QString(), gross, QStringLiteral("Należność"));
            // The sale row has 28 fields, five more than the purchase row: an empty group in
            // fourth place and four values at the end.
            vat << QStringList{QStringLiteral("22"), QString::number(i), QStringLiteral("S"), QString(),
                               QString::number(contractor), QStringLiteral("Kontrahent %1").arg(contractor),
                               QStringLiteral("Warszawa, ul. Długa %1").arg(contractor), QStringLiteral("5260250995"),
                               amount(net), amount(net + tax), amount(tax), QString::number(1 + i % 12), QStringLiteral("2013"),
                               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QString(), QString(), QString(),
                               QString(), QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"), QString(),
                               QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("1"), description}
                       .join(QLatin1Char(';'));
        } else {
            line(QString(), QStringLiteral("300"), QString(), amount(net), QStringLiteral("Zakup netto"));
            line(QString(), QStringLiteral("221-1"), QString(), amount(tax), QStringLiteral("VAT naliczony"));
            line(partner, QString(), gross, QString(), QStringLiteral("Zobowiązanie"));
            // The older 23-field layout: no group and nothing after the currency.
            vat << QStringList{QStringLiteral("7%"), QString::number(i), QStringLiteral("z"), QString::number(contractor),
                               QStringLiteral("Dostawca %1").arg(contractor), QStringLiteral("Kraków, Rynek 1"),
                               QStringLiteral("6762004530"), amount(net), amount(net + tax), amount(tax),
                               QString::number(1 + i % 12), QStringLiteral("2013"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0"), QString(), QString(), QString(), QString(), QStringLiteral("0.00"),
                               QStringLiteral("0.00"), QStringLiteral("0.00"), QString()}
                       .join(QLatin1Char(';'));
        }
        settlements << QStringList{QString::number(lineId), number, QStringLiteral("Rozrachunek"), QStringLiteral("N"), date(i),
                                   date(i, 14), sale ? QStringLiteral("WN") : QStringLiteral("MA"), amount(net + tax),
                                   QStringLiteral("0.00"), QStringLiteral("PLN"), QStringLiteral("0"), QStringLiteral("0"),
                                   QString(), number}
                           .join(QLatin1Char(';'));
    }
    for (int c = 1; c <= shape.contractors; ++c)
        contractors << QStringList{c % 7 == 0 ? QString() : QStringLiteral("PL"), QStringLiteral("Kontrahent %1").arg(c),
                                   QStringLiteral("Przedsiębiorstwo Handlowe Kontrahent %1 Sp. z o.o.").arg(c),
                                   QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("123-456-32-18"),
                                   QStringLiteral("012345678"), QStringLiteral("1"), QString::number(c),
                                   QStringLiteral("00-950"), pick(kTowns, random), QStringLiteral("ul. Polna %1").arg(c),
                                   QString()}
                           .join(QLatin1Char(';'));
    for (int e = 1; e <= 10; ++e) {
        const bool woman = e % 2 == 0;
        // Employees 3, 6 and 9 have an empty sex field, though their first names still follow the
        // even and odd rule.
        const QString sex = e % 3 == 0 ? QString() : (woman ? QStringLiteral("0") : QStringLiteral("1"));
        employees << QStringList{QString::number(e), pick(kSurnames, random), QString(),
                                 woman ? pick(kWomen, random) : pick(kMen, random), QString(), QString(), QString(),
                                 pick(kTowns, random), QStringLiteral("12-05-1975"), sex, QStringLiteral("75051212345"),
                                 QString(), QStringLiteral("ABC123456"), QStringLiteral("Prezydent Miasta"),
                                 QStringLiteral("01-02-2005"), QStringLiteral("E/%1").arg(e)}
                         .join(QLatin1Char(';'));
    }
    // Encodes the rows, ends each with CRLF and adds them to the overall line count, which
    // therefore includes the single row of ver.txt. With 30 documents and 5 contractors it comes
    // to 1 + 30 + 90 + 30 + 5 + 10 + 30 = 196.
    auto write = [&](const char *name, const QStringList &rows) {
        QByteArray bytes;
        for (const QString &row : rows)
            bytes += platform::text::toWindows1250(row) + "\r\n";
        save(dir.filePath(QString::fromLatin1(name)), bytes);
        result.lines += rows.size();
    };
    write("ver.txt", {QStringLiteral("2;")});
    write("nag_dok.txt", headers);
    write("poz_dok.txt", lines);
    write("vat.txt", vat);
    write("kontrah.txt", contractors);
    write("prac.txt", employees);
    write("rozrach.txt", settlements);
    result.documents = shape.documents;
    result.postingLines = int(lines.size());
    result.vatRows = int(vat.size());
    result.contractors = int(contractors.size());
    result.employees = int(employees.size());
    return result;
}

} // namespace fixtures
