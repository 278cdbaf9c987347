/*
 * Copies a fixed-asset exchange file into staging tables of the database. The layouts in assetfile
 * describe its four tables; newFile creates an empty file from them and AssetExchangeImport::run
 * reads one through them. For each transaction in the file, run makes a TRANSAKCJA row, adds the
 * assets, then the documents and under each document its lines, replacing the file's ids by the
 * new ones. The copying happens in one database transaction, so the batches are published after
 * the commit. IMPORT_VASPIA supplies the settings and shows the summary.
 */
#include "AssetExchangeImport.h"

#include "ImportGlobals.h"
#include "TradeExchangeLayouts.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

namespace lusor1 {

using namespace platform::files;
using platform::sql::Database;
using platform::sql::SqlError;

namespace assetfile {

namespace {

// Short forms that let the layouts below read like the record itself. An amount has 2 decimal
// places unless its line says otherwise, as KURS_WALUTY does with 8 and WARAKT with 4.
ExchangeField id(const QString &name) { return decimalField(name, 10); }
ExchangeField amount(const QString &name, int places = 2) { return decimalField(name, 8, places); }
ExchangeField text(const QString &name, int bytes) { return cstringField(name, bytes); }
ExchangeField number(const QString &name) { return longField(name); }
ExchangeField flag(const QString &name) { return byteField(name); }

} // namespace

// newFile and run pass this same text, so writer and reader agree on the kind of file.
QString family() { return QStringLiteral("ZQ-Vaspia: środki trwałe"); }

// The transaction table is the one of every product's exchange file.
const ExchangeLayout &transakcja() { return tradefile::transakcja(); }

const ExchangeLayout &nagDok()
{
    // Built once, so the returned reference and the pointers taken from it stay valid. The field
    // names also serve as column names of QJ_NAG_DOK, apart from those run skips. The key begins
    // with ID_TRANSAKCJI so that run can fetch the documents of one transaction.
    static const ExchangeLayout layout(
        QStringLiteral("Nag_Dok"), QStringLiteral("QJ_DOK_EX"),
        {id("ID_NAG_DOK"), id("ID_TRANSAKCJI"), id("ID_FIRMY"), id("ID_LATA_OBROT"), text("KOD_TYPU_DOK", 21), id("ID_PACZKA"),
         id("KOD_KONTRAHENTA"), stringField(QStringLiteral("NR_DOK_ORG"), 20), number("DATA_DOK_ORG"), number("DATA_OPER_GOSP"),
         number("DATA_WPLYWU"), number("DATA_OKRESU"), number("DATA_BIEZACA"), number("TERMIN_PLATNOSCI"), text("OPIS", 51),
         text("SYM_WALUTY", 4), number("MNOZNIK"), amount("KURS_WALUTY", 8), text("SYMBOL_KARTOTEKI", 11), text("NR_DOK_KORYG", 21),
         flag("CZY_KOREKTA"), text("KOD_PACZKI", 21), stringField(QStringLiteral("TYP_DOKUMENTU"), 1), id("ID_DOKUMENTU_NOX"),
         flag("MP"), flag("TROJSTRONNY_UE")},
        {{"NAG_DOK_IDTRANS_IDDOK", {"ID_TRANSAKCJI", "ID_NAG_DOK"}, ExchangeKey::Duplicates, {}}});
    return layout;
}

const ExchangeLayout &pozDok()
{
    // The key begins with ID_NAG_DOK, by which run fetches the lines of one document. Renaming a
    // field here also changes the column that the insert into QJ_POZ_DOK names.
    static const ExchangeLayout layout(
        QStringLiteral("Poz_Dok"), QStringLiteral("QJ_POZ_EX"),
        {id("ID_POZ_DOK"), id("ID_NAG_DOK"), text("KONTO_MA", 51), text("KONTO_WN", 51), amount("KWOTA_MA"), amount("KWOTA_WN"),
         amount("KWOTA_MA_W"), amount("KWOTA_WN_W"), text("SYM_WALUTY_WN", 4), text("SYM_WALUTY_MA", 4), flag("CZY_VAT"),
         text("TRESC_POZ_DOK", 51)},
        {{"POZ_DOK_IDDOK_IDPOZ", {"ID_NAG_DOK", "ID_POZ_DOK"}, ExchangeKey::Duplicates, {}}});
    return layout;
}

const ExchangeLayout &majatek()
{
    // The lambda puts the list together in steps, as the user fields come from a loop, and still
    // runs only once. The table has no transaction id, so assets cannot be assigned to a single
    // transaction of the file.
    static const ExchangeLayout layout = [] {
        QList<ExchangeField> fields{id("ID_MAJATEK"),    text("NRINWENT", 40),  text("NAZWA", 100),   amount("STAWKA"),
                                    amount("STAWKA_POD"), amount("WSPOLCZ"),    amount("WSPOLCZ_POD"), number("LP"),
                                    number("STATUS"),    number("DPRZYJ"),      number("DZAKUP"),      number("NOWUZY"),
                                    number("DOSTAM"),    amount("WARTOSC"),     number("RODZAM"),      number("RODZAM_POD"),
                                    text("NRKLASYF", 10), number("ID_FIRMY"),   text("KODMIEJ", 40),   text("GRUPA", 10),
                                    text("NRSER", 50),   text("UWAGI", 500),    text("CHARAKT", 500),  text("OSOODP", 50),
                                    flag("TYP"),         text("KBN", 40),       amount("UMBILTMP"),    amount("UMPODTMP"),
                                    number("DKONC"),     amount("WARAKT", 4),   amount("SUMPOD"),      amount("SUMBIL", 4),
                                    number("DATA1AMO"),  number("ROKPRODUKCJI")};
        // The third user field comes before the second in the record.
        for (int n : {1, 3, 2, 4, 5, 6, 7, 8, 9, 10})
            fields << text(QStringLiteral("POLE%1").arg(n), 100);
        fields << flag("CZY_PODATKOWA") << text("KOD_SRODKA", 20) << text("DOS_KOD", 10) << number("ID_WZORCA_BIL")
               << number("ID_WZORCA_POD") << number("CZY_ODPIS_30") << amount("LIMIT_AMORTYZACJI") << flag("NISKOCENNY_BIL")
               << flag("NISKOCENNY_POD") << number("ID_PRACOWNIKA") << number("ID_GRUPY") << text("KOD_KRESKOWY", 50)
               << number("TYP_ODPISU_BILANSOWEGO") << number("TYP_ODPISU_PODATKOWEGO") << flag("SPOSOB_DEKRETOWANIA")
               << flag("AMORTYZACJA_WYLACZONA_BIL") << flag("AMORTYZACJA_WYLACZONA_POD") << text("PRZERWA_SEZONOWA_BIL", 30)
               << text("PRZERWA_SEZONOWA_POD", 30);
        return ExchangeLayout(QStringLiteral("Majatek"), QStringLiteral("QJ_MAJ_EX"), fields,
                              {{"PK_QJ_MAJ", {"ID_MAJATEK"}, ExchangeKey::Primary, {}}});
    }();
    return layout;
}

std::unique_ptr<ExchangeFileWriter> newFile(const QString &path, const QString &password)
{
    // Creates the same four tables that run requires. They are empty; the caller owns the writer
    // and adds the records.
    auto writer = std::make_unique<ExchangeFileWriter>(path, family(), password);
    for (const ExchangeLayout *layout : {&transakcja(), &majatek(), &nagDok(), &pozDok()})
        writer->createTable(*layout);
    return writer;
}

} // namespace assetfile

namespace {

// The insert of a staging row from a record: the record's fields less the
// skipped ones into the columns of the same names, the parent id first.
class StagingInsert {
public:
    StagingInsert(const ExchangeLayout &layout, const QString &table, const QString &parentColumn, const QStringList &skipped,
                  const QString &returning = {})
    {
        QStringList columns{parentColumn};
        // m_fields keeps the positions in the order of the columns. With parent P, fields A, B, C
        // and B skipped, the columns are P, A, C and m_fields is 0, 2. A field named like the
        // parent column must be skipped, or that column would stand in the insert twice.
        for (int i = 0; i < layout.fieldCount(); ++i)
            if (!skipped.contains(layout.field(i).name)) {
                columns << layout.field(i).name;
                m_fields << i;
            }
        m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), platform::sql::placeholders(columns.size()));
        if (!returning.isEmpty())
            m_sql += QStringLiteral(" RETURNING ") + returning;
    }

