#pragma once

#include "DataSourceForm.h"

#include "platform/ui/BrowseWindow.h"

#include <QString>

class QPushButton;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// What the data-sources browser does with the firm's sources, without widgets.
class DataSourceList {
public:
    // Reads the ids of the kinds NW, VW and PW and the firm's products; false
    // when a statement failed (the stop window showed it).
    bool load();

    // The list's own condition and the filter that hides shared-database
    // sources of the products the firm does not use ("+…"; empty when it uses all).
    QString condition() const;
    QString filter() const;
    static QString moduleFilter(int nwKind, int vwKind, int pwKind, bool nox, bool kord2000, bool pelt);
    static QString helpTopic();

    // A source that delivers unposted documents of a kind whose text holds "NW".
    static bool canUpdateMetabase(const DataSourceRecord &source, const QString &kindText);

    // The default mark: set on this source and cleared on the firm's other
    // sources of the same kind and flags, or cleared when it was set.
    bool toggleDefault(qint64 source);
    // "Wybierz": the source becomes the current one.
    static void select(qint64 source);
    // "Aktualizuj" and "Ostatnia aktualizacja".
    void updateMetabase(qint64 source);
    static void showLastUpdate();
    // Ctrl+G: the source's import views anew; Ctrl+P: the export procedures of
    // a shared-database source. False when nothing was done.
    bool regenerateViews(qint64 source);
    bool regenerateExportProcedures(qint64 source);
    // Opens the form with the request on the source; the form's response.
    static int edit(int request, qint64 source);

private:
    int m_nwKind = 0;
    int m_vwKind = 0;
    int m_pwKind = 0;
    bool m_nox = true;
    bool m_kord2000 = true;
    bool m_pelt = true;
};

// The window "Źródła danych".
class DataSourcesBrowser : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    // selecting: the "Wybierz" button is shown and Enter chooses.
    DataSourcesBrowser(DataSourceList &logic, bool selecting, Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *list() const { return m_list; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *lastUpdateButton() const { return m_lastUpdate; }
    // The selected row as a record; an empty one when no row is selected.
    DataSourceRecord current() const;

    void request(int request) override;
    void choose() override;
    void defaultClicked();
    void updateClicked();
    void regenerateViews();
    void regenerateExportProcedures();
    // Makes the row of the source the selected one (the first row when it is not listed).
    void moveTo(qint64 source);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void refresh();
    void updateButtons();

    DataSourceList &m_logic;
    bool m_selecting;
    platform::ui::BrowseList *m_list = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_default = nullptr;
    QPushButton *m_lastUpdate = nullptr;
    QPushButton *m_update = nullptr;
};

// The exported browser; mode "0" only lists, any other mode lets the user choose.
void ZRODLADANYCH_BRW(const QString &mode);

} // namespace lusor1
