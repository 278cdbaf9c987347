#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>

class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace lusor1 {

// The window "Formuła": the query of a list-building definition, with the
// parameters of the firm and the fiscal year inserted at the caret.
class SqlFormulaForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 999;

    SqlFormulaForm(const QString &formula, Services services, QWidget *parent = nullptr);

    QString text() const;
    QPlainTextEdit *formulaEntry() const { return m_text; }
    QPushButton *insertButton() const { return m_insert; }
    // "Wstaw": the popup of the two parameter names.
    QMenu *insertMenu();
    // A name of the popup ("id_firmy", "id_lata_obrot") inserted with "@" at the caret.
    void insertParameter(const QString &name);

protected:
    SaveResult save() override { return SaveResult::saved(); }

private:
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_insert = nullptr;
};

// The edited text, whichever button closed the form; GLOBALRESPONSE says which.
QString FormulaSQL(const QString &formula);

} // namespace lusor1
