#pragma once

#include "DeclarationRegister.h"

#include "lusor1/common/SortHeader.h"

#include "platform/ui/BrowseWindow.h"

#include <memory>

class QButtonGroup;
class QLabel;
class QListWidget;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;

namespace platform::ui {
class BrowseList;
}

namespace kesta4::declarations {

// The window "Deklaracja VAT-7, VAT-7D, VAT-7K" or "Deklaracje VAT-UE": the
// periods of a year on the left, the declarations of the selected period on the right.
class DeclarationsBrowser : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    DeclarationsBrowser(DeclarationRegister &logic, Services services, QWidget *parent = nullptr);
    ~DeclarationsBrowser() override;

    platform::ui::BrowseList *declarations() const { return m_list; }
    QListWidget *periods() const { return m_periods; }
    QSpinBox *yearEntry() const { return m_year; }
    QPushButton *button(const QString &objectName) const;
    QPlainTextEdit *documentStatus() const { return m_status; }
    bool quarters() const;
    void setQuarters(bool quarters);
    // The selected period row; a default one when none is selected.
    PeriodRow currentPeriod() const;
    // The highlighted declaration's id, 0 when the list is empty.
    qint64 currentId() const;
    // Makes the declaration the highlighted one (the row at its place when it is gone).
    void moveTo(qint64 id, int fallbackRow = 0);

    void request(int request) override;
    void informationClicked();
    void printClicked();
    void exportClicked();
    void moveClicked(int step);
    void lockClicked();
    // The popup's items in order, each enabled as its button.
    QList<QAction *> popupActions();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void buildWidgets();
    void fillPeriods(int target);
    void periodChanged();
    void refresh(qint64 keepId = 0, int fallbackRow = 0);
    void updateButtons();
    void showPopup(const QPoint &position);
    void remember();

    DeclarationRegister &m_logic;
    Settlement m_settlement;
    QString m_exportCaption;
    QList<PeriodRow> m_periodRows;
    QSpinBox *m_year = nullptr;
    QButtonGroup *m_kind = nullptr;
    QListWidget *m_periods = nullptr;
    QComboBox *m_sort = nullptr;
    platform::ui::BrowseList *m_list = nullptr;
    QPlainTextEdit *m_status = nullptr;
    QSplitter *m_splitter = nullptr;
    QList<QPushButton *> m_rowButtons; // enabled while the list has rows
    QPushButton *m_add = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_info = nullptr;
    QPushButton *m_export = nullptr;
    std::unique_ptr<lusor1::SortHeaderClass> m_sortHeader;
    bool m_remembered = false;
};

// The exported register: family "VAT-7" or "VAT-UE", the number under which a
// delete is logged; any other family opens nothing.
void DEKLARACJE_BROWSER(const QString &family, const QString &logNumber, const QString &unused = {});

} // namespace kesta4::declarations
