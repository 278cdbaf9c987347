#pragma once

#include "SourceDocumentBrowser.h"

class QButtonGroup;
class QGroupBox;

namespace lusor1 {

// The window "Raporty finansowe": cash reports and bank statements marked under browser 204.
class CashBankReportBrowser : public SourceDocumentBrowser {
    Q_OBJECT
public:
    explicit CashBankReportBrowser(Services services, QWidget *parent = nullptr);

    // 'k' cash reports of a cash desk, 'b' bank statements of an account.
    void chooseKind(QChar kind);
    void chooseCashDesk(qint64 id);
    void chooseAccount(qint64 id);
    QChar kind() const { return m_kind; }
    qint64 cashDesk() const { return m_cashDesk; }
    qint64 account() const { return m_account; }
    QComboBox *cashDeskList() const { return m_cashDesks; }
    QComboBox *accountList() const { return m_accounts; }

protected:
    SqlCondition ownCondition() const override;

private:
    void showKind();

    QChar m_kind = QLatin1Char('k');
    qint64 m_cashDesk = 0;
    qint64 m_account = 0;
    QButtonGroup *m_kinds = nullptr;
    QLabel *m_prompt = nullptr;
    QLabel *m_group = nullptr;
    QComboBox *m_cashDesks = nullptr;
    QComboBox *m_accounts = nullptr;
};

void RAPKASBANK_BRW();

} // namespace lusor1
