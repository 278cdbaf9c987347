/*
 * Shows and stores the eighteen opening figures a firm keeps for its VAT-7 returns. One table,
 * openingFigures(), ties each field name to the group and code of its database row, and reading,
 * writing and checking the form all run over it. OpeningData holds the amounts and talks to the
 * database; OpeningDataForm lays out entries under the same field names, checks what was typed and
 * hands back a full map. The figures must be read before the form is built, because its
 * constructor copies them into the entries.
 */
#include "OpeningData.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/common/QueryService.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kesta4::vat7 {

namespace ui = platform::ui;

// The table is built on the first call and kept in a static, so the returned reference stays valid
// between calls. The order is PN1 to PN5, ON1 to ON5, then N41, P42, N43 and so on up to P48.
const QList<OpeningFigure> &openingFigures()
{
    static const QList<OpeningFigure> figures = [] {
        QList<OpeningFigure> list;
        for (const char *prefix : {"pn", "on"})
            for (int month = 1; month <= 5; ++month) {
                // Prefix pn and month 1 give the code pn1 and the field PN1. The form spells the
                // same field names in its own loops, so a change here needs one there.
                const QString code = QString::fromLatin1(prefix) + QString::number(month);
                list << OpeningFigure{code.toUpper(), QStringLiteral("PDO"), code};
            }
        // Net and tax of a purchase row share one series of codes, n41 to n48.
        for (int n = 41; n <= 48; ++n)
            list << OpeningFigure{(n % 2 ? QStringLiteral("N") : QStringLiteral("P")) + QString::number(n), QStringLiteral("ZNR"),
                                  QStringLiteral("n") + QString::number(n)};
        return list;
    }();
    return figures;
}

bool OpeningData::read()
{
    // Each field gets a default amount before the query runs, so a figure without a row is still
    // present in the map, and a failed read leaves no amounts from an earlier one.
    m_values.clear();
    for (const OpeningFigure &f : openingFigures())
        m_values.insert(f.field, Decimal());
    // Rows come back in no fixed order, which does no harm as they are matched by group and code;
    // should two rows share both, the later one in the answer stands.
    const QueryAnswer a = query(m_db, QStringLiteral("SELECT TYP_WSKAZNIKA, TYP_KWOTY, KWOTA FROM DEKLARACJE_POCZ WHERE ID_FIRMY = ?"),
                                {m_firm});
    if (a.failed()) {
        ui::warning(a.error());
        return false;
    }
    // Each amount goes to the field its group and code name, whatever else the firm holds.
    for (qsizetype r = 0; r < a.size(); ++r)
        for (const OpeningFigure &f : openingFigures())
            if (a.text(0, r).trimmed() == f.group && a.text(1, r).trimmed() == f.code)
                m_values[f.field] = Decimal::fromVariant(a.value(2, r));
    return true;
}

bool OpeningData::save(const QMap<QString, Decimal> &values)
{
    const bool done = ui::sqlGuard(
        [&] {
            platform::sql::Transaction transaction(m_db);
            // The old rows go and the new ones come inside one transaction, committed after the
            // last insert. The delete takes the firm's rows whatever their group or code.
            m_db.exec(QStringLiteral("DELETE FROM DEKLARACJE_POCZ WHERE ID_FIRMY = ?"), {m_firm});
            // The loop follows the table and not the map, so eighteen rows are written even when
            // an amount is zero or its key is absent from the map.
            for (const OpeningFigure &f : openingFigures())
                m_db.exec(QStringLiteral("INSERT INTO DEKLARACJE_POCZ (ID_FIRMY, TYP_WSKAZNIKA, TYP_KWOTY, KWOTA) VALUES (?, ?, ?, ?)"),
                          {m_firm, f.group, f.code, values.value(f.field).toString()});
            transaction.commit();
        },
        ui::warning);
    // The amounts in memory change only after the database has taken them; after a refusal
    // values() still gives the previous ones.
    if (done)
        m_values = values;
    return done;
}

