/*
 * Asks for a range of issue dates and answers it as an SQL fragment, with the two days passed back
 * through pointers. How the dialog ends decides the outcome: confirming gives the fragment and the
 * chosen days, closing gives an empty fragment and zeros, and clearing gives an empty fragment but
 * leaves the caller's days alone. m_writes carries that difference to runIssueDateRange().
 */
#include "IssueDateRangeDialog.h"

#include "FilterControls.h"
#include "SourceMarking.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

QString issueDateFragment(int browser, int start, int end)
{
    // Three browsers keep the date in A.DATA, the others in A.DATA_WYSTAWIENIA. For the financial
    // browser, days 100 to 130 give "A.DATA>=100 AND A.DATA<= 130", both ends included.
    const bool dated = browser == WarehouseBrowser || browser == FinancialBrowser || browser == CashBankBrowser;
    const QString column = dated ? QStringLiteral("A.DATA") : QStringLiteral("A.DATA_WYSTAWIENIA");
    return QStringLiteral("%1>=%2 AND %1<= %3").arg(column).arg(start).arg(end);
}

IssueDateRangeDialog::IssueDateRangeDialog(int start, int end, Services services, QWidget *parent, const QString &procedureName,
                                           FragmentOf fragmentOf)
    : platform::ui::RecordForm(procedureName, std::move(services), parent), m_fragmentOf(std::move(fragmentOf))
{
    setWindowTitle(QStringLiteral("Zakres dat"));
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Zakres dat"), this);
    auto *group = new QGroupBox(QStringLiteral("Zakres dat wystawienia dokumentów"), this);
    auto *form = new QFormLayout(group);
    m_start = newDayEdit(group);
    m_end = newDayEdit(group);
    const int today = workingDay();
    // A day of 0 means none was given, and the field then proposes the working day.
    setDay(m_start, start != 0 ? start : today);
    setDay(m_end, end != 0 ? end : today);
    form->addRow(QStringLiteral("Data od:"), m_start);
    form->addRow(QStringLiteral("Data do:"), m_end);
    layout->addWidget(group);
    m_clear = addClearButton(this, layout, [this] { clearClicked(); });
    addSaveCancel(layout, QStringLiteral("Zatwierdź"), QStringLiteral("Zamknij"));
    // "Zamknij" empties both references.
    connect(this, &QDialog::rejected, this, [this] {
        m_fragment.clear();
        m_startDay = m_endDay = 0;
        m_writes = true;
    });
}

platform::ui::RecordForm::SaveResult IssueDateRangeDialog::save()
{
    m_startDay = dayOf(m_start);
    m_endDay = dayOf(m_end);
    // A fragment function given to the constructor takes precedence; otherwise the current browser
    // decides the column.
    m_fragment = m_fragmentOf ? m_fragmentOf(m_startDay, m_endDay) : issueDateFragment(GLO_ID_BROWSERA, m_startDay, m_endDay);
    m_writes = true;
    return SaveResult::saved();
}

void IssueDateRangeDialog::clearClicked()
{
    setDay(m_start, 0);
    setDay(m_end, 0);
    m_fragment.clear();
    // With this off, the caller's days keep their values although the fields here are emptied.
    m_writes = false;
    m_startDay = m_endDay = 0;
    closeWith(platform::ui::Completed);
}

QString runIssueDateRange(IssueDateRangeDialog &dialog, int *start, int *end)
{
    dialog.run();
    if (dialog.writesReferences()) {
        // Either pointer may be null when the caller does not need that day.
        if (start)
            *start = dialog.start();
        if (end)
            *end = dialog.end();
    }
    return dialog.fragment();
}

QString FILTROKRESOW_BRW(int *start, int *end)
{
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    IssueDateRangeDialog dialog(start ? *start : 0, end ? *end : 0, windowServices());
    return runIssueDateRange(dialog, start, end);
}

namespace {
const ExportRegistrar exportIssueRange(QStringLiteral("FILTROKRESOW_BRW"), {QStringLiteral("Data od"), QStringLiteral("Data do")},
                                       [](const QStringList &a) {
                                           // Text that is not a number becomes 0, so the dialog
                                           // proposes the working day. The days written back stay
                                           // in these local variables; the export answers only the
                                           // fragment.
                                           int start = a.value(0).trimmed().toInt();
                                           int end = a.value(1).trimmed().toInt();
                                           return FILTROKRESOW_BRW(&start, &end);
                                       });
} // namespace

} // namespace lusor1
