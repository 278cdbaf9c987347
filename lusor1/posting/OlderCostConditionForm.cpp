/*
 * Shows the cost-centre schemas in a list and lets the user edit the conditions of the chosen one.
 * Choosing a row looks up the schema's first condition group, makes it the owner in the condition
 * store and reloads the condition list, which works on that same store. The exported procedure
 * runs the window and turns its dialog result into GLOBALRESPONSE.
 */
#include "OlderCostConditionForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// The document type goes only to the condition store; the schemas read below are not filtered by
// it. The store is created before the body runs, because the condition list is built on a
// reference to it.
OlderCostConditionForm::OlderCostConditionForm(qint64 documentType, Services services, QWidget *parent)
    : Window(QStringLiteral("OLD_QJSDefinicjaMPK_UPD"), services, parent),
      m_store(std::make_unique<ConditionStore>(costConditionTables(), documentType))
{
    setWindowTitle(QStringLiteral("Caption"));
    auto *layout = new QVBoxLayout(this);
    m_schemas = new QTableWidget(0, 1, this);
    m_schemas->setHorizontalHeaderLabels({QStringLiteral("Nazwa Schematu MPK")});
    m_schemas->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_schemas->setSelectionMode(QAbstractItemView::SingleSelection);
    m_schemas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_schemas->verticalHeader()->hide();
    m_schemas->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_schemas);
    auto *automatonRow = new QHBoxLayout;
    automatonRow->addWidget(new QLabel(QStringLiteral("Automat MPK"), this));
    m_automata = new QComboBox(this);
    automatonRow->addWidget(m_automata, 1);
    layout->addLayout(automatonRow);
    m_conditionList = new ConditionList(*m_store, this);
    m_conditionList->table()->setHorizontalHeaderItem(2, new QTableWidgetItem(QStringLiteral("Wartość warunku")));
    layout->addWidget(m_conditionList);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);
    layout->addLayout(closeRow);
    connect(close, &QPushButton::clicked, this, &OlderCostConditionForm::reject);
    // Both reads share one guard, so if the schemas cannot be read, the automaton list stays empty
    // too.
    ui::sqlGuard([&] {
        for (const auto &r : db().select(QStringLiteral("SELECT IDSCHEMATU, COALESCE(NAZWASCHEMATUMPK, '') FROM V_QJS_SCHEMAT_MPK "
                                                        "ORDER BY IDDEFINICJIDEKR, IDSCHEMATU"))
                                 .rows) {
            // The ids run parallel to the table rows and must be added in step with them. With
            // schemas 12 and 15 the rows are 0 and 1, and row 1 leads to id 15.
            m_schemaIds << r[0].toLongLong();
            const int row = m_schemas->rowCount();
            m_schemas->insertRow(row);
            m_schemas->setItem(row, 0, new QTableWidgetItem(r[1].toString().trimmed()));
        }
        // Shown for reference only: choosing one changes nothing stored.
        for (const auto &r : db().select(QStringLiteral("SELECT ID_MPK_SCHEMAT_NAG, COALESCE(NAZWA, '') FROM MPK_SCHEMAT_NAG WHERE ID_FIRMY = ? "
                                                        "ORDER BY ID_MPK_SCHEMAT_NAG"),
                                         {vessa::DANE_ID_FIRMY})
                                  .rows)
            m_automata->addItem(QStringLiteral("%1 %2").arg(r[0].toLongLong()).arg(r[1].toString().trimmed()), r[0]);
    });
    // Connected after the rows are in, so filling the table chooses nothing. Setting the current
    // cell then fires the signal and loads the first schema's conditions. Without schemas no
    // signal comes, so the condition list is loaded directly.
    connect(m_schemas, &QTableWidget::currentCellChanged, this, [this](int row) { chooseSchema(row); });
    if (!m_schemaIds.isEmpty())
        m_schemas->setCurrentCell(0, 0);
    else
        m_conditionList->reload();
}

OlderCostConditionForm::~OlderCostConditionForm() = default;

void OlderCostConditionForm::chooseSchema(int row)
{
    // An open edit belongs to the group shown so far and must be accepted before the owner
    // changes. If it is refused, the store keeps its owner.
    if (m_conditionList->isEditing() && !m_conditionList->acceptEdit())
        return;
    // The group stays 0 for a row outside the list or when the statement fails.
    qint64 group = 0;
    if (row >= 0 && row < m_schemaIds.size())
        ui::sqlGuard([&] {
            // The lowest NR wins, and the lower id among equals: of groups 5 (NR 2), 9 (NR 1) and
            // 7 (NR 1) it takes 7.
            group = db().scalar(QStringLiteral("SELECT ID_GRUPY FROM QJS_GRUPA_WARUNKOW_MPK WHERE ID_SCHEMATU = ? ORDER BY NR, ID_GRUPY LIMIT 1"),
                                {m_schemaIds[row]})
                        .toLongLong();
        });
    // The owner must be set before the reload, which reads the conditions through the store.
    m_store->setOwner(group);
    m_conditionList->reload();
}

// The close button comes through here as well, so with an edit open it only drops that edit, and a
// second click closes the window.
void OlderCostConditionForm::reject()
{
    if (m_conditionList->isEditing()) {
        m_conditionList->cancelEdit();
        return;
    }
    Window::reject();
}

void OLD_QJSDEFINICJAMPK_UPD(qint64 documentType)
{
    // Both globals are cleared before the window runs, so no leftover request or response from an
    // earlier form is seen. Any result but Accepted is reported as cancelled.
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    OlderCostConditionForm form(documentType, windowServices());
    vessa::GLOBALRESPONSE = form.run() == QDialog::Accepted ? vessa::RequestCompleted : vessa::RequestCancelled;
}

namespace {
const ExportRegistrar olderExport(QStringLiteral("OLD_QJSDEFINICJAMPK_UPD"), {QStringLiteral("Identyfikator typu dokumentu")},
                                  [](const QStringList &arguments) {
                                      // A missing or non-numeric argument gives document type 0.
                                      OLD_QJSDEFINICJAMPK_UPD(arguments.value(0).trimmed().toLongLong());
                                      return QString();
                                  });
} // namespace

} // namespace lusor1
