#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>

class QLineEdit;

namespace lusor1 {

// One row of QJD_WARUNEK_DEKR: a value of a condition kind.
struct MetabaseValueRecord {
    qint64 id = 0;   // ID_WARUNKU
    qint64 kind = 0; // ID_RODZAJU_WARUNKU
    QString name;    // NAZWA
    QString valueId; // ID_WARTOSCI_IMP
};

extern MetabaseValueRecord QJDWD;

// Inserts or updates the value (a new one gets its id); false when the statement failed.
bool saveMetabaseValue(MetabaseValueRecord &record);

// The window "Metabaza - wartość".
class MetabaseValueForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    MetabaseValueForm(int request, MetabaseValueRecord &record, Services services, QWidget *parent = nullptr);
    QLineEdit *nameEntry() const { return m_name; }
    QLineEdit *valueIdEntry() const { return m_valueId; }

protected:
    SaveResult save() override;

private:
    MetabaseValueRecord &m_record;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_valueId = nullptr;
};

// The exported form: GLOBALREQUEST insert, change, delete or view on QJDWD.
void QJDMETABAZA_UPDATE();

} // namespace lusor1
