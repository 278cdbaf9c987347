#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace platform::sql {
class Database;
}

namespace lusor1 {

namespace textexchange {
class RecordQueue;
}

// The name a master-data export is written under: ".txt" appended unless
// the name (without trailing blanks) ends in exactly ".txt".
QString withTextExtension(const QString &name);

// The exports of the text-exchange window: the firm's chart of accounts of
// the current year, contractors, employees or fixed assets to one file, and
// the documents the user marked in the documents browser, with every
// contractor, employee and asset they lead to (each once, in order of first
// use), to nine files of a folder. A failed statement is shown and nothing
// is written; every file goes to a temporary name first, and the nine files
// replace the old ones only when all of them were written.
class TextExchangeExport {
public:
    TextExchangeExport(platform::sql::Database &db, int firm, int year, int user);

    bool chartOfAccounts(const QString &file);
    bool contractors(const QString &file);
    bool employees(const QString &file);
    bool fixedAssets(const QString &file);
    bool documents(const QString &folder);

    // The files of the document export, in the order they are written.
    static const QStringList &documentFiles();

private:
    using Row = QVariantList;
    void select(const QString &sql, const QVariantList &values, const std::function<void(const Row &)> &perRow);
    void addContractor(qint64 code);
    void addEmployee(qint64 code);
    void addAsset(qint64 id);
    void lookUpAccount(const QString &account);
    bool writeOne(textexchange::RecordQueue &queue, const QString &file, const std::function<void()> &fill);

    platform::sql::Database &m_db;
    int m_firm;
    int m_year;
    int m_user;
    QSet<qint64> m_contractors, m_employees, m_assets;
    QHash<QString, std::pair<QChar, qint64>> m_accounts; // accounts resolved in this run
};

} // namespace lusor1
