#pragma once

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

class QCheckBox;
class QPushButton;

namespace platform::sql {
class Database;
}

namespace lusor1 {

class StepLocatorList;

// One row of XV_DEFINICJA_EKSPORTU.
struct ExportDefinition {
    QString code; // without trailing blanks
    QString version;
    QString kind; // "TXT" or "XML"
    QString name;
    int program = 0;
    QString defaultFile;
    bool ownCode = false; // the library carries it out itself
};

inline constexpr auto kBudgetPackageCode = "xml_PaczkaSprBudzet_1_0";
inline constexpr auto kXmlFileFilter = "Plik XML (*.xml)";

// "pr_" + the definition code, cut to 30 characters. Empty when the code is
// not an identifier (letters, digits, "_"): such a code never names a procedure.
QString exportProcedureName(const QString &code);

// The definitions of program code 1 of the kinds switched on, by code; none
// when both are off.
QList<ExportDefinition> exportDefinitions(platform::sql::Database &db, bool xml, bool text);

// Runs the definition as it says: a built-in text export, the budget-report
// package, a server procedure's XML through the XML writer, or nothing. The
// file is proposed from the definition's default name every time. Once the
// file was written the history row is added. True when the export wrote its file.
bool runExportDefinition(const ExportDefinition &definition);

// The history row of a written export: the signed-in user's identifier, the
// firm and the file (for the document export the folder). A failure is shown
// as a warning; the written file stays.
bool addExportHistory(platform::sql::Database &db, const QString &code, const QString &fileName);

// The window "Eksporty danych do pliku": the definitions with the two kind
// switches, "Historia eksportów" (Ctrl+H), "Wykonaj eksport" (F3), "Zamknij" (Esc).
class ExportDefinitionsWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ExportDefinitionsWindow(platform::sql::Database &db, Services services, QWidget *parent = nullptr);

    StepLocatorList *list() const { return m_list; }
    QCheckBox *xmlSwitch() const { return m_xml; }
    QCheckBox *textSwitch() const { return m_text; }
    QPushButton *historyButton() const { return m_history; }
    QPushButton *runButton() const { return m_run; }

    // The highlighted definition; nullptr when the list is empty.
    const ExportDefinition *current() const;
    void reload();
    void showHistory();
    // True when the highlighted definition wrote its file.
    bool runCurrent();

private:
    platform::sql::Database &m_db;
    QList<ExportDefinition> m_definitions;
    StepLocatorList *m_list = nullptr;
    QCheckBox *m_xml = nullptr;
    QCheckBox *m_text = nullptr;
    QPushButton *m_history = nullptr;
    QPushButton *m_run = nullptr;
};

// The exported window procedure.
void EKSPORTYDOPLIKU();

} // namespace lusor1
