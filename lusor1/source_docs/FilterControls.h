#pragma once

#include "SourceMarking.h"

#include "lusor1/common/Exports.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QWidget;

namespace platform::ui {
class Window;
}

// Controls and runs shared by the date-range and filter dialogs.
namespace lusor1 {

// Day-number date fields: 0 shows as an empty field.
QDateEdit *newDayEdit(QWidget *parent);
int dayOf(const QDateEdit *edit);
void setDay(QDateEdit *edit, int day);
// A framed option of radio buttons; each button's id in the group is its value.
QGroupBox *newOptionGroup(const QString &title, const QStringList &texts, const QList<int> &values, QButtonGroup **group,
                          QWidget *parent);
// "Stan zaksięgowania dokumentów": all, sent from the trade product, posted in
// the ledger (its caption given), not posted; each button's id is its value.
QGroupBox *newPostedGroup(const QString &postedCaption, QButtonGroup **group, QWidget *parent);
// Documents of the firm a ledger document came from (posted) or none did: key
// is the document's id column, kind the ledger's NOX_TYP_DOKUMENTU.
SqlCondition postedInLedger(const QString &key, const QString &kind, bool posted, int firm);
// "Czyść ustawienia" on Ctrl+C, added to the layout.
QPushButton *addClearButton(platform::ui::Window *window, QBoxLayout *layout, std::function<void()> clear);
// The first and last day of a month.
int firstDayOfMonth(int year, int month);
int lastDayOfMonth(int year, int month);
// The day the proposed ranges count from: the working date of the fiscal year
// signed in to (today when it falls in that year, else the year's last day),
// today when nobody signed in.
int workingDay();

// A filter dialog as its export runs it: silent 1 answers the condition of the
// remembered settings; otherwise the dialog's condition when confirmed, else
// nothing. confirmed tells which (always true when silent).
SqlCondition runFilter(int silent, bool *confirmed, const std::function<SqlCondition()> &remembered,
                       const std::function<bool(SqlCondition *)> &dialog);

// The exported form of a filter ("Cicho" 1: silent): its condition as SQL text.
ExportRegistrar filterExport(const QString &name, SqlCondition (*filter)(int silent, bool *confirmed));

template <typename Dialog, typename Services>
SqlCondition runFilterDialog(int silent, bool *confirmed, const std::function<SqlCondition()> &remembered, Services services)
{
    return runFilter(silent, confirmed, remembered, [&](SqlCondition *result) {
        Dialog dialog(services);
        const bool accepted = dialog.run() == 1;
        *result = dialog.result();
        return accepted;
    });
}

} // namespace lusor1
