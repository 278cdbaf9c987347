/*
 * Lets the user pick the document type whose definitions are copied to a newly added type.
 * KopiujDefinicjeTypu fills the chooser with the entries and opens the window; each move in the
 * tree passes an entry index to select(), and choosing runs the copying procedure on the server.
 * The chooser holds the selection and the checks, so the window only closes when it reports
 * success.
 */
#include "CopyTypeDefinitions.h"

#include "DocumentTypeTree.h"

#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::ui::sqlGuard;

TypeCopyChooser::TypeCopyChooser(qint64 source, qint64 newType) : m_source(source), m_newType(newType) {}

const QList<DocumentTypeEntry> &TypeCopyChooser::entries() const { return m_entries; }

bool TypeCopyChooser::fill()
{
    if (!readDocumentTypeEntries(m_source, &m_entries))
        return false;
    // The window makes its first tree item current before it connects the signal, so this
    // selection has to be made here; with no entries it changes nothing.
    select(0);
    return true;
}

void TypeCopyChooser::select(int index)
{
    // An index outside the list keeps the previous selection.
    if (index < 0 || index >= m_entries.size())
        return;
    m_selectedId = m_entries[index].id;
    m_selectedParent = m_entries[index].parent;
}

bool TypeCopyChooser::choose()
{
    const QString parent = m_selectedParent.trimmed();
    // An entry whose parent is blank or "0" is refused as a source before the server is called;
    // for example " 0 " is trimmed and refused too.
    if (parent.isEmpty() || parent == QLatin1String("0")) {
        ormit::MSG_OST(QStringLiteral("Wybrano nieprawidłowy typ źródłowy"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool copied = sqlGuard([this] { db().call(QStringLiteral("KB_LusorPowielDefinicjeTypu"), {m_selectedId, m_newType}); });
    // Override cursors stack, so each one set needs its restore; sqlGuard turns a failed call into
    // false, and this line is still reached.
    QApplication::restoreOverrideCursor();
    return copied;
}

CopyTypeDefinitionsWindow::CopyTypeDefinitionsWindow(TypeCopyChooser &chooser, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("KopiujDefinicjeTypu"), std::move(services), parent), m_chooser(chooser)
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
    setList(m_tree);
    addButtonRow(layout, {chooseButton()});

    showDocumentTypeEntries(m_tree, m_chooser.entries());
    if (QTreeWidgetItem *first = m_tree->topLevelItem(0))
        m_tree->setCurrentItem(first);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The item is null when the tree loses its current item. Its user data must be the
        // position in entries(), not the type's id.
        if (item)
            m_chooser.select(item->data(0, Qt::UserRole).toInt());
    });
    resize(460, 480);
}

void CopyTypeDefinitionsWindow::choose()
{
    // After a refused source or a failed copy the window stays open for another choice.
    if (m_chooser.choose())
        closeWith(ui::Completed);
}

void KopiujDefinicjeTypu(qint64 source, qint64 newType)
{
    // Declared before the window, which keeps a reference to it, so the chooser outlives the
    // window.
    TypeCopyChooser chooser(source, newType);
    if (!chooser.fill())
        return;
    CopyTypeDefinitionsWindow window(chooser, windowServices());
    window.run();
}

} // namespace lusor1
