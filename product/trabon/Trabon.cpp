/*
 * Reads the chart of accounts for a firm's year and shows it as a searchable tree. Callers talk to
 * the picker through three globals: they set the status and the button flag, call TRABON(), then
 * read the account number. Both requests are cleared afterwards, so they must be set again before
 * each call. A replaceable function can answer instead of the window.
 */
#include "Trabon.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trabon {

// vessa declares globals with these same names, but they are separate variables; the picker here
// reads and writes the ones in this namespace.
QString DANE_NUMER_KONTA;
int DANE_STATUS_WYBORU = 0;
int FLAGA_POKAZ_B_WYBIERZ = 0;

namespace {

std::function<QString()> &pickerAnswer()
{
    static std::function<QString()> answer;
    return answer;
}

// The tree of the chart: each account under the account its number extends.
void fillTree(QTreeWidget *tree, const QList<Account> &accounts)
{
    tree->clear();
    QHash<QString, QTreeWidgetItem *> byNumber;
    // Needs the accounts in number order, because a parent is found only if its item was added
    // earlier.
    for (const Account &a : accounts) {
        QTreeWidgetItem *parent = nullptr;
        QString prefix = a.number;
        // Cuts one level at a time until a known account is met: "201-1-3" tries "201-1", then
        // "201". Missing levels are thus skipped, which also happens when a search filters them
        // out, and an account with no listed ancestor goes to the top.
        while (!parent) {
            const qsizetype dash = prefix.lastIndexOf(QLatin1Char('-'));
            if (dash < 0)
                break;
            prefix.truncate(dash);
            parent = byNumber.value(prefix);
        }
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, a.number);
        item->setText(1, a.name);
        byNumber.insert(a.number, item);
    }
    tree->expandAll();
}

QString pickInWindow(qint64 firm, qint64 year, bool showChoose)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Plan kont"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *search = new QLineEdit(&dialog);
    search->setPlaceholderText(QStringLiteral("Szukaj konta"));
    auto *tree = new QTreeWidget(&dialog);
    tree->setHeaderLabels({QStringLiteral("Numer konta"), QStringLiteral("Nazwa konta")});
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *choose = buttons->addButton(QStringLiteral("Wybierz"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Zamknij"), QDialogButtonBox::RejectRole);
    // Without the button the window is for browsing: double-click is not connected either, and the
    // result stays empty.
    choose->setVisible(showChoose);
    layout->addWidget(search);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    // Runs on each change of the search text and once before the window opens. The account query
    // can throw, hence the guard around it.
    const auto reload = [&] {
        platform::ui::sqlGuard([&] { fillTree(tree, accountsOfYear(firm, year, search->text().trimmed())); });
    };
    QObject::connect(search, &QLineEdit::textChanged, &dialog, reload);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (showChoose)
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    reload();
    dialog.resize(520, 480);
    // showChoose is tested again so that an accepted dialog still returns nothing in browsing
    // mode.
    if (dialog.exec() != QDialog::Accepted || !showChoose || !tree->currentItem())
        return {};
    return tree->currentItem()->text(0);
}

} // namespace

QList<Account> accountsOfYear(qint64 firm, qint64 year, const QString &filter)
{
    auto &db = *platform::sql::Database::current();
    // Missing values get defaults: an account without a level counts as level 1, and one without
    // the end flag as not a leaf.
    QString sql = QStringLiteral("SELECT NR_KONTA, COALESCE(NAZWA_KONTA, ''), COALESCE(POZIOM_ANAL, 1), COALESCE(CZY_KONIEC, 0) "
                                 "FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?");
    QVariantList values{firm, year};
    if (!filter.isEmpty()) {
        sql += QStringLiteral(" AND (UPPER(NR_KONTA) LIKE ? OR UPPER(NAZWA_KONTA) LIKE ?)");
        // Both sides are upper-cased and the text may stand anywhere: "kas" searches for "%KAS%".
        const QString pattern = QLatin1Char('%') + filter.toUpper() + QLatin1Char('%');
        values << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY NR_KONTA");
    QList<Account> accounts;
    const auto rows = db.select(sql, values);
    for (const auto &row : rows.rows)
        accounts << Account{row[0].toString().trimmed(), row[1].toString(), row[2].toInt(), row[3].toInt() != 0};
    return accounts;
}

// Matches the whole trimmed number, unlike the search filter, which accepts part of it.
bool accountExists(qint64 firm, qint64 year, const QString &number)
{
    return platform::sql::Database::current()
               ->scalar(QStringLiteral("SELECT COUNT(*) FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND NR_KONTA = ?"),
                        {firm, year, number.trimmed()})
               .toLongLong() > 0;
}

void TRABON()
{
    const bool choosing = DANE_STATUS_WYBORU == 1;
    QString chosen;
    if (pickerAnswer())
        chosen = pickerAnswer()();
    else
        chosen = pickInWindow(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, choosing && FLAGA_POKAZ_B_WYBIERZ == 1);
    // Closing the window while choosing empties the number, whereas plain browsing leaves the
    // caller's value alone.
    if (choosing)
        DANE_NUMER_KONTA = chosen.left(60);
    // Each request serves one call; left set, it would turn the next plain browsing call into a
    // choice.
    DANE_STATUS_WYBORU = 0;
    FLAGA_POKAZ_B_WYBIERZ = 0;
}

void setPickerAnswer(std::function<QString()> answer) { pickerAnswer() = std::move(answer); }

} // namespace trabon
