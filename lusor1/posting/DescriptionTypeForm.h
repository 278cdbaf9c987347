#pragma once

#include "DocumentTypeForm.h"
#include "TypeRow.h"

#include "platform/ui/RecordForm.h"

#include <QString>

#include <memory>

class QLineEdit;
class QPlainTextEdit;

namespace lusor1 {

class KindMoverBox;

// One row of QJD_TYP_OPISU (id: ID_TYPU_OPISU): a description type of a document type.
struct DescriptionTypeRecord : TypeRow {
    QString formula;      // FORMULA
    QString postingKinds; // TYPY_DEKRETOW, a kind list
};

extern DescriptionTypeRecord QJDTO;

// The description type's lists of posting kinds and its save, without widgets.
class DescriptionTypeEditor : public TypeRowEditor<DescriptionTypeRecord> {
public:
    enum class Focus { None, Formula };
    // request: vessa insert, change or view; kinds: the node's TYPY_DEKRETOW.
    DescriptionTypeEditor(int request, const QString &kinds, const DescriptionTypeRecord &record);

    DocumentTypeEditor::KindLists &postingKinds() { return m_kinds; }

    // "Zatwierdź": TYPY_DEKRETOW from the chosen kinds, then the row inserted or updated.
    bool save(Focus *focus = nullptr);

private:
    DocumentTypeEditor::KindLists m_kinds;
};

// The window "Definicja typu opisu".
class DescriptionTypeForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    DescriptionTypeForm(DescriptionTypeEditor &editor, Services services, QWidget *parent = nullptr);
    ~DescriptionTypeForm() override;

    QLineEdit *nameEntry() const { return m_name; }
    KindMoverBox &kinds() const { return *m_kinds; }

protected:
    SaveResult save() override;

private:
    DescriptionTypeEditor &m_editor;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_formula = nullptr;
    std::unique_ptr<KindMoverBox> m_kinds;
};

void QJDTYPOPISU_UPD(qint64 documentType, const QString &postingKinds);

} // namespace lusor1
