#pragma once

#include "platform/ui/Window.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace platform::sql {
class Database;
}

namespace lusor1 {

// The window "Eksport definicji" / "Import definicji": the recipient, the
// seven dictionaries and the file; "Wykonaj" runs the chosen members in a
// fixed order with a progress bar and a tick beside each one done.
class DefinitionsExchangeWindow : public platform::ui::Window {
    Q_OBJECT
public:
    enum Dictionary { Year, Chart, DocumentTypes, Journals, Vat, VatAutomata, ReportSets, DictionaryCount };

    DefinitionsExchangeWindow(platform::sql::Database &db, bool import, Services services, QWidget *parent = nullptr);

    bool isImport() const { return m_import; }
    // 0 the trade product, 1 another database of this product.
    int recipient() const { return m_recipient; }
    void setRecipient(int recipient);
    QString fileName() const;
    void setFileName(const QString &name);

    void chooseFile();
    void execute();

    QCheckBox *choice(Dictionary d) const { return m_choices[d]; }
    QLabel *tick(Dictionary d) const { return m_ticks[d]; }
    QRadioButton *recipientButton(int recipient) const { return m_recipients[recipient]; }
    QGroupBox *recipientGroup() const { return m_recipientGroup; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *executeButton() const { return m_execute; }

private:
    void applyChoiceRules();
    void choiceChanged(Dictionary d, bool chosen);
    // The checks and the question before a run; true when the user goes on.
    bool confirmRun(const QString &noFile, const QString &question);
    void runExport();
    void runImport();
    // What became of a chosen dictionary in an import.
    enum class ImportOutcome { Imported, Skipped, Failed };
    ImportOutcome importChart(class DictionaryExchange &exchange);
    void markDone(Dictionary d, bool succeeded);
    void advance(int percent);
    void showWorking(bool working);

    platform::sql::Database &m_db;
    bool m_import;
    int m_recipient = 0;
    QList<QCheckBox *> m_choices;
    QList<QLabel *> m_ticks;
    QList<QRadioButton *> m_recipients;
    QGroupBox *m_recipientGroup = nullptr;
    QLineEdit *m_file = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_waiting = nullptr;
    QPushButton *m_execute = nullptr;
};

// The exported window: "import" (blanks cut) imports, anything else exports.
void EXPORT_SLOWNIKOW(const QString &mode);

} // namespace lusor1
