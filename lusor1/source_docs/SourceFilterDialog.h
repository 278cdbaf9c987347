#pragma once

#include "FilterControls.h"
#include "SourceMarking.h"

#include "platform/ui/RecordForm.h"

#include <QGridLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lusor1 {

// The frame of the trade and warehouse filter dialogs: a page "&1) Dane
// podstawowe" whose grid the dialog fills, then "Czyść ustawienia",
// "Zatwierdź" and "Anuluj". The dialog starts from the remembered settings;
// confirmed, they make the list's condition and are remembered again.
template <typename Settings>
class SourceFilterDialog : public platform::ui::RecordForm {
public:
    Settings &settings() { return m_settings; }
    SqlCondition result() const { return m_result; }
    void clearClicked()
    {
        m_settings = cleared();
        showSettings();
    }

protected:
    SourceFilterDialog(QString procedureName, const QString &title, Settings &remembered, Services services, QWidget *parent)
        : platform::ui::RecordForm(std::move(procedureName), std::move(services), parent), m_remembered(remembered), m_settings(remembered)
    {
        setWindowTitle(title);
        m_layout = new QVBoxLayout(this);
        m_tabs = new QTabWidget(this);
        m_page = new QWidget(m_tabs);
        m_grid = new QGridLayout(m_page);
    }

    QWidget *page() const { return m_page; }
    QGridLayout *grid() const { return m_grid; }
    // "Stan zaksięgowania dokumentów" on the page, its choice in m_posted.
    QGroupBox *postedGroup(const QString &postedCaption) { return newPostedGroup(postedCaption, &m_posted, m_page); }
    // Once the page is filled: the buttons under it, then the settings shown.
    void finish()
    {
        m_tabs->addTab(m_page, QStringLiteral("&1) Dane podstawowe"));
        m_layout->addWidget(m_tabs);
        addClearButton(this, m_layout, [this] { clearClicked(); });
        addSaveCancel(m_layout, QStringLiteral("Zatwierdź"), QStringLiteral("Anuluj"));
        showSettings();
    }

    // What "Czyść ustawienia" brings back.
    virtual Settings cleared() const { return {}; }
    virtual void showSettings() = 0;
    virtual void takeControls() = 0;
    // The control whose entry stops the confirmation (the dialog has told why), or none.
    virtual QWidget *refusal() { return nullptr; }
    virtual SqlCondition condition() const = 0;
    // The confirmed settings, kept for the next opening and the silent call.
    virtual void remember() { m_remembered = m_settings; }

    SaveResult save() override
    {
        takeControls();
        if (QWidget *refused = refusal())
            return SaveResult::refused(refused);
        m_result = condition();
        remember();
        return SaveResult::saved();
    }

    Settings &m_remembered;
    Settings m_settings;
    QButtonGroup *m_posted = nullptr;

private:
    QVBoxLayout *m_layout = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_page = nullptr;
    QGridLayout *m_grid = nullptr;
    SqlCondition m_result;
};

} // namespace lusor1
