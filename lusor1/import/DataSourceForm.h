#pragma once

#include "platform/ui/RecordForm.h"

#include <QList>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace lusor1 {

// One row of QJ_ZRDANYCH.
struct DataSourceRecord {
    qint64 id = 0;
    int kind = 0; // ID_TYPU_QJ_ZRDANYCH; 0 = none chosen
    int firm = 0;
    QString name;
    QString description;
    int posted = 0;     // CZY_ZADEKRETOWANE
    int shared = 0;     // CZY_WSPOLNA_BAZA
    int simplified = 0; // CZY_UPROSZCZONY_IMPORT
    int isDefault = 0;  // DOMYSLNE
    int activeViews = 0;
};

// The record buffer of QJ_ZRDANYCH: the browser loads it before it opens the form.
extern DataSourceRecord ZRD;
// The row with that id; nullopt when there is none. Throws SqlError.
std::optional<DataSourceRecord> readDataSource(qint64 id);

struct SourceKindEntry {
    int id = 0;
    QString name;
    QString code; // trailing blanks removed
    QString display() const { return name.trimmed() + QStringLiteral(" - ") + code; }
};

// What the form lets the user choose, by the kind and the firm's products.
struct SourceOptions {
    bool postedEnabled = true;
    bool sharedEnabled = true;
    bool sharedVisible = true;
    bool exampleEnabled = false;
    bool simplifiedEnabled = false;
};

// The form's rules and its save, without widgets.
class DataSourceEditor {
public:
    enum class Focus { None, Name, Kind };

    // request: vessa::InsertRecord, ChangeRecord or DeleteRecord.
    DataSourceEditor(int request, const DataSourceRecord &record);

    // Reads the kinds and the firm's products; for a change applies the rules
    // once and locks the form when ledger documents use the source (with its
    // message). False when a statement failed (the stop window showed it).
    bool open();

    int request() const { return m_request; }
    const QList<SourceKindEntry> &kinds() const { return m_kinds; }
    const DataSourceRecord &record() const { return m_record; }
    const SourceOptions &options() const { return m_options; }
    bool locked() const { return m_locked; }
    bool exampleVisible() const { return m_request == 1; }
    bool example() const { return m_example; }

    void setName(const QString &name) { m_record.name = name; }
    void setDescription(const QString &description) { m_record.description = description; }
    void setKind(int kindId);
    void setPosted(int posted);
    void setShared(int shared);
    void setExample(bool example);
    void setSimplified(int simplified);

    // "Zapisz": the checks in order; on a failure its message is shown, the
    // focus to go to is returned in focus and nothing is written. Then the row
    // and, where the kind asks for it, the source's metabase in one
    // transaction, then the example schema. True when the form may close.
    bool save(Focus *focus = nullptr);
    // The delete request: refused while ledger documents use the source.
    bool remove();

    // The kind code of an id ("" when unknown).
    QString kindCode(int kindId) const;

private:
    void applyKindRules();
    void applyExampleRule();
    bool checks(Focus *focus);
    bool write();
    void createExampleSchema();

    int m_request;
    DataSourceRecord m_record;
    DataSourceRecord m_original;
    QList<SourceKindEntry> m_kinds;
    bool m_nox = false;
    bool m_kord2000 = false;
    bool m_pelt = false;
    bool m_locked = false;
    bool m_example = false;
    SourceOptions m_options;
};

// The window "Definicja źródła danych".
class DataSourceForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    DataSourceForm(DataSourceEditor &editor, Services services, QWidget *parent = nullptr);

    DataSourceEditor &editor() { return m_editor; }

    QLineEdit *nameEntry() const { return m_name; }
    QComboBox *kindList() const { return m_kind; }
    QRadioButton *unpostedOption() const { return m_unposted; }
    QRadioButton *postedOption() const { return m_posted; }
    QRadioButton *separateOption() const { return m_separate; }
    QRadioButton *sharedOption() const { return m_shared; }
    QGroupBox *cooperationGroup() const { return m_cooperation; }
    QCheckBox *exampleCheck() const { return m_example; }
    QCheckBox *simplifiedCheck() const { return m_simplified; }

protected:
    SaveResult save() override;
    void refused() override { showState(); }

private:
    void buildWidgets();
    void showState();

    DataSourceEditor &m_editor;
    bool m_showing = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QComboBox *m_kind = nullptr;
    QGroupBox *m_documents = nullptr;
    QRadioButton *m_unposted = nullptr;
    QRadioButton *m_posted = nullptr;
    QGroupBox *m_cooperation = nullptr;
    QRadioButton *m_separate = nullptr;
    QRadioButton *m_shared = nullptr;
    QCheckBox *m_example = nullptr;
    QCheckBox *m_simplified = nullptr;
    QLabel *m_lockNote = nullptr;
};

// The exported form: works on ZRD with the request in GLOBALREQUEST and leaves
// completed or cancelled in GLOBALRESPONSE.
void ZRODLADANYCH_UPD();

} // namespace lusor1
