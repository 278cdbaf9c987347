#pragma once

#include "lusor1/import/CheckMessages.h"

#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "ShownLog.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/ImportHub.h"
#include "lusor1/import/ImportWizard.h"
#include "lusor1/import/LedgerTransfer.h"

#include <QTemporaryDir>

#include <functional>

namespace testsupport {

// The demonstration firm's documents on their road into the ledger: the
// import's globals at their defaults, the windows the hub opens recorded
// instead of shown, the transfer's log kept as the user would read it.
class ImportRoadFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        ASSERT_TRUE(m_dir.isValid());
        lusor1::GLO_TRYB_UPROSZCZONY = 0;
        lusor1::GLO_ID_SCHEMATU = 0;
        lusor1::ImportHub::setOpener([this](const QString &procedure, const QStringList &arguments) {
            m_opened << procedure + QLatin1Char(':') + arguments.join(QLatin1Char(','));
            return 0;
        });
        lusor1::LedgerTransferWindow::setLoopRunner({});
        lusor1::LedgerTransferWindow::setLogViewer([this](lusor1::ImportLogWindow &window) { m_log << shownLog(window); });
    }
    void TearDown() override
    {
        lusor1::ImportHub::setOpener({});
        lusor1::LedgerTransferWindow::setLogViewer({});
        DbTest::TearDown();
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
    qint64 sourceNamed(const QString &name)
    {
        return scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE ID_FIRMY = 1 AND NAZWA = ?"), {name}).toLongLong();
    }
    static lusor1::WizardInput input(const QString &file = {})
    {
        lusor1::WizardInput in;
        in.file = file;
        in.date = 81600;
        in.time = 1;
        return in;
    }
    QStringList messages() { return checkMessages(db()); }

    // Ledger documents and VAT rows of the transfers after a history row that name a contractor the firm lacks.
    int withUnknownContractors(qint64 afterHistory)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N WHERE N.ID_TRANSAKCJA_INFO > ? AND COALESCE(N.KON_ID, 0) <> 0 "
                                     "AND NOT EXISTS (SELECT 1 FROM KONTRAHENT K WHERE K.ID_FIRMY = N.ID_FIRMY AND K.KOD_KONTRAHENTA = N.KON_ID)"),
                      {afterHistory})
                   .toInt()
               + scalar(QStringLiteral("SELECT COUNT(*) FROM VAT V JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.ID_TRANSAKCJA_INFO > ? "
                                       "AND COALESCE(V.ID_KONTR, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM KONTRAHENT K WHERE K.ID_FIRMY = V.ID_FIRMY "
                                       "AND K.KOD_KONTRAHENTA = V.ID_KONTR)"),
                        {afterHistory})
                     .toInt();
    }
    qint64 lastHistory() { return scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJA_INFO), 0) FROM TRANSAKCJA_INFO")).toLongLong(); }

    // The hub's entry of a transaction, as it hands it to the transfer.
    lusor1::HubTransaction hubEntry(qint64 transaction)
    {
        for (const auto &t : lusor1::ImportHub().transactions())
            if (t.id == transaction)
                return t;
        ADD_FAILURE() << "the hub does not list transaction " << transaction;
        return {};
    }
    // "Importuj" of the hub: the transfer window, its options as `choose` sets them (its defaults without), confirmed;
    // a batch without a source linked with the firm's default source `linkTo` when it is named.
    void transfer(qint64 transaction, const std::function<void(lusor1::LedgerTransferWindow &)> &choose = {}, const QString &linkTo = {})
    {
        const lusor1::HubTransaction entry = hubEntry(transaction);
        ASSERT_EQ(entry.id, transaction);
        lusor1::LedgerTransferWindow window(entry.id, entry.stamp, entry.name, entry.context, lusor1::windowServices());
        ASSERT_TRUE(window.isUsable());
        if (choose)
            choose(window);
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|%1 ?").arg(entry.name), 1);
        if (!linkTo.isEmpty())
            dialogs().expectMessage(QStringLiteral("Czy powiązać importowaną transakcję|z domyślnym źródłem danych (%1) ?").arg(linkTo), 1);
        dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się."));
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }

    QTemporaryDir m_dir;
    QStringList m_opened; // "procedure:arguments" of each window the hub opened
    QStringList m_log;    // what the import log showed
};

} // namespace testsupport
