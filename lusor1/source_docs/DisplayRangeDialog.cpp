/*
 * Lets the user pick a display range by a named choice, by dates, by year or by a number of days.
 * DisplayRange holds the state and works out the dates as day numbers, where 0 means no date; the
 * dialog passes each edit to it and then redraws every control through showRange. The range has to
 * be opened before the dialog is built, since the constructor already shows it. The GLO_ZAKRES
 * values are read by openLibraryRange and written only by confirm, so a cancelled dialog leaves
 * them as they were.
 */
#include "DisplayRangeDialog.h"

#include "FilterControls.h"
#include "SourceMarking.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lusor1 {

using platform::text::Date;

namespace {

int yearOf(int day)
{
    int year = 0;
    Date::split(day, &year, nullptr, nullptr);
    return year;
}

// The same month and day in another year (29 February becomes the 28th).
int inYear(int day, int year)
{
    if (day <= 0)
        return day;
    const QDate date = Date::toQDate(day);
    // Building on the first of the month keeps the date valid whatever the day: 29 February moved
    // to 2023 starts at 1 February and adds min(29, 28) - 1 = 27 days, giving the 28th.
    const QDate moved(year, date.month(), 1);
    return Date::fromQDate(moved.addDays(std::min(date.day(), moved.daysInMonth()) - 1));
}

} // namespace

const QStringList &DisplayRange::choices()
{
    // The order is tied to the Position values, which are the index plus one: "styczeń" at index 6
    // is January = 7, and "starsze niż" at index 22 is OlderThan = 23. The texts are also what
    // confirm stores, so a reworded entry would no longer match a remembered choice.
    static const QStringList list{
        QStringLiteral("pełny zakres"), QStringLiteral("dowolny zakres"), QStringLiteral("bieżący dzień"),
        QStringLiteral("ostatni tydzień"), QStringLiteral("bieżący miesiąc"), QStringLiteral("bieżący rok"),
        QStringLiteral("styczeń"), QStringLiteral("luty"), QStringLiteral("marzec"), QStringLiteral("kwiecień"),
        QStringLiteral("maj"), QStringLiteral("czerwiec"), QStringLiteral("lipiec"), QStringLiteral("sierpień"),
        QStringLiteral("wrzesień"), QStringLiteral("październik"), QStringLiteral("listopad"), QStringLiteral("grudzień"),
        QStringLiteral("1 kwartał"), QStringLiteral("2 kwartał"), QStringLiteral("3 kwartał"), QStringLiteral("4 kwartał"),
        QStringLiteral("starsze niż")};
    return list;
}

int DisplayRange::position() const { return int(choices().indexOf(m_choice.trimmed())) + 1; }

void DisplayRange::openLibraryRange()
{
    m_choice = GLO_ZAKRES_OPIS.trimmed();
    m_start = GLO_ZAKRES_OD;
    m_end = GLO_ZAKRES_DO;
    m_daysShown = false;
    // With no remembered text the range opens as the full one, and any remembered dates are
    // dropped.
    if (m_choice.isEmpty()) {
        m_choice = choices().first();
        m_start = m_end = 0;
    }
    if (position() == OlderThan) {
        m_daysShown = true;
        // The number of days is derived from the stored end date, which itself stays put. A range
        // saved with 60 days and opened five working days' dates later, on day 1005 instead of
        // 1000, has its end at 940 and shows 65.
        m_days = workingDay() - m_end;
        m_start = 0;
    }
    if (m_start > 0)
        m_year = yearOf(m_start);
}

void DisplayRange::openWith(const QString &choice, int start, int end)
{
    m_choice = choice.trimmed();
    m_start = start;
    m_end = end;
    m_daysShown = position() == OlderThan;
    if (m_start > 0)
        m_year = yearOf(m_start);
}

