#pragma once

#include "DocumentTypeForm.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;
class QTreeWidget;

namespace lusor1 {

// One line of the document-type tree.
struct DocumentTypeEntry {
    QString text;         // signature, two blanks, name
    int level = 0;
    qint64 id = 0;        // ID_TYPU_DOK; 0 for the top entry
    QString signature;    // TYP_DOKUMENTU
    QString parent;       // TYP_NADRZEDNY
    QString postingKinds; // TYPY_DEKRETOW
};

// "Wszystkie typy dokumentów", then the source's types in TREE order; false
// when the statement failed (the stop window showed the driver's text).
bool readDocumentTypeEntries(qint64 source, QList<DocumentTypeEntry> *entries);
// The entries as a tree below the first line, each type below the last shallower line.
void showDocumentTypeEntries(QTreeWidget *view, const QList<DocumentTypeEntry> &entries);

// The document types of one data source as a tree, and where types are added,
// changed and deleted; without widgets.
class DocumentTypeTree {
public:
    // How the tree opens the document type form (QJDTD and GLOBALREQUEST prepared)
    // and the copying of definitions into an added type; tests put their own in.
    using FormOpener = std::function<void(int nextNumber, const QString &parentSignature, qint64 source)>;
    using CopyOpener = std::function<void(qint64 source, qint64 newType)>;

    explicit DocumentTypeTree(qint64 source);

    qint64 source() const { return m_source; }
    void setFormOpener(FormOpener opener) { m_openForm = std::move(opener); }
    void setCopyOpener(CopyOpener opener) { m_openCopy = std::move(opener); }

    // The top entry and the source's types in TREE order; false when the
    // statement failed (the stop window showed the driver's text).
    bool fill();
    const QList<DocumentTypeEntry> &entries() const { return m_entries; }

    // The selected line (-1: none); the selected type id and its posting kinds follow it.
    void select(int index);
    int selectedIndex() const { return m_selected; }
    qint64 selectedTypeId() const { return m_selectedTypeId; }
    const QString &selectedPostingKinds() const { return m_selectedPostingKinds; }

    // The tree routine for a request (vessa: 1 add, 2 change, 3 delete) on the
    // selected line. True when it ran to its end and the tree was filled again;
    // false after a refusal or a failed statement.
    bool run(int request);

    qint64 lastAddedType() const { return m_lastAdded; }
    int nextNumber() const { return m_nextNumber; }

private:
    bool resolve(int *parentLevel, QString *parentCode, std::optional<DocumentTypeRecord> *found);
    bool add(int parentLevel, const QString &parentCode);
    bool change(int parentLevel, const std::optional<DocumentTypeRecord> &found);
    bool remove(int parentLevel, const std::optional<DocumentTypeRecord> &found);
    bool readNextNumber();
    QString baseSignature();

    qint64 m_source;
    QList<DocumentTypeEntry> m_entries;
    int m_selected = -1;
    qint64 m_selectedTypeId = 0;
    QString m_selectedPostingKinds;
    QString m_fetchedSignature;
    int m_nextNumber = 0;
    qint64 m_lastAdded = 0;
    FormOpener m_openForm;
    CopyOpener m_openCopy;
};

// The tree as a control: the list of types with its three buttons and the
// popup menu of a right click.
class DocumentTypeTreeView : public QWidget {
    Q_OBJECT
public:
    explicit DocumentTypeTreeView(DocumentTypeTree &tree, QWidget *parent = nullptr);

    DocumentTypeTree &tree() { return m_tree; }
    QTreeWidget *treeWidget() const { return m_view; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *changeButton() const { return m_change; }
    QToolButton *deleteButton() const { return m_delete; }
    // The popup of a right click, built for each click.
    QMenu *popupMenu();
    // Reads the tree again and selects the line at that index (the first when out of range).
    void reload(int index = 0);
    // A button, a key or a popup item: the tree routine, then the tree shown again with the focus on it.
    void runRequest(int request);

signals:
    // The selected type id (0 for the top entry) and its posting kinds.
    void typeSelected(qint64 id, const QString &postingKinds);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showEntries();

    DocumentTypeTree &m_tree;
    QTreeWidget *m_view = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_change = nullptr;
    QToolButton *m_delete = nullptr;
};

// The source the meta windows open on when none is given: the schema
// browser's, else the library's, else the firm's first source with schemas.
// Throws SqlError.
qint64 currentSchemaSource();

// The tree of a source in a window of its own, until the meta-definitions
// window holds it: what the host opens from the menu. A source of 0 takes
// the current one (the schema browser's, else the library's, else the
// firm's first source with schemas).
void showDocumentTypeTree(qint64 source);

} // namespace lusor1
