/*
 * Supplies the parts that document filters share: date edits that can be blank, radio groups,
 * month and working-day arithmetic, a condition on the ledger and the common run of a filter. Days
 * are passed as numbers with 0 for no date, and newDayEdit, dayOf and setDay belong together
 * because they agree on one date that stands for blank. runFilter takes the condition either from
 * remembered settings or from a dialog.
 */
#include "FilterControls.h"

#include "platform/text/Date.h"
#include "platform/ui/Window.h"
#include "product/vessa/Vessa.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace lusor1 {

using platform::text::Date;

namespace {
// Stands for "no date". It is also the minimum of the edits, so a real date has to be later.
const QDate kNoDate(1800, 1, 1);
} // namespace

QDateEdit *newDayEdit(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    edit->setMinimumDate(kNoDate);
    // Shown in place of the minimum date, which makes the field look empty. It has to be a space,
    // since Qt takes an empty text as no special text at all.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setCalendarPopup(true);
    edit->setDate(kNoDate);
    return edit;
}

int dayOf(const QDateEdit *edit) { return edit->date() <= kNoDate ? 0 : Date::fromQDate(edit->date()); }

void setDay(QDateEdit *edit, int day) { edit->setDate(day > 0 ? Date::toQDate(day) : kNoDate); }

// group must point to a variable, which receives the new button group. The box owns that group, so
// the pointer is valid only as long as the box lives.
QGroupBox *newOptionGroup(const QString &title, const QStringList &texts, const QList<int> &values, QButtonGroup **group,
                          QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    *group = new QButtonGroup(box);
    // The button id comes from values, or is the index when values is too short.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto *button = new QRadioButton(texts[i], box);
        (*group)->addButton(button, values.value(i, int(i)));
        layout->addWidget(button);
    }
    return box;
}

int firstDayOfMonth(int year, int month) { return Date::fromYmd(year, month, 1); }

// Stepping back from the first of the next month handles month lengths and the year's end:
// December 2023 goes to 1 January 2024 and back to the 31st.
int lastDayOfMonth(int year, int month) { return Date::fromQDate(QDate(year, month, 1).addMonths(1).addDays(-1)); }

// The working date set in the application comes before the system date.
int workingDay() { return vessa::DANE_DATA_BIEZACA > 0 ? vessa::DANE_DATA_BIEZACA : Date::today(); }

QPushButton *addClearButton(platform::ui::Window *window, QBoxLayout *layout, std::function<void()> clear)
{
    auto *button = new QPushButton(QStringLiteral("Czyść ustawienia"), window);
    button->setToolTip(QStringLiteral("Ctrl+C"));
    // Keeps Enter in a dialog from pressing this button and clearing the settings.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, window, clear);
    window->bindKey(QKeySequence(Qt::CTRL | Qt::Key_C), clear);
    layout->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

QGroupBox *newPostedGroup(const QString &postedCaption, QButtonGroup **group, QWidget *parent)
{
    // The ids 0 to 3 pair with the captions by position, so both lists must change together.
    return newOptionGroup(QStringLiteral("Stan zaksięgowania dokumentów"),
                          {QStringLiteral("wszystkie"), QStringLiteral("wysłane z ZQ-Nox"), postedCaption, QStringLiteral("nie zaksięgowane w ZQ-Telvo")},
                          {0, 1, 2, 3}, group, parent);
}

// The ids of the ledger's documents are never NULL there, so "not in" keeps its meaning.
SqlCondition postedInLedger(const QString &key, const QString &kind, bool posted, int firm)
{
    // key becomes part of the SQL text and must be a column expression; firm and kind are bound in
    // the order of their placeholders.
    return {key + (posted ? QStringLiteral(" in ") : QStringLiteral(" not in "))
                + QStringLiteral("(select k.NOX_ID_DOKUMENTU from NAG_DOK k where k.ID_FIRMY=? and k.NOX_TYP_DOKUMENTU=? "
                                 "and k.NOX_ID_DOKUMENTU is not null)"),
            {firm, kind}};
}

ExportRegistrar filterExport(const QString &name, SqlCondition (*filter)(int silent, bool *confirmed))
{
    // A missing argument reads as 0, which runFilter answers with the dialog.
    return ExportRegistrar(name, {QStringLiteral("Cicho")},
                           [filter](const QStringList &a) { return filter(a.value(0).trimmed().toInt(), nullptr).literalText(); });
}

SqlCondition runFilter(int silent, bool *confirmed, const std::function<SqlCondition()> &remembered,
                       const std::function<bool(SqlCondition *)> &dialog)
{
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    SqlCondition result;
    bool accepted = true;
    // Only the value 1 skips the dialog, and that path always counts as accepted.
    if (silent == 1)
        result = remembered();
    else
        accepted = dialog(&result);
    if (confirmed)
        *confirmed = accepted;
    // On cancel, whatever the dialog put into result is dropped. An empty condition can also be an
    // accepted one, so confirmed is what tells the two apart.
    return accepted ? result : SqlCondition{};
}

} // namespace lusor1
