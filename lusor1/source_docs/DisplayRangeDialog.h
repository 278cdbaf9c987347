#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;

namespace lusor1 {

// The display range being chosen, without widgets.
class DisplayRange {
public:
    enum Position { FullRange = 1, AnyRange = 2, Today = 3, LastWeek = 4, ThisMonth = 5, ThisYear = 6, January = 7,
                    FirstQuarter = 19, OlderThan = 23 };
    static const QStringList &choices();

    // From the library-wide range, or from a passed choice with its dates.
    void openLibraryRange();
    void openWith(const QString &choice, int start, int end);

    void choose(int position);
    void typeStart(int day);
    void typeEnd(int day);
    void setYear(int year);
    void setDays(int days);
    // "Zatwierdź": refused with the warning when start is after end; otherwise
    // the library-wide range takes the choice.
    bool confirm();

    int position() const; // 1-23; 0 for a text not in the list
    QString choice() const { return m_choice; }
    int start() const { return m_start; }
    int end() const { return m_end; }
    int year() const { return m_year; }
    int days() const { return m_days; }
    bool daysShown() const { return m_daysShown; }

private:
    QString m_choice = QStringLiteral("pełny zakres");
    int m_start = 0;
    int m_end = 0;
    int m_year = 0;
    int m_days = 0;
    bool m_daysShown = false;
};

// The window "Wprowadź zakres wyświetlania".
class DisplayRangeDialog : public platform::ui::RecordForm {
    Q_OBJECT
public:
    DisplayRangeDialog(DisplayRange &range, Services services, QWidget *parent = nullptr);

    QComboBox *choiceList() const { return m_choice; }
    QDateEdit *startEdit() const { return m_start; }
    QDateEdit *endEdit() const { return m_end; }
    QSpinBox *yearEdit() const { return m_year; }
    QSpinBox *daysEdit() const { return m_days; }

protected:
    SaveResult save() override;

private:
    void showRange();
    DisplayRange &m_range;
    QComboBox *m_choice = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QSpinBox *m_year = nullptr;
    QSpinBox *m_days = nullptr;
    QLabel *m_daysLabel = nullptr;
    bool m_showing = false;
};

// The exported dialog: 1 when the user confirmed (the library-wide range then
// holds the choice), 0 otherwise. The references are read, never written.
int PYTAJOZAKRESDAT(int unused = 0, int *start = nullptr, int *end = nullptr, QString *choice = nullptr);

} // namespace lusor1
