#pragma once

#include "platform/ui/BrowseWindow.h"

#include <QList>
#include <QString>

class QTreeWidget;

namespace lusor1 {

struct DocumentTypeEntry;

// After a type is added to a source's tree: which type its posting
// definitions are copied from; without widgets.
class TypeCopyChooser {
public:
    TypeCopyChooser(qint64 source, qint64 newType);

    // "Wszystkie typy dokumentów", then the source's types in TREE order; false
    // when the statement failed (the stop window showed the driver's text).
    bool fill();
    const QList<DocumentTypeEntry> &entries() const;
    void select(int index);
    qint64 selectedId() const { return m_selectedId; }
    const QString &selectedParent() const { return m_selectedParent; }

    // "Wybierz": refused with a warning for the first line and for the types
    // whose parent code is "0"; otherwise the server copies the chosen type's
    // definitions to the new one. True when the window may close.
    bool choose();

private:
    qint64 m_source;
    qint64 m_newType;
    QList<DocumentTypeEntry> m_entries;
    qint64 m_selectedId = 0;
    QString m_selectedParent;
};

// The window "Typy dokumentów".
class CopyTypeDefinitionsWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    CopyTypeDefinitionsWindow(TypeCopyChooser &chooser, Services services, QWidget *parent = nullptr);

    QTreeWidget *treeWidget() const { return m_tree; }
    void choose() override;
    void request(int) override {}

private:
    TypeCopyChooser &m_chooser;
    QTreeWidget *m_tree = nullptr;
};

// Opened right after a type is added: the source and the new type's ID_TYPU_DOK.
void KopiujDefinicjeTypu(qint64 source, qint64 newType);

} // namespace lusor1
