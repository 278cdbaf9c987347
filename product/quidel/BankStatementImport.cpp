#include "BankStatementImport.h"

#include "product/vessa/Vessa.h"

#include "platform/files/LineReader.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

namespace quidel {

namespace {

using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;

struct Operation {
    int day = 0;
    qint64 grosze = 0;
    QString counterparty;
    QString title;
};

QString unquoted(QString field)
{
    field = field.trimmed();
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.mid(1, field.size() - 2);
    return field.trimmed();
}

// Empty when the line holds an operation; else what is wrong with it.
QString parse(const QString &line, QChar separator, Operation *operation)
{
    const QStringList fields = line.split(separator);
    if (fields.size() < 4)
        return QStringLiteral("za mało pól (oczekiwano: data, kwota, kontrahent, tytuł)");
    const QDate date = QDate::fromString(unquoted(fields[0]), QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return QStringLiteral("błędna data „%1”").arg(unquoted(fields[0]));
    bool ok = false;
    const qint64 grosze = unquoted(fields[1]).toLongLong(&ok);
    if (!ok || grosze == 0)
        return QStringLiteral("błędna kwota „%1”").arg(unquoted(fields[1]));
    operation->day = Date::fromQDate(date);
    operation->grosze = grosze;
    operation->counterparty = unquoted(fields[2]);
    operation->title = unquoted(fields.mid(3).join(separator));
    return {};
}

} // namespace

QString statementTransactionName(const QString &path, const QString &definitionName)
{
    QString name = QStringLiteral("Wyciąg");
    if (const QString file = QFileInfo(path).fileName(); !file.isEmpty())
        name += QLatin1Char(' ') + file;
    if (const QString definition = definitionName.trimmed(); !definition.isEmpty())
        name += QStringLiteral(" (%1)").arg(definition);
    // As long as the import wizard's name field, which shows it before the import.
    return name.left(49).trimmed();
}

BankStatementImport::BankStatementImport(platform::sql::Database &db) : m_db(db) {}

qint64 BankStatementImport::run(const QString &path, qint64 source, qint64 definition)
{
    try {
        const auto def = m_db.select(QStringLiteral("SELECT COALESCE(SEPARATOR, ','), COALESCE(KONTO_BANKU, ''), COALESCE(KONTO_PRZECIWSTAWNE, ''), "
                                                    "COALESCE(KOD_TYPU_DOK, ''), COALESCE(KOD_PACZKI, ''), NAZWA FROM MC_IMPORT_DEF_NAG "
                                                    "WHERE ID_MC_IMPORT_DEF_NAG = ?"),
                                     {definition});
        if (def.isEmpty()) {
            platform::ui::warning(QStringLiteral("Nie wybrano schematu importu wyciągu bankowego."));
            return 0;
        }
        const QString separatorText = def.value(0, 0).toString();
        const QChar separator = separatorText.isEmpty() ? QLatin1Char(',') : separatorText.at(0);
        const QString bankAccount = def.value(0, 1).toString().trimmed();
        const QString counterAccount = def.value(0, 2).toString().trimmed();

        platform::files::LineReader reader(path);
        if (!reader.open()) {
            platform::ui::warning(reader.errorText());
            return 0;
        }
        QList<Operation> operations;
        QByteArray bytes;
        int lineNumber = 0;
        while (reader.next(bytes)) {
            ++lineNumber;
            const QString line = platform::text::fromWindows1250(bytes).trimmed();
            if (line.isEmpty())
                continue;
            Operation operation;
            if (const QString fault = parse(line, separator, &operation); !fault.isEmpty()) {
                platform::ui::warning(QStringLiteral("Plik %1, wiersz %2: %3.|Wyciąg nie został zaimportowany.")
                                          .arg(QFileInfo(path).fileName())
                                          .arg(lineNumber)
                                          .arg(fault));
                return 0;
            }
            operations << operation;
        }
        if (operations.isEmpty()) {
            platform::ui::warning(QStringLiteral("Plik %1 nie zawiera żadnej operacji.").arg(QFileInfo(path).fileName()));
            return 0;
        }

        platform::sql::Transaction work(m_db);
        const int firm = vessa::DANE_ID_FIRMY;
        const int year = vessa::DANE_LATA_OBROTOWE;
        const QVariant journal = m_db.scalar(QStringLiteral("SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                                            "AND KOD_PACZKI = ?"),
                                             {firm, year, def.value(0, 4)});
        const qint64 batch = m_db.insertReturningId(
            QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) VALUES (?, ?, ?, 0, ?, ?) "
                           "RETURNING ID_TRANSAKCJI"),
            {statementTransactionName(path, def.value(0, 5).toString()), Date::today(), platform::text::Time::now(), firm, source});
        int number = 0;
        for (const Operation &operation : operations) {
            ++number;
            const QString description = (operation.counterparty + QStringLiteral(": ") + operation.title).left(50);
            const qint64 document = m_db.insertReturningId(
                QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, NR_DOK_ORG, "
                               "DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, OPIS, SYM_WALUTY, MNOZNIK, KURS_WALUTY) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN', 1, 1) RETURNING ID_NAG_DOK"),
                {batch, firm, year, def.value(0, 3), journal, def.value(0, 4), QStringLiteral("WB/%1").arg(number), operation.day,
                 operation.day, operation.day, operation.day, Date::today(), description});
            const Decimal amount = Decimal::fromUnits(operation.grosze < 0 ? -operation.grosze : operation.grosze, 2);
            const bool incoming = operation.grosze > 0;
            m_db.exec(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, KWOTA_WN_W, KWOTA_MA_W, "
                                     "SYM_WALUTY_WN, SYM_WALUTY_MA, CZY_VAT, TRESC_POZ_DOK) VALUES (?, ?, ?, ?, ?, 0, 0, 'PLN', 'PLN', 0, ?)"),
                      {document, incoming ? bankAccount : counterAccount, incoming ? counterAccount : bankAccount, amount.toString(),
                       amount.toString(), operation.title.left(100)});
        }
        work.commit();
        return batch;
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return 0;
    }
}

void MC_IMPORT_EPP(const QString &path, qint64 source, qint64 definition)
{
    if (auto *db = platform::sql::Database::current())
        BankStatementImport(*db).run(path, source, definition);
}

} // namespace quidel
