#pragma once

#include "DeclarationRegister.h"

#include "platform/ui/Window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The electronic filing of a stored return: the official XML written to a
// file in the user's documents folder, or handed to the e-declaration
// document store, as company option 306 says.
namespace kesta4::declarations {

// What the road reads of the register besides the row.
struct ExportRequest {
    DeclarationRow row;
    bool quartersShown = false; // the period list shows quarters
    QString periodName;         // "Marzec", "1 kwartał"
    int year = 0;
    QString storageMode;        // option 306: "do pliku" writes a file
};

// Export_XML_eDeklaracje: the office, the annex choices and the name. Mode 0
// file, 1 database.
class ExportXmlDialog : public platform::ui::Window {
    Q_OBJECT
public:
    ExportXmlDialog(int mode, const QString &description, const QString &creation, const QString &kind, Services services,
                    QWidget *parent = nullptr);
    // The office in force today and its code; false (told) when either is missing.
    bool prepare();
    // "Wykonaj": refused (told) while the name is empty.
    bool execute();
    // The file button: the chosen name, ".xml" added unless it ends so (case counts).
    void chooseFile();

    QLineEdit *nameEntry() const { return m_name; }
    QGroupBox *annexGroup() const { return m_annexes; }

private:
    int m_mode;
    QLabel *m_office = nullptr;
    QLabel *m_code = nullptr;
    QGroupBox *m_annexes = nullptr;
    QCheckBox *m_zt = nullptr, *m_zz = nullptr, *m_zd = nullptr, *m_zu = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_file = nullptr;
};

// 1 when the user pressed "Wykonaj" with a name; 0 otherwise.
int Export_XML_eDeklaracje(int mode, const QString &description, const QString &creation, const QString &kind);

// The annex flags the boxes preset: VAT-ZZ, VAT-ZT, ORD-ZU, VAT-ZD.
void presetAnnexFlags(platform::sql::Database &db, const DeclarationRow &row);
// The default name: kind, day-month-year run together without leading zeros, time value.
QString defaultExportName(const QString &kind, int day, int time);

// The road; true when a file was written or a document stored.
bool exportEDeclaration(platform::sql::Database &db, DeclarationRegister &declarations, const ExportRequest &request);

} // namespace kesta4::declarations
