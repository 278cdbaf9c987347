#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>

#include <functional>

class QDateEdit;
class QPushButton;

namespace lusor1 {

// The issue-date fragment of the current browser's document table:
// "A.DATA>=start AND A.DATA<= end" for warehouse, financial and report
// browsers, A.DATA_WYSTAWIENIA for trade documents and any other id.
QString issueDateFragment(int browser, int start, int end);

// The window "Zakres dat".
class IssueDateRangeDialog : public platform::ui::RecordForm {
    Q_OBJECT
public:
    // The condition of a confirmed range; the current browser's by default.
    using FragmentOf = std::function<QString(int start, int end)>;
    IssueDateRangeDialog(int start, int end, Services services, QWidget *parent = nullptr,
                         const QString &procedureName = QStringLiteral("FiltrOkresow_Brw"), FragmentOf fragmentOf = {});

    QDateEdit *startEdit() const { return m_start; }
    QDateEdit *endEdit() const { return m_end; }
    QPushButton *clearButton() const { return m_clear; }
    void clearClicked();

    // After the dialog: the fragment, and whether the references take the dates
    // (0 and 0 after "Zamknij"; left alone after "Czyść ustawienia").
    QString fragment() const { return m_fragment; }
    bool writesReferences() const { return m_writes; }
    int start() const { return m_startDay; }
    int end() const { return m_endDay; }

protected:
    SaveResult save() override;
    void refused() override {}

private:
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QPushButton *m_clear = nullptr;
    FragmentOf m_fragmentOf;
    QString m_fragment;
    bool m_writes = true;
    int m_startDay = 0;
    int m_endDay = 0;
};

// Runs the dialog, writes the references as above and answers the fragment.
QString runIssueDateRange(IssueDateRangeDialog &dialog, int *start, int *end);

// The exported dialog; start and end are read at opening and written as above.
QString FILTROKRESOW_BRW(int *start, int *end);

} // namespace lusor1