    QVariantList values(qint64 parent, const ExchangeRecord &record) const
    {
        // The parent goes first, matching the column list made in the constructor; another order
        // would put values into the wrong columns.
        QVariantList values{parent};
        for (int field : m_fields)
            values << record.value(field);
        return values;
    }
    void add(Database &db, qint64 parent, const ExchangeRecord &record) const { db.exec(m_sql, values(parent, record)); }
    qint64 insert(Database &db, qint64 parent, const ExchangeRecord &record) const
    {
        // Needs an object built with a returning column, as the one for documents is; the others
        // use add.
        return db.insertReturningId(m_sql, values(parent, record));
    }

private:
    QString m_sql;
    QList<int> m_fields;
};

} // namespace

AssetExchangeImport::AssetExchangeImport(Database &db, ImportProgress &progress, Target target)
    : m_db(db), m_progress(progress), m_target(std::move(target))
{
}

bool AssetExchangeImport::run(const QString &path)
{
    using namespace assetfile;
    // Cleared at the start so that a failed or refused run does not leave the results of an
    // earlier one behind.
    m_batches.clear();
    m_fileRefused = false;
    m_documents = m_assets = 0;
    std::unique_ptr<ExchangeFile> file;
    try {
        QString name = path;
        while (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        file = std::make_unique<ExchangeFile>(name, family(), m_target.password);
        // All four tables are checked before anything is written to the database, so an unsuitable
        // file is refused as a whole.
        for (const ExchangeLayout *layout : {&transakcja(), &majatek(), &nagDok(), &pozDok()})
            if (!file->hasTable(layout->table()))
                throw ExchangeFileError(QStringLiteral("%1 nie zawiera tabeli „%2”.").arg(file->describe(), layout->table()));
    } catch (const ExchangeFileError &e) {
        platform::ui::warning(e.text());
        // Tells a file that could not be used from a copy that failed later; run answers false in
        // both cases.
        m_fileRefused = true;
        return false;
    }

    m_progress.open(platform::ui::kCaptionInformation, QStringLiteral("Proszę czekać. Trwa kopiowanie danych."));
    m_progress.setProgress(0);
    const StagingInsert assets(majatek(), QStringLiteral("QJ_MAJATEK"), QStringLiteral("ID_TRANSAKCJI"), {QStringLiteral("ID_MAJATEK")});
    // The file's own ids are left out because the rows get new ones, and ID_TRANSAKCJI is already
    // there as the parent column. TROJSTRONNY_UE is read from the file but not stored. The
    // returned ID_NAG_DOK becomes the parent of the document's lines.
    const StagingInsert documents(nagDok(), QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_TRANSAKCJI"),
                                  {QStringLiteral("ID_NAG_DOK"), QStringLiteral("ID_TRANSAKCJI"), QStringLiteral("TROJSTRONNY_UE")},
                                  QStringLiteral("ID_NAG_DOK"));
    const StagingInsert lines(pozDok(), QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_NAG_DOK"),
                              {QStringLiteral("ID_POZ_DOK"), QStringLiteral("ID_NAG_DOK")});
    // Collected locally and handed to m_batches after the commit, so the ids of a failed run are
    // not given out.
    QList<qint64> batches;
    QString failure;
    try {
        platform::sql::Transaction work(m_db);
        const qint64 allDocuments = file->count(nagDok().table());
        ExchangeReader transactions = file->reader(transakcja());
        ExchangeReader assetReader = file->reader(majatek());
        ExchangeReader documentReader = file->reader(nagDok(), QStringLiteral("NAG_DOK_IDTRANS_IDDOK"), {QStringLiteral("ID_TRANSAKCJI")});
        ExchangeReader lineReader = file->reader(pozDok(), QStringLiteral("POZ_DOK_IDDOK_IDPOZ"), {QStringLiteral("ID_NAG_DOK")});
        ExchangeRecord transaction(transakcja()), asset(majatek()), document(nagDok()), line(pozDok());
        qint64 documentsDone = 0;
        while (transactions.next(transaction)) {
            // The stamp given by the caller comes first; the file's DATA and CZAS serve as the
            // fallback.
            const BatchStamp when = m_target.stamp.orElse(
                {int(transaction.integer(QStringLiteral("DATA"))), int(transaction.integer(QStringLiteral("CZAS")))});
            // Firm and source come from the target, not from the file, and the name does so when
            // one is given. The new id replaces the file's transaction id in the rows below.
            const qint64 batch = m_db.insertReturningId(
                QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                               "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_TRANSAKCJI"),
                {m_target.name.isEmpty() ? transaction.text(QStringLiteral("NAZWA")) : m_target.name, when.date, when.time,
                 int(ContextFixedAssets), m_target.firm, m_target.source});
            batches << batch;
            m_progress.setProgress(2);
            // Every batch gets every asset of the file.
            assetReader.start();
            qint64 assetsOfBatch = 0;
            while (assetReader.next(asset)) {
                assets.add(m_db, batch, asset);
                ++assetsOfBatch;
            }
            // Assigned, not added up, because each batch repeats the same assets: two transactions
            // with 40 assets in the file are reported as 40, not 80.
            m_assets = assetsOfBatch;
            m_progress.setProgress(22);
            // The search uses the transaction id from the file, while the rows are stored under
            // batch. The lines below follow the same pattern with the document's id and staged.
            documentReader.start({transaction.integer(QStringLiteral("ID_TRANSAKCJI"))});
            while (documentReader.next(document)) {
                const qint64 staged = documents.insert(m_db, batch, document);
                m_db.wroteRows(QStringLiteral("QJ_NAG_DOK")); // the checks of its lines read it
                lineReader.start({document.integer(QStringLiteral("ID_NAG_DOK"))});
                while (lineReader.next(line))
                    lines.add(m_db, staged, line);
                // Documents share the range from 22 to 100: the 10th of 50 gives 22 + 780 / 50 =
                // 37 in whole numbers. The division by zero cannot arise from an empty table,
                // since this line is reached after a document has been read.
                m_progress.setProgress(int(22 + 78 * ++documentsDone / allDocuments));
            }
        }
        work.commit();
        m_documents = documentsDone;
    } catch (const SqlError &e) {
        failure = e.text();
    } catch (const ExchangeFileError &e) {
        failure = e.text();
    }
    if (failure.isEmpty())
        m_progress.setProgress(100);
    // The progress is closed on both paths before a warning can appear; for that reason the catch
    // blocks just keep the text.
    m_progress.close();
    if (!failure.isEmpty()) {
        platform::ui::warning(failure);
        return false;
    }
    m_batches = batches;
    return true;
}

