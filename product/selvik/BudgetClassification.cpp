/*
 * Lets the user pick a budget classification symbol of one kind from the dictionary table. The
 * public picker asks a replaceable answer function if one is set and otherwise opens a modal
 * window. That window queries the dictionary again each time the search text changes, using the
 * same lookup that other code can call directly.
 */
#include "BudgetClassification.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace selvik {

namespace {

// Returning a reference to the function-local static lets the picker read the hook and the setter
// replace it, with no dependence on the order of static initialisation.
std::function<QString(const QString &, const QString &)> &answerHook()
{
    static std::function<QString(const QString &, const QString &)> answer;
    return answer;
}

QString pickInWindow(const QString &kind, const QString &current)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Klasyfikacja budżetowa"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *search = new QLineEdit(&dialog);
    search->setPlaceholderText(QStringLiteral("Symbol zaczyna się od"));
    auto *list = new QTreeWidget(&dialog);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Nazwa")});
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Wybierz"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Zamknij"), QDialogButtonBox::RejectRole);
    layout->addWidget(search);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Captures locals by reference, which holds because the dialog runs and ends inside this
    // function. The lookup can throw and this also runs as a slot, so it goes through the guard.
    const auto reload = [&] {
        platform::ui::sqlGuard([&] {
            list->clear();
            for (const ClassificationSymbol &s : classificationSymbols(kind, search->text().trimmed())) {
                auto *item = new QTreeWidgetItem(list, {s.symbol, s.name});
                // Stored symbols arrive trimmed, so current is trimmed too. If the search hides
                // that symbol, no row is selected here.
                if (s.symbol == current.trimmed())
                    list->setCurrentItem(item);
            }
        });
    };
    QObject::connect(search, &QLineEdit::textChanged, &dialog, reload);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    reload();
    dialog.resize(520, 420);
    // Accepting with no current row counts as choosing nothing.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return {};
    return list->currentItem()->text(0);
}

} // namespace

QList<ClassificationSymbol> classificationSymbols(const QString &kind, const QString &startingWith)
{
    const QString clipped = kind.trimmed();
    QString sql = QStringLiteral("SELECT SYMBOL, COALESCE(NAZWA, '') FROM BT_KLASYFIKACJA_SLOWNIK WHERE TYP = ? AND POZIOM = ?");
    // Splits the kind into letter and level: "w2" gives "w" and 2. A kind without a valid number
    // after the letter gives level 0.
    QVariantList values{clipped.left(1), clipped.mid(1).toInt()};
    if (!startingWith.isEmpty()) {
        sql += QStringLiteral(" AND SYMBOL LIKE ?");
        // The wildcard is added at the end only, so "75" finds "750" but not "175".
        values << startingWith + QLatin1Char('%');
    }
    sql += QStringLiteral(" ORDER BY SYMBOL");
    QList<ClassificationSymbol> symbols;
    for (const auto &row : platform::sql::Database::current()->select(sql, values).rows)
        symbols << ClassificationSymbol{row[0].toString().trimmed(), row[1].toString()};
    return symbols;
}

QString BT_KLASYFIKACJA(const QString &kind, const QString &current, int mode)
{
    Q_UNUSED(mode);
    // Both sources pass through the same cut to 32 characters, so a substituted answer obeys the
    // same limit as the window.
    const QString chosen = answerHook() ? answerHook()(kind, current) : pickInWindow(kind, current);
    return chosen.left(32);
}

void setClassificationAnswer(std::function<QString(const QString &, const QString &)> answer) { answerHook() = std::move(answer); }

} // namespace selvik
