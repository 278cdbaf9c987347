#pragma once

#include "DocumentTypeForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/Dialogs.h"

#include <QList>
#include <QString>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <memory>

class QGroupBox;
class QListWidget;
class QPushButton;
class QStandardItemModel;

namespace platform::sql {
struct Rows;
}

namespace lusor1 {

class SortHeaderClass;

// What the windows of a source's meta layer share: the user's work rows of
// value lists, the check of typed formulas, the formula editors reached by
// name, the two lists of posting kinds and the in-memory lists of the meta
// window.

// What an exported form of these windows starts with: the request taken from
// GLOBALREQUEST (cleared) and the response preset to cancelled; 0 without a database.
int takeFormRequest();
// Insert, change or view: a request that opens the form.
bool opensForm(int request);
// The source a meta window opens on: the given one, else the current one;
// false (and the user told why) when there is none.
bool metaWindowSource(qint64 *source);

// Runs the form on the editor of a record buffer and keeps the edited record
// in the buffer when the form completed.
template <typename Form, typename Editor, typename Record, typename... FormArguments>
void runRecordForm(Editor &editor, Record &buffer, FormArguments &&...arguments)
{
    Form form(editor, std::forward<FormArguments>(arguments)..., windowServices());
    form.run();
    if (vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        buffer = editor.record();
}

// The refusal of a form's check: the user told why, the field to focus named.
template <typename Focus>
class Refusal {
public:
    explicit Refusal(Focus *focus) : m_focus(focus)
    {
        if (m_focus)
            *m_focus = Focus::None;
    }
    bool operator()(const QString &text, Focus where) const
    {
        platform::ui::information(text);
        if (m_focus)
            *m_focus = where;
        return false;
    }

private:
    Focus *m_focus;
};

// The exported form of a document type's amount or description types
// (GLOBALREQUEST insert, change or view on the record buffer; the node's list
// of posting kinds). A request that no list prepared opens the meta window,
// whose list opens the form.
void openTypeForm(const std::function<void(int request)> &open);
ExportRegistrar typeFormExport(const QString &name, void (*form)(qint64 documentType, const QString &postingKinds));

// Ctrl+H in a form: the focused field gets its value back from the last saved
// record (nothing while none was saved in this thread or the form only shows).
using FieldRecall = QList<QPair<QWidget *, std::function<void()>>>;
void bindFieldRecall(platform::ui::Window &form, const bool &haveSaved, FieldRecall fields);

// Drops every work row of value lists of the signed-in user; false when the statement failed.
bool clearValueWorkRows();

// A formula holds one SQL text: ";" would end it and start another statement.
bool formulaHasSeparator(const QString &formula);
inline const QString kFormulaSeparatorRefused = QStringLiteral("Formuła nie może zawierać znaku średnika (;)!");

// Runs a formula editor of the library by its exported name; true with the
// edited text when the user confirmed it. An editor not in this build says so.
bool editFormula(const QString &editor, const QStringList &arguments, QString *text);

// "Dostępne typy" and "Wybrane typy" with the arrows between them, over the
// lists of a kind-list mover.
class KindMoverBox {
public:
    KindMoverBox(const QString &title, DocumentTypeEditor::KindLists &lists, QWidget *parent);
    QGroupBox *box() const { return m_box; }
    QListWidget *available() const { return m_available; }
    QListWidget *chosen() const { return m_chosen; }
    QPushButton *chooseButton() const { return m_right; }
    QPushButton *releaseButton() const { return m_left; }
    void show();
    // The highlighted entries of the controls into the lists.
    void take();
    void setEnabled(bool enabled);

private:
    DocumentTypeEditor::KindLists &m_lists;
    QGroupBox *m_box = nullptr;
    QListWidget *m_available = nullptr;
    QListWidget *m_chosen = nullptr;
    QPushButton *m_right = nullptr;
    QPushButton *m_left = nullptr;
};

// A column of a meta list: its caption, the field the statement reads, the
// runtime picture and the width in characters (0: read, not shown). Flags show as a box.
struct MetaColumn {
    QString caption;
    QString field;
    QString picture = QStringLiteral("@s50");
    int width = 20;
    enum Show { Text, Box, YesNo } show = Text;
    QString tip; // the header's tooltip
};

// A list of a few rows read at once by one statement with bound values: the
// key first, then the columns. Every second row has the background RGB
// 247,247,247; a header may sort it, its order kept under the window's name.
class MetaList : public QTableView {
    Q_OBJECT
public:
    MetaList(QList<MetaColumn> columns, QWidget *parent = nullptr);
    ~MetaList() override;

    void setQuery(const QString &sql) { m_sql = sql; }
    // Reads the rows with these values; the current row stays on its key when
    // it is still listed. False when the statement failed (the stop window showed it).
    bool load(const QVariantList &values);
    // No rows, without reading.
    void clearRows();
    qint64 currentId() const;
    void setCurrentId(qint64 id);
    int rows() const;
    QVariant value(int row, int column) const;
    QVariant currentValue(int column) const;
    QStandardItemModel *rowModel() const { return m_model; }

    // Header clicks sort the list; the order is restored and saved under the
    // window's procedure name and the list's number (not kept without a
    // name). The columns of the fields named last never sort.
    void sortByHeader(const QString &procedureName, int listNumber, const QStringList &unsortedFields = {});
    SortHeaderClass *sortHeader() const { return m_sort.get(); }

private:
    void fill(const platform::sql::Rows &rows);
    void colourRows();

    QList<MetaColumn> m_columns;
    QString m_sql;
    QVariantList m_values;
    QStandardItemModel *m_model = nullptr;
    std::unique_ptr<SortHeaderClass> m_sort;
};

} // namespace lusor1
