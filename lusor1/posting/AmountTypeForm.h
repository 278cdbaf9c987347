#pragma once

#include "TypeRow.h"

#include "platform/ui/RecordForm.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lusor1 {

// One row of QJD_TYP_KWOTY (id: ID_TYPU_KWOTY): an amount type of a document type.
struct AmountTypeRecord : TypeRow {
    QString description;     // OPIS
    QString formula;         // FORMULA_SQL
    QString currencyFormula; // FORMULA_SQL_WAL
    QString postingKind;     // TYP_DEKRETU: one code
};

// The record buffer the meta window prepares before it opens the form.
extern AmountTypeRecord QJDTK;

// The amount type's checks and its save, without widgets.
class AmountTypeEditor : public TypeRowEditor<AmountTypeRecord> {
public:
    enum class Focus { None, Name, PostingKind, Formula, CurrencyFormula };
    // request: vessa insert, change or view; kinds: the node's TYPY_DEKRETOW.
    AmountTypeEditor(int request, const QString &kinds, const AmountTypeRecord &record);

    // The node's kinds as the drop list offers them: names shown, codes stored.
    const QList<QPair<QString, QString>> &offeredKinds() const { return m_kinds; }

    // "Zapisz": the checks, then the row inserted (its id into the record) or updated.
    bool save(Focus *focus = nullptr);

private:
    QList<QPair<QString, QString>> m_kinds;
};

// The window "Typy kwot".
class AmountTypeForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    AmountTypeForm(AmountTypeEditor &editor, int request, Services services, QWidget *parent = nullptr);

    QLineEdit *nameEntry() const { return m_name; }
    QComboBox *kindList() const { return m_kind; }
    QPlainTextEdit *formulaEntry() const { return m_formula; }
    QPlainTextEdit *currencyFormulaEntry() const { return m_currencyFormula; }

protected:
    SaveResult save() override;

private:
    void take();
    void editFormulaOf(QPlainTextEdit *entry);

    AmountTypeEditor &m_editor;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QPlainTextEdit *m_formula = nullptr;
    QPlainTextEdit *m_currencyFormula = nullptr;
    QComboBox *m_kind = nullptr;
};

// The exported form: GLOBALREQUEST insert, change or view on QJDTK; the node's
// id (not read) and its list of posting kinds.
void QJDTYPKWOTY_UPD(qint64 documentType, const QString &postingKinds);

} // namespace lusor1
