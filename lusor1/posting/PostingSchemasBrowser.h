#pragma once

#include "platform/ui/BrowseWindow.h"

#include <QHash>

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QWidget;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// What the posting-schema browser does, without widgets.
class PostingSchemas {
public:
    struct SourceInfo {
        QString kindText;        // "Nowy - NW", " - " when unknown
        QString documentsText;   // "niezadekretowane" / "zadekretowane"
        QString cooperationText; // "bazy rozłączne" / "baza wspólna"
        bool xml = false;
        bool canUpdateMetabase = false;
        bool canCreateExample = false;
    };

    // The source's texts and what it allows; listed: the sources list has rows. Throws SqlError.
    static SourceInfo sourceInfo(qint64 source, bool listed);
    // "1 2 3" status texts.
    static QString statusText(int status);
    // The status of a schema whose procedure a run would refuse now, whatever the stored one.
    static inline const QString kRefusedStatus = QStringLiteral("Odrzucona");

    // The default mark of the schema: set (cleared on the source's other schemas of every year) or cleared.
    static bool toggleDefault(qint64 schema, qint64 source);
    // A new empty schema of the source and year, prepared by the server; 0 when it failed.
    static qint64 addSchema(qint64 source);
    // "Powiel": a copy named "X_1" (or the next free number) with the copied
    // schema's content; 0 when the copy failed (the driver's text was shown).
    static qint64 copySchema(qint64 schema);
    // The name the copy of a schema named so gets.
    static QString copyName(qint64 source, qint64 year, const QString &name);
    // "Utworz przykładowy schemat": asks, then creates.
    static bool createExample(qint64 source);
    // "Aktualizuj  metabazę": false when nothing was done.
    static bool updateMetabase(qint64 source);
    // "Eksportuj" and "Importuj" through the outside program; the import
    // generates each schema it brought. Answers the imported schema whose
    // generation failed (0 when none).
    static bool exportSchemas(qint64 source);
    static qint64 importSchemas(qint64 source);

    // Fixed accounts of analytic values (QJS_ANALITYKA rows).
    // The account from the chart picker; false when none was chosen.
    static bool pickAccount(qint64 analytic);
    // The typed account; refused with the message when it is not in the
    // chart and the check is on.
    static bool setAccount(qint64 analytic, const QString &account, bool checkChart);
    static bool clearAccount(qint64 analytic);
    // "Usuń": asks, then the analytic value goes with its fixed accounts.
    static bool removeValue(qint64 analytic);
    // "Wklej": the accounts of the copied kind onto the values of the same name of this kind.
    static bool pasteAccounts(qint64 copiedKind, qint64 kind);
};

// "Lusor 2 - Schematy księgowania".
class PostingSchemasBrowser : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    PostingSchemasBrowser(bool picker, Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *sourceList() const { return m_sources; }
    platform::ui::BrowseList *schemaList() const { return m_schemas; }
    platform::ui::BrowseList *kindList() const { return m_kinds; }
    platform::ui::BrowseList *valueList() const { return m_values; }
    QTabBar *tabs() const { return m_tabs; }
    QLabel *kindLabel() const { return m_kindText; }
    QLabel *documentsLabel() const { return m_documentsText; }
    QLabel *cooperationLabel() const { return m_cooperationText; }
    QLabel *regenerateNote() const { return m_note; }
    QCheckBox *checkAccountBox() const { return m_checkAccount; }
    QLineEdit *accountEntry() const { return m_accountEntry; }
    QPushButton *button(const QString &text) const;
    QPushButton *chooser() const { return m_choose; }
    qint64 currentSource() const { return m_source; }
    qint64 copiedKind() const { return m_copiedKind; }

    void request(int request) override;
    void choose() override;
    void closeClicked() override;
    // Why a run would refuse the procedure of the schema listed in the row
    // now (its status then shows PostingSchemas::kRefusedStatus); empty when it would not.
    QString refusalOf(int row) const;

    void showSource();
    void defaultClicked();
    void copyClicked();
    void exampleClicked();
    void metabaseClicked();
    void exportClicked();
    void importClicked();
    void tabChanged(int tab);
    void pickAccountClicked();
    void cutClicked();
    void editAccountClicked();
    void acceptAccount();
    void removeValueClicked();
    void copyKindClicked();
    void pasteKindClicked();
    // Moves the sources list onto the source (the first row when it is not listed).
    void moveTo(qint64 source);

private:
    void reloadSchemas();
    // The current schema's description, and why a run would refuse its procedure.
    void showSchema();
    void updateButtons();
    void hideAccountEntry();
    bool loadSchema(qint64 schema);
    int openForm(int request);

    bool m_picker;
    qint64 m_source = 0;
    qint64 m_copiedKind = 0;
    bool m_accountChanged = false;
    platform::ui::BrowseList *m_sources = nullptr;
    platform::ui::BrowseList *m_schemas = nullptr;
    platform::ui::BrowseList *m_kinds = nullptr;
    platform::ui::BrowseList *m_values = nullptr;
    QTabBar *m_tabs = nullptr;
    QWidget *m_schemaGroup = nullptr;
    QWidget *m_accountGroup = nullptr;
    QLabel *m_kindText = nullptr;
    QLabel *m_documentsText = nullptr;
    QLabel *m_cooperationText = nullptr;
    QLabel *m_schemaDescription = nullptr;
    QLabel *m_kindsPrompt = nullptr;
    QLabel *m_valuesPrompt = nullptr;
    QLabel *m_note = nullptr;
    QCheckBox *m_checkAccount = nullptr;
    QLineEdit *m_accountEntry = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QList<QPushButton *> m_buttons;
    QHash<qint64, QString> m_refused; // schema → why a run would refuse its procedure now
};

// The exported browser: GLOBALREQUEST 4 makes it a picker that leaves the
// chosen schema in QJSSK with GLOBALRESPONSE 1; otherwise one instance at a time.
void BRW_SCHEMATYKSIEGOWANIA();

} // namespace lusor1
