#pragma once

#include "MasterDataImport.h"

#include "platform/ui/Window.h"

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace lusor1 {

// The export and import names of the text exchange, library-wide: they stay
// between openings of the window until an export or import clears them.
QString &textExchangeExportName();
QString &textExchangeImportName();

// Stage 3 of a staged import: one buffered row through the server per tick of
// the timer, with "Zaimportowano: k z n", the bar and the row's name. Closing
// it before the end asks whether to stop; the rows not reached stay in the
// buffer unprocessed.
class MasterImportRunWindow : public platform::ui::Window {
    Q_OBJECT
public:
    MasterImportRunWindow(MasterDataImport &import, Services services, QWidget *parent = nullptr);

    // One row; closes the window when none is left. False once it is done.
    bool tick();
    bool interrupted() const { return m_interrupted; }
    QLabel *counter() const { return m_counter; }
    QLabel *currentRow() const { return m_current; }
    QProgressBar *bar() const { return m_bar; }
    QTimer *timer() const { return m_timer; }

public slots:
    void reject() override;

private:
    MasterDataImport &m_import;
    QLabel *m_counter = nullptr;
    QLabel *m_current = nullptr;
    QProgressBar *m_bar = nullptr;
    QTimer *m_timer = nullptr;
    bool m_interrupted = false;
};

// "Eksport/import definicji": in export mode the firm's chart of accounts,
// contractors, employees, fixed assets or marked documents to text files; in
// import mode a chart of accounts, employees, contractors or fixed assets from
// a text file, led through pages that only the program turns.
class TextExchangeWindow : public platform::ui::Window {
    Q_OBJECT
public:
    enum ExportKind { ExportChart, ExportContractors, ExportEmployees, ExportAssets, ExportDocuments };
    enum ImportKind { ImportChart, ImportEmployees, ImportContractors, ImportAssets };

    TextExchangeWindow(QString mode, Services services, QWidget *parent = nullptr);

    int page() const; // 1 "Eksport", 2 "Import", 3 "Uzgadniaj wg", 4 "Nadpisz"
    void setExportKind(ExportKind kind);
    ExportKind exportKind() const;
    void setImportKind(ImportKind kind);
    QLineEdit *exportNameEntry() const { return m_exportName; }
    QLineEdit *importNameEntry() const { return m_importName; }
    QGroupBox *exportFileGroup() const { return m_exportGroup; }
    QListWidget *availableFields() const { return m_available; }
    QListWidget *chosenFields() const { return m_chosen; }
    QRadioButton *skipMatchedButton() const { return m_skip; }
    QLabel *pictureLabel() const { return m_picture; }

    void exportBrowseClicked();
    void importBrowseClicked();
    void nextClicked();
    void moveRight();
    void moveLeft();

    // How the result window is opened after a staged import (tests look instead).
    void setResultsOpener(std::function<void(const QString &context)> opener) { m_openResults = std::move(opener); }
    // How stage 3 is run (default: its window, modally).
    void setStageRunner(std::function<void(MasterDataImport &)> runner) { m_runStage = std::move(runner); }

private:
    void exportKindChanged();
    void runExport();
    void importPageNext();
    void runStagedImport();
    MasterKind masterKind() const;
    void showPage(int page);
    void setWaiting(bool on);

    QString m_mode;
    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_exportKinds = nullptr;
    QButtonGroup *m_importKinds = nullptr;
    QGroupBox *m_exportGroup = nullptr;
    QLineEdit *m_exportName = nullptr;
    QLineEdit *m_importName = nullptr;
    QLabel *m_wait = nullptr;
    QLabel *m_picture = nullptr;
    QListWidget *m_available = nullptr;
    QListWidget *m_chosen = nullptr;
    QRadioButton *m_overwrite = nullptr;
    QRadioButton *m_skip = nullptr;
    std::function<void(const QString &)> m_openResults;
    std::function<void(MasterDataImport &)> m_runStage;
};

void EXPIMP_TXT(const QString &mode);

} // namespace lusor1