void DisplayRange::choose(int position)
{
    // A position outside the list changes nothing.
    if (position < 1 || position > choices().size())
        return;
    m_choice = choices().at(position - 1);
    m_daysShown = false;
    const int today = workingDay();
    int year = 0, month = 0;
    Date::split(today, &year, &month, nullptr);
    if (position == FullRange) {
        m_start = m_end = m_year = 0;
    } else if (position == AnyRange) {
        // Dates already present are kept as the starting point for editing; today is filled in
        // only when both are missing.
        if (m_start == 0 && m_end == 0)
            m_start = m_end = today;
        m_year = year;
    } else if (position == Today) {
        m_start = m_end = today;
        m_year = year;
    } else if (position == LastWeek) {
        m_end = today;
        // Seven days counting today: for day 1006 the range is 1000 to 1006.
        m_start = today - 6;
        m_year = year;
    } else if (position == ThisMonth) {
        m_start = firstDayOfMonth(year, month);
        m_end = lastDayOfMonth(year, month);
        m_year = year;
    } else if (position == ThisYear) {
        m_start = firstDayOfMonth(year, 1);
        m_end = lastDayOfMonth(year, 12);
        m_year = year;
    } else if (position < FirstQuarter) {
        // A year already set wins over the current one, so "luty" with 2022 in the year box gives
        // February 2022. Position 8 gives month 8 - 7 + 1 = 2. The earlier branches must have
        // taken the positions below January.
        const int y = m_year != 0 ? m_year : year;
        m_start = firstDayOfMonth(y, position - January + 1);
        m_end = lastDayOfMonth(y, position - January + 1);
        m_year = y;
    } else if (position < OlderThan) {
        const int y = m_year != 0 ? m_year : year;
        // Counted from 0, so "2 kwartał" at position 20 gives 1 and the months 4 to 6.
        const int quarter = position - FirstQuarter;
        m_start = firstDayOfMonth(y, quarter * 3 + 1);
        m_end = lastDayOfMonth(y, quarter * 3 + 3);
        m_year = y;
    } else {
        // The range is open at its start, hence the 0, and begins with a default of 60 days before
        // the working day.
        m_daysShown = true;
        m_days = 60;
        m_end = today - 60;
        m_start = 0;
        m_year = 0;
    }
}

void DisplayRange::typeStart(int day)
{
    // An unchanged date must not turn a named choice into "dowolny zakres"; only a real change
    // does that.
    if (day == m_start)
        return;
    m_start = day;
    m_choice = choices().at(AnyRange - 1);
    m_daysShown = false;
}

void DisplayRange::typeEnd(int day)
{
    if (day == m_end)
        return;
    m_end = day;
    m_choice = choices().at(AnyRange - 1);
    m_daysShown = false;
}

void DisplayRange::setYear(int year)
{
    if (year == m_year)
        return;
    // Stored even when the dates can't follow yet, because showRange writes this value back into
    // the year box and would otherwise undo a half-typed year.
    m_year = year;
    // A year still being typed ("2", "20", "201") holds no date: the dates wait for one they can stand in.
    const int start = inYear(m_start, year);
    const int end = inYear(m_end, year);
    if ((m_start > 0 && start <= 0) || (m_end > 0 && end <= 0))
        return;
    // Both dates move together or not at all, and the named choice stays as it is.
    m_start = start;
    m_end = end;
}

void DisplayRange::setDays(int days)
{
    m_days = days;
    if (position() == OlderThan) {
        // With working day 1000 and 60 days the end becomes 940. Under other choices the number is
        // only remembered and the dates stay.
        m_end = workingDay() - days;
        m_start = 0;
    }
}

bool DisplayRange::confirm()
{
    // A range without its dates would leave the list empty without a word.
    const bool openStart = position() == OlderThan;
    // "starsze niż" needs only an end date. The full range, and a text not in the list (position
    // 0), skip this test.
    if (position() > FullRange && (m_end <= 0 || (m_start <= 0 && !openStart))) {
        platform::ui::warning(QStringLiteral("Zakres dat nie ma daty od lub daty do.|Wpisz obie daty albo wybierz zakres z listy."));
        return false;
    }
    if (m_start > m_end) {
        platform::ui::warning(QStringLiteral("Data od nie może być większa od daty do!"));
        return false;
    }
    GLO_ZAKRES_TRYB = position();
    GLO_ZAKRES_OD = m_start;
    GLO_ZAKRES_DO = m_end;
    GLO_ZAKRES_OPIS = m_choice;
    return true;
}

