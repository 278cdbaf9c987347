#pragma once

#include "platform/sql/Database.h"
#include "platform/text/Decimal.h"
#include "platform/ui/RecordForm.h"

#include <QList>
#include <QMap>
#include <QString>

class QLineEdit;

namespace kesta4::vat7 {

using platform::text::Decimal;

// One opening figure of the firm: its field, group and code in DEKLARACJE_POCZ.
struct OpeningFigure {
    QString field; // PN1 …
    QString group; // PDO, ZNR
    QString code;  // pn1 …
};

// The eighteen figures in the order they are written.
const QList<OpeningFigure> &openingFigures();

// The firm's opening figures of its VAT-7 returns, without widgets.
class OpeningData {
public:
    OpeningData(platform::sql::Database &db, int firm) : m_db(db), m_firm(firm) {}

    // Reads the stored figures, each into the field of its group and code; a
    // figure not stored reads 0. False (the warning shown) when the read failed.
    bool read();
    // Replaces the firm's figures with these, all or nothing; false (the
    // database's text shown) when it refused.
    bool save(const QMap<QString, Decimal> &values);

    const QMap<QString, Decimal> &values() const { return m_values; }

private:
    platform::sql::Database &m_db;
    int m_firm;
    QMap<QString, Decimal> m_values;
};

class OpeningDataForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    OpeningDataForm(OpeningData &logic, Services services, QWidget *parent = nullptr);

    QLineEdit *entry(const QString &field) const { return m_entries.value(field); }
    bool saved() const { return m_saved; }

protected:
    SaveResult save() override;

private:
    QLineEdit *addEntry(const QString &field);

    OpeningData &m_logic;
    QMap<QString, QLineEdit *> m_entries;
    bool m_saved = false;
};

// The window "Dane początkowe deklaracji VAT-7" of the signed-in firm.
void DANE_POCZ_VAT_7();

} // namespace kesta4::vat7
