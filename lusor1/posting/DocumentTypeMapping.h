#pragma once

#include "platform/ui/RecordForm.h"

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace lusor1 {

// The ledger side of one document type of a schema (QJS_TYP_DOK): its
// ledger document type, its journal and how its header description is made.
class DocumentTypeMapping {
public:
    struct Choice {
        qint64 id = 0;
        QString code;
        QString name;
    };
    enum class DescriptionMode { DescriptionType, OwnText, Formula };

    // Reads the mapping of the schema document type and the choices the firm
    // offers; false when a statement failed (the stop window showed it).
    bool load(qint64 schemaType);

    qint64 schemaType() const { return m_schemaType; }
    const QString &typeName() const { return m_typeName; }
    const QString &signature() const { return m_signature; }
    // Active ledger document types of the firm, active journals of its year,
    // and the description types of the document type that serve the header.
    const QList<Choice> &ledgerTypes() const { return m_ledgerTypes; }
    const QList<Choice> &journals() const { return m_journals; }
    const QList<Choice> &descriptionTypes() const { return m_descriptionTypes; }

    qint64 ledgerType = 0;
    qint64 journal = 0;
    qint64 descriptionType = 0;
    QString description;
    bool ownText = false;
    bool formula = false;
    DescriptionMode mode() const;
    // Setting one of the flags clears the other.
    void setOwnText(bool on);
    void setFormula(bool on);

    // An own text longer than 50 characters is refused with the message;
    // false also when the server refused the save.
    bool save();

private:
    qint64 m_schemaType = 0;
    qint64 m_documentType = 0;
    QString m_typeName;
    QString m_signature;
    QList<Choice> m_ledgerTypes;
    QList<Choice> m_journals;
    QList<Choice> m_descriptionTypes;
};

// "Typ dokumentu": the mapping form.
class DocumentTypeMappingForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    DocumentTypeMappingForm(DocumentTypeMapping &mapping, Services services, QWidget *parent = nullptr);

    QComboBox *ledgerTypeList() const { return m_ledgerTypes; }
    QComboBox *journalList() const { return m_journals; }
    QComboBox *descriptionTypeList() const { return m_descriptionTypes; }
    QLineEdit *descriptionEntry() const { return m_description; }
    QCheckBox *formulaCheck() const { return m_formula; }
    QCheckBox *ownTextCheck() const { return m_ownText; }
    QPushButton *formulaButton() const { return m_formulaButton; }
    QPushButton *clearLedgerTypeButton() const { return m_clearLedgerType; }
    QPushButton *clearJournalButton() const { return m_clearJournal; }

    void formulaClicked();

protected:
    SaveResult save() override;

private:
    void takeFields();
    void showMode();

    DocumentTypeMapping &m_mapping;
    QComboBox *m_ledgerTypes = nullptr;
    QComboBox *m_journals = nullptr;
    QComboBox *m_descriptionTypes = nullptr;
    QStackedWidget *m_descriptionPlace = nullptr;
    QLineEdit *m_description = nullptr;
    QPushButton *m_formulaButton = nullptr;
    QCheckBox *m_formula = nullptr;
    QCheckBox *m_ownText = nullptr;
    QPushButton *m_clearLedgerType = nullptr;
    QPushButton *m_clearJournal = nullptr;
};

// The form on the schema document type in VQJSTD_ID_QJS_TYP_DOK; leaves
// completed after a save and cancelled otherwise.
void QJDTypDokumentu_Upd();

} // namespace lusor1
