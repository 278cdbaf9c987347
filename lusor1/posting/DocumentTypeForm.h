#pragma once

#include "platform/ui/RecordForm.h"

#include <QList>
#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lusor1 {

// One row of QJD_TYP_DOK, a node of a data source's document-type tree.
struct DocumentTypeRecord {
    qint64 id = 0;
    qint64 source = 0;
    QString signature;    // TYP_DOKUMENTU
    QString name;         // NAZWA
    int level = 0;        // POZIOM
    QString tree;         // TREE
    QString analytics;    // ANALITYKA
    QString parent;       // TYP_NADRZEDNY
    QString postingKinds; // TYPY_DEKRETOW
    int mergeLines = 0;   // CZY_SCALANIE_POZ
};

// The record buffer of QJD_TYP_DOK: the type tree prepares it before it opens the form.
extern DocumentTypeRecord QJDTD;

// The node of that signature and parent signature (trailing blanks ignored); nullopt when none. Throws SqlError.
std::optional<DocumentTypeRecord> fetchDocumentType(qint64 source, const QString &signature, const QString &parent);
std::optional<DocumentTypeRecord> readDocumentType(qint64 id);

// The document type form's rules and its save, without widgets.
class DocumentTypeEditor {
public:
    enum class Focus { None, Signature, Name };
    struct Kind {
        QString name;
        QString code;
        bool operator==(const Kind &) const = default;
    };
    // The two lists of one kind list: what may still be chosen and what is chosen.
    struct KindLists {
        QList<Kind> available;
        QList<Kind> chosen;
        int availableCurrent = -1;
        int chosenCurrent = -1;
        // The arrow buttons: the highlighted entry goes to the end of the other list.
        void choose();
        void release();
        // Each list's first entry highlighted (none in an empty list), as a form opens.
        void highlightFirst();
    };

    // request: vessa::InsertRecord, ChangeRecord or ViewRecord. nextNumber: the
    // new node's own number; parentSignature: the parent's (up to four characters used).
    DocumentTypeEditor(int request, int nextNumber, const QString &parentSignature, qint64 source, const DocumentTypeRecord &record);

    int request() const { return m_request; }
    bool viewOnly() const;
    const DocumentTypeRecord &record() const { return m_record; }
    KindLists &postingKinds() { return m_postingKinds; }
    KindLists &analytics() { return m_analytics; }

    void setSignature(const QString &signature) { m_record.signature = signature; }
    void setName(const QString &name) { m_record.name = name; }
    void setMergeLines(bool merge) { m_record.mergeLines = merge ? 1 : 0; }

    // "Zatwierdź": the checks; on a failure its message is shown, the focus to
    // go to is returned and nothing is written. Then the row is inserted (its
    // new id goes into the record) with its rows in every schema of the
    // source, in one unit of work, or updated. True when the form may close.
    bool save(Focus *focus = nullptr);

private:
    bool signatureTaken();

    int m_request;
    int m_nextNumber;
    QString m_parentSignature;
    qint64 m_source;
    QString m_loadedSignature;
    DocumentTypeRecord m_record;
    KindLists m_postingKinds;
    KindLists m_analytics;
};

// The window "Definicja typu dokumentu".
class DocumentTypeForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    DocumentTypeForm(DocumentTypeEditor &editor, Services services, QWidget *parent = nullptr);

    DocumentTypeEditor &editor() { return m_editor; }

    QLineEdit *signatureEntry() const { return m_signature; }
    QLineEdit *nameEntry() const { return m_name; }
    QCheckBox *mergeCheck() const { return m_merge; }
    QListWidget *availablePostingKinds() const { return m_availablePosting; }
    QListWidget *chosenPostingKinds() const { return m_chosenPosting; }
    QListWidget *availableAnalytics() const { return m_availableAnalytics; }
    QListWidget *chosenAnalytics() const { return m_chosenAnalytics; }
    QPushButton *choosePostingKind() const { return m_choosePosting; }
    QPushButton *releasePostingKind() const { return m_releasePosting; }
    QPushButton *chooseAnalytic() const { return m_chooseAnalytic; }
    QPushButton *releaseAnalytic() const { return m_releaseAnalytic; }

protected:
    SaveResult save() override;

private:
    void buildWidgets();
    void showLists();
    void takeFields();
    void recall(QWidget *field);

    DocumentTypeEditor &m_editor;
    QLineEdit *m_signature = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_merge = nullptr;
    QListWidget *m_availablePosting = nullptr;
    QListWidget *m_chosenPosting = nullptr;
    QListWidget *m_availableAnalytics = nullptr;
    QListWidget *m_chosenAnalytics = nullptr;
    QPushButton *m_choosePosting = nullptr;
    QPushButton *m_releasePosting = nullptr;
    QPushButton *m_chooseAnalytic = nullptr;
    QPushButton *m_releaseAnalytic = nullptr;
};

// The exported form. Called by a type tree (GLOBALREQUEST insert, change or
// view, the node in QJDTD) it edits that node and leaves completed or
// cancelled in GLOBALRESPONSE. Opened from the menu with no request, it shows
// the type tree of the given source (or of the current one), whose buttons
// open it for a prepared node.
void TYPYDOKUMENTOW_UPD(int nextNumber, const QString &parentSignature, qint64 source);

} // namespace lusor1
