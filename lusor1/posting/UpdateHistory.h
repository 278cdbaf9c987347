#pragma once

#include "platform/ui/BrowseWindow.h"


class QLabel;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// The log of the last metabase update (QJD_TABELA_AKTUALIZACJI), read only.
class UpdateHistoryWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    // mode 1: an update has just been performed; the title and the heading say so.
    UpdateHistoryWindow(int mode, Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *list() const { return m_list; }
    QLabel *heading() const { return m_heading; }
    void request(int) override {}
    void closeClicked() override;

private:
    platform::ui::BrowseList *m_list = nullptr;
    QLabel *m_heading = nullptr;
    int m_request = 0;
};

void WYKONANEAKTUALIZACJE(int mode);

} // namespace lusor1