OpeningDataForm::OpeningDataForm(OpeningData &logic, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("Dane_pocz_VAT_7"), std::move(services), parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Dane początkowe deklaracji VAT-7"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Dane początkowe deklaracji VAT-7"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *tabs = new QTabWidget(this);

    auto *sales = new QWidget(tabs);
    auto *salesGrid = new QGridLayout(sales);
    salesGrid->addWidget(new QLabel(QStringLiteral("Sprzedaż opodatkowana netto z poprzednich 5-ciu m-cy"), sales), 0, 1);
    salesGrid->addWidget(new QLabel(QStringLiteral("Sprzedaż ogółem netto z poprzednich 5-ciu m-cy"), sales), 0, 2);
    const char *months[] = {"1 miesiąc temu", "2 miesiące temu", "3 miesiące temu", "4 miesiące temu", "5 miesięcy temu"};
    // Grid row 0 holds the column headings, so month m sits in row m while its label is months[m -
    // 1].
    for (int m = 1; m <= 5; ++m) {
        salesGrid->addWidget(new QLabel(QString::fromUtf8(months[m - 1]), sales), m, 0);
        salesGrid->addWidget(addEntry(QStringLiteral("PN%1").arg(m)), m, 1);
        salesGrid->addWidget(addEntry(QStringLiteral("ON%1").arg(m)), m, 2);
    }
    tabs->addTab(sales, QStringLiteral("&Sprzedaż netto"));

    auto *purchases = new QWidget(tabs);
    auto *purchaseGrid = new QGridLayout(purchases);
    purchaseGrid->addWidget(new QLabel(QStringLiteral("Netto"), purchases), 0, 1);
    purchaseGrid->addWidget(new QLabel(QStringLiteral("Podatek"), purchases), 0, 2);
    const char *rows[] = {
        "Opodatkowane zakupy towarów i usług zaliczanych do środków\ntrwałych, związane wyłącznie ze sprzedażą opodatkowaną",
        "Opodatkowane zakupy towarów i usług zaliczanych do środków trwałych,\nzwiązane ze sprzedażą zwolnioną od podatku od towarów i usług oraz opodatkowaną",
        "Opodatkowane zakupy towarów pozostałych, związane wyłącznie\nze sprzedażą opodatkowaną",
        "Opodatkowane zakupy towarów pozostałych, związane ze sprzedażą\nzwolnioną od podatku od towarów i usług oraz opodatkowaną",
    };
    // Each row takes two numbers of the series: r = 0 gives N41 and P42, r = 3 gives N47 and P48.
    for (int r = 0; r < 4; ++r) {
        purchaseGrid->addWidget(new QLabel(QString::fromUtf8(rows[r]), purchases), r + 1, 0);
        purchaseGrid->addWidget(addEntry(QStringLiteral("N%1").arg(41 + 2 * r)), r + 1, 1);
        purchaseGrid->addWidget(addEntry(QStringLiteral("P%1").arg(42 + 2 * r)), r + 1, 2);
    }
    tabs->addTab(purchases, QStringLiteral("&Zakupy nie rozliczone"));
    layout->addWidget(tabs);
    addSaveCancel(layout);

    // By now both tabs have filled m_entries. The map's keys are the field names, so each entry
    // finds its own amount, shown with two decimals.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        it.value()->setText(m_logic.values().value(it.key()).toString(2));
}

QLineEdit *OpeningDataForm::addEntry(const QString &field)
{
    // The form is the first parent; adding the entry to a tab's grid moves it under that tab.
    auto *entry = new QLineEdit(this);
    entry->setObjectName(field);
    entry->setAlignment(Qt::AlignRight);
    entry->setMaxLength(18);
    m_entries.insert(field, entry);
    return entry;
}

// Nothing is written until all eighteen entries have passed. Each field of openingFigures() must
// have an entry made by addEntry(), because the pointer is used without a null check.
OpeningDataForm::SaveResult OpeningDataForm::save()
{
    QMap<QString, Decimal> values;
    for (const OpeningFigure &f : openingFigures()) {
        QLineEdit *entry = m_entries.value(f.field);
        // Both decimal signs are accepted and spaces between digits dropped: "1 234,5" becomes
        // "1234.5". A blank entry counts as zero.
        const QString text = entry->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
        const std::optional<Decimal> value = text.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(text);
        // DEKLARACJE_POCZ keeps 13 digits before the point and 2 after it.
        if (!value || value->rounded(2) != *value || value->abs() >= Decimal::fromText(u"10000000000000")) {
            // 1.005 is refused because rounding to two places changes it, and so is
            // 10000000000000, while 9999999999999.99 passes. The limit is on the absolute value,
            // so negative amounts are allowed within the same range.
            ui::warning(QStringLiteral("Niepoprawna kwota: %1.").arg(entry->text()));
            return SaveResult::refused(entry);
        }
        values.insert(f.field, *value);
    }
    // The logic has already shown the database's text, so the refusal names no entry and adds no
    // second message.
    if (!m_logic.save(values))
        return SaveResult::refused();
    m_saved = true;
    return SaveResult::saved();
}

void DANE_POCZ_VAT_7()
{
    // The response is set to cancelled before the early returns, so a caller finds that answer
    // when the form never opened.
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    platform::sql::Database *db = platform::sql::Database::current();
    // No firm signed in: nothing to show.
    if (vessa::DANE_ID_FIRMY == 0 || !db)
        return;
    // Declared before the form, and so destroyed after it: the form keeps a reference to this
    // object.
    OpeningData logic(*db, vessa::DANE_ID_FIRMY);
    // After a failed read the form is not opened; otherwise its default amounts could be saved
    // over the stored figures.
    if (!logic.read())
        return;
    OpeningDataForm form(logic, windowServices());
    form.run();
}

namespace {
// The registrar is a static object, so the procedure is registered by name during static
// initialisation. It takes no parameters and returns an empty text.
const ExportRegistrar openingExport(QStringLiteral("DANE_POCZ_VAT_7"), {}, [](const QStringList &) {
    DANE_POCZ_VAT_7();
    return QString();
});
} // namespace

} // namespace kesta4::vat7
