#include "CopyTypeDefinitions.h"

#include "DocumentTypeTree.h"

#include "lusor1/common/LibraryFrame.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::Database;
using platform::sql::SqlError;

namespace {
Database &db() { return *Database::current(); }
} // namespace

TypeCopyChooser::TypeCopyChooser(qint64 source, qint64 newType) : m_source(source), m_newType(newType) {}

const QList<DocumentTypeEntry> &TypeCopyChooser::entries() const { return m_entries; }

bool TypeCopyChooser::fill()
{
    m_entries.clear();
    m_entries << DocumentTypeEntry{QStringLiteral("Wszystkie typy dokumentów"), 0, 0, {}, {}, {}};
    try {
        const auto rows = db().select(QStringLiteral("SELECT ID_TYPU_DOK, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY FROM QJD_TYP_DOK "
                                                     "WHERE ID_QJ_ZRDANYCH = ? ORDER BY TREE"),
                                      {m_source});
        for (const auto &row : rows.rows)
            m_entries << DocumentTypeEntry{(row[1].toString() + QStringLiteral("  ") + row[2].toString()).left(100), row[3].toInt(),
                                           row[0].toLongLong(), row[1].toString(), row[5].toString(), {}};
    } catch (const SqlError &e) {
        ui::stop(e.text());
        return false;
    }
    select(0);
    return true;
}

void TypeCopyChooser::select(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_selectedId = m_entries[index].id;
    m_selectedParent = m_entries[index].parent;
}

bool TypeCopyChooser::choose()
{
    const QString parent = m_selectedParent.trimmed();
    if (parent.isEmpty() || parent == QLatin1String("0")) {
        ormit::MSG_OST(QStringLiteral("Wybrano nieprawidłowy typ źródłowy"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        db().select(QStringLiteral("Call KB_LusorPowielDefinicjeTypu(%1, %2)").arg(m_selectedId).arg(m_newType));
    } catch (const SqlError &e) {
        QApplication::restoreOverrideCursor();
        ui::stop(e.text());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

CopyTypeDefinitionsWindow::CopyTypeDefinitionsWindow(TypeCopyChooser &chooser, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("KopiujDefinicjeTypu"), services, parent), m_chooser(chooser)
{
    setWindowTitle(QStringLiteral("Typy dokumentów"));
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(QStringLiteral("Proszę wybrać typ dokumentu, z którego zostaną skopiowane do dodanego typu wszystkie niezbędne definicje"),
                              this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_choose = new QPushButton(QStringLiteral("Wybierz"), this);
    m_choose->setToolTip(QStringLiteral("Enter"));
    m_close = new QPushButton(QStringLiteral("Zamknij"), this);
    m_close->setToolTip(QStringLiteral("Esc"));
    // Enter is "Wybierz", handled by the window itself.
    m_choose->setAutoDefault(false);
    m_close->setAutoDefault(false);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // One line per entry, indented by its level below the first line.
    const QList<DocumentTypeEntry> &entries = m_chooser.entries();
    QList<QTreeWidgetItem *> parents;
    for (int i = 0; i < entries.size(); ++i) {
        const int depth = i == 0 ? 0 : entries[i].level + 1;
        while (parents.size() > depth)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.last());
        item->setText(0, entries[i].text);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        item->setData(0, Qt::UserRole, i);
        while (parents.size() < depth)
            parents << parents.last();
        parents << item;
    }
    m_tree->expandAll();
    if (QTreeWidgetItem *first = m_tree->topLevelItem(0))
        m_tree->setCurrentItem(first);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            m_chooser.select(item->data(0, Qt::UserRole).toInt());
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { chooseClicked(); });
    connect(m_choose, &QPushButton::clicked, this, &CopyTypeDefinitionsWindow::chooseClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 480);
}

void CopyTypeDefinitionsWindow::chooseClicked()
{
    if (m_chooser.choose())
        accept();
}

void CopyTypeDefinitionsWindow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        chooseClicked();
        return;
    }
    ui::Window::keyPressEvent(event);
}

void KopiujDefinicjeTypu(qint64 source, qint64 newType)
{
    TypeCopyChooser chooser(source, newType);
    if (!chooser.fill())
        return;
    CopyTypeDefinitionsWindow window(chooser, {IniManager, ErrorManager, &vessa::XTOOLTIP});
    window.run();
}

} // namespace lusor1
