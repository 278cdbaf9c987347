#pragma once

#include "platform/ui/Window.h"

#include <memory>

class QLabel;
class QPushButton;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

class TabNavigatorClass;

// The log of the last metabase update (QJD_TABELA_AKTUALIZACJI), read only.
class UpdateHistoryWindow : public platform::ui::Window {
    Q_OBJECT
public:
    // mode 1: an update has just been performed; the title and the heading say so.
    UpdateHistoryWindow(int mode, Services services, QWidget *parent = nullptr);
    ~UpdateHistoryWindow() override;

    platform::ui::BrowseList *list() const { return m_list; }
    QLabel *heading() const { return m_heading; }
    void closeClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<TabNavigatorClass> m_navigator;
    platform::ui::BrowseList *m_list = nullptr;
    QLabel *m_heading = nullptr;
    QPushButton *m_close = nullptr;
    int m_request = 0;
};

void WYKONANEAKTUALIZACJE(int mode);

} // namespace lusor1