DisplayRangeDialog::DisplayRangeDialog(DisplayRange &range, Services services, QWidget *parent)
    : platform::ui::RecordForm(QStringLiteral("PytajOZakresDat"), std::move(services), parent), m_range(range)
{
    setWindowTitle(QStringLiteral("Wprowadź zakres wyświetlania"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Zakres wyświetlania"), this);
    auto *form = new QFormLayout(group);
    m_choice = new QComboBox(group);
    m_choice->addItems(DisplayRange::choices());
    form->addRow(QStringLiteral("Zakres"), m_choice);
    m_start = newDayEdit(group);
    m_end = newDayEdit(group);
    form->addRow(QStringLiteral("od"), m_start);
    form->addRow(QStringLiteral("do"), m_end);
    m_year = new QSpinBox(group);
    m_year->setRange(0, 9999);
    // The special text replaces the minimum value, so year 0 shows as a blank box.
    m_year->setSpecialValueText(QStringLiteral(" "));
    form->addRow(QStringLiteral("Rok"), m_year);
    m_days = new QSpinBox(group);
    m_days->setRange(0, 999);
    m_daysLabel = new QLabel(QStringLiteral("dni"), group);
    auto *daysRow = new QHBoxLayout;
    daysRow->addWidget(m_days);
    daysRow->addWidget(m_daysLabel);
    form->addRow(daysRow);
    layout->addWidget(group);
    addSaveCancel(layout, QStringLiteral("Zatwierdź"), QStringLiteral("Anuluj"));

    // activated comes only from the user, so this handler needs no m_showing test. The date and
    // number signals below also fire when showRange sets the values.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        m_range.choose(index + 1);
        showRange();
    });
    connect(m_start, &QDateEdit::dateChanged, this, [this] {
        if (!m_showing) {
            m_range.typeStart(dayOf(m_start));
            showRange();
        }
    });
    connect(m_end, &QDateEdit::dateChanged, this, [this] {
        if (!m_showing) {
            m_range.typeEnd(dayOf(m_end));
            showRange();
        }
    });
    connect(m_year, &QSpinBox::valueChanged, this, [this](int year) {
        if (!m_showing) {
            m_range.setYear(year);
            showRange();
        }
    });
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) {
        if (!m_showing) {
            m_range.setDays(days);
            showRange();
        }
    });
    showRange();
}

void DisplayRangeDialog::showRange()
{
    // While the flag is set, the change signals of the controls are ignored. Without it, filling
    // one control would feed back into the range and start another redraw before this one is
    // finished.
    m_showing = true;
    const int position = m_range.position();
    // A text outside the list has no entry to select, so the list box keeps its current one.
    if (position > 0)
        m_choice->setCurrentIndex(position - 1);
    setDay(m_start, m_range.start());
    setDay(m_end, m_range.end());
    m_year->setValue(m_range.year());
    m_days->setValue(m_range.days());
    m_days->setVisible(m_range.daysShown());
    m_daysLabel->setVisible(m_range.daysShown());
    m_showing = false;
}

platform::ui::RecordForm::SaveResult DisplayRangeDialog::save()
{
    return m_range.confirm() ? SaveResult::saved() : SaveResult::refused(m_start);
}

int PYTAJOZAKRESDAT(int, int *start, int *end, QString *choice)
{
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    DisplayRange range;
    // A non-blank passed choice takes precedence over the remembered range, with a null date
    // pointer read as 0. Confirming still writes the library-wide range, so the passed choice then
    // replaces the remembered one.
    if (choice && !choice->trimmed().isEmpty())
        range.openWith(*choice, start ? *start : 0, end ? *end : 0);
    else
        range.openLibraryRange();
    // The dialog keeps a reference to the range, which therefore has to outlive it.
    DisplayRangeDialog dialog(range, windowServices());
    return dialog.run() == QDialog::Accepted ? 1 : 0;
}

namespace {
// Called by name, the dialog gets no choice or dates and so opens with the library-wide range.
const ExportRegistrar exportRange(QStringLiteral("PYTAJOZAKRESDAT"), {QStringLiteral("Tryb")}, [](const QStringList &a) {
    return QString::number(PYTAJOZAKRESDAT(a.value(0).trimmed().toInt()));
});
} // namespace

} // namespace lusor1