QString AssetExchangeImport::summary() const
{
    // The three noun forms follow Polish plurals: 1 środek trwały, 3 środki trwałe, 5 środków
    // trwałych.
    return QStringLiteral("Zaimportowano %1 i %2.")
        .arg(documentCount(m_documents), countedNoun(m_assets, QStringLiteral("środek trwały"), QStringLiteral("środki trwałe"),
                                                     QStringLiteral("środków trwałych")));
}

bool IMPORT_VASPIA(const QString &path, const QString &transactionName, BatchStamp stamp)
{
    Database *db = Database::current();
    // Without a current database nothing is imported, yet the answer is true, because no file was
    // refused.
    if (!db)
        return true;
    const auto progress = newProgressWindow(QStringLiteral("IMPORT_VASPIA"));
    AssetExchangeImport import(*db, *progress, {GLO_HASLO_PLIKU_WYMIANY, vessa::DANE_ID_FIRMY, GLO_ID_ZRODLA, transactionName, stamp});
    if (import.run(path))
        platform::ui::information(import.summary());
    // The answer tells whether the file was accepted, not whether its rows were stored: a database
    // error during the copy has already been shown by run and still gives true.
    return !import.fileRefused();
}

namespace {
// The registered form passes the path alone, leaving name and stamp at their defaults, and drops
// the result. A missing argument arrives as an empty path.
const ExportRegistrar importExport(QStringLiteral("IMPORT_VASPIA"), {QStringLiteral("Plik")}, [](const QStringList &arguments) {
    IMPORT_VASPIA(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
