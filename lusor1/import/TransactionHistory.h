#pragma once

#include "platform/ui/BrowseWindow.h"
#include "platform/ui/Window.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// The transfers into the ledger (TRANSAKCJA_INFO) of the signed-in firm.
class TransactionHistory {
public:
    // "Usuń": asks ("Nie" the default), then unlinks the row's ledger
    // documents and deletes it in one transaction. True when it went.
    static bool removeOne(qint64 id);
    // "Usuń wszystko": the same for every row of the firm.
    static bool removeAll();
};

// "Historia transakcji".
class TransactionHistoryWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    TransactionHistoryWindow(bool selecting, Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *list() const { return m_list; }
    QComboBox *sortList() const { return m_sort; }
    QToolButton *directionButton() const { return m_direction; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *removeAllButton() const { return m_removeAll; }
    bool descending() const { return m_descending; }

    void request(int request) override;
    void closeClicked() override;
    void removeAllClicked();
    void setDescending(bool descending);
    void applyOrder();

private:
    void updateButtons();

    bool m_selecting;
    bool m_descending = true;
    platform::ui::BrowseList *m_list = nullptr;
    QComboBox *m_sort = nullptr;
    QToolButton *m_direction = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_removeAll = nullptr;
};

// One history row: viewing only; an insert or a change is refused, a delete removes it.
class TransactionHistoryForm : public platform::ui::Window {
    Q_OBJECT
public:
    TransactionHistoryForm(qint64 id, Services services, QWidget *parent = nullptr);
};

void TRANSAKCJA_INFO();
// GLOBALREQUEST on the row in TRI_ID_TRANSAKCJA_INFO; the answer in GLOBALRESPONSE.
void UP_TRANSAKCJA_INFO();
extern qint64 TRI_ID_TRANSAKCJA_INFO;

} // namespace lusor1
