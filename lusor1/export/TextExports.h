#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>

namespace platform::sql {
class Database;
}

// The export definitions of kind "TXT" that the library carries out itself:
// the firm's contractors, employees, fixed assets and chart of accounts, each
// to one file, and the ledger documents the user marks, to seven files of a
// folder. Lines are those of the text exchange (the library queues QKH, QPRAC,
// QST, QPK, QND, QPD, QBT, QV).
namespace lusor1 {

namespace textexchange {
class RecordQueue;
}

inline constexpr auto kTextFileFilter = "Plik tekstowy (*.txt)|Plik CSV (rozdzielany średnikami) (*.csv)";

// Whether the definition code names one of the built-in exports.
bool isBuiltInTextExport(const QString &code);

// Runs the built-in export of the definition code for the signed-in firm:
// asks for the file (starting from fileName) or, for documents, for the marks
// and the folder, and writes. fileName then holds the chosen file or folder.
// True only when every file was written: the caller then counts the definition
// as exported. A cancelled dialog, a failed statement or a file that cannot be
// written leaves false and no file of this run behind.
bool runBuiltInTextExport(const QString &code, QString &fileName);

// The exports themselves, without dialogs.
class TextExports {
public:
    TextExports(platform::sql::Database &db, int firm, int year, int user);

    bool contractors(const QString &fileName);
    bool employees(const QString &fileName);
    bool fixedAssets(const QString &fileName);
    bool chartOfAccounts(const QString &fileName);
    // The documents the user marked in the documents browser, with their
    // contractors and the cards their accounts lead to, into the folder.
    bool documents(const QString &folder);

    // The files of the document export, in the order they are written.
    static const QStringList &documentFiles();

private:
    struct Card {
        QChar kind;
        qint64 id = 0;
    };
    bool selectInto(textexchange::RecordQueue &target, const QString &sql, const QVariantList &values,
                    const std::function<void(const QVariantList &)> &perRow);
    // Adds the first row of the select through add, at most once per key; none for key 0.
    bool addOnce(QSet<qint64> &seen, qint64 key, const QString &sql, const QVariantList &values,
                 const std::function<void(QVariantList)> &add);
    bool addContractor(qint64 code);
    bool addEmployee(qint64 code);
    bool addAsset(qint64 id);
    bool lookUpAccount(const QString &account);

    platform::sql::Database &m_db;
    int m_firm;
    int m_year;
    int m_user;
    QSet<qint64> m_contractors, m_employees, m_assets;
    QHash<QString, Card> m_accounts; // accounts looked up in this run
};

} // namespace lusor1
