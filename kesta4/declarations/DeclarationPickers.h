#pragma once

#include "platform/ui/BrowseWindow.h"

namespace platform::ui {
class BrowseList;
}

namespace kesta4::declarations {

// A list of the signed-in firm's seat addresses or tax offices to pick one
// from for a declaration's identification part; changes nothing.
class DeclarationPicker : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    enum Kind { SeatAddress, TaxOffice };
    DeclarationPicker(Kind kind, int firm, Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *rows() const { return m_list; }
    QPushButton *chooser() const { return m_choose; }
    // The chosen row's id; 0 until "Wybierz".
    qint64 chosen() const { return m_chosen; }

    void request(int) override {}
    void choose() override;

private:
    platform::ui::BrowseList *m_list = nullptr;
    QPushButton *m_choose = nullptr;
    qint64 m_chosen = 0;
};

// The id of the chosen ADRESY_FIRMY row (type 'S'), 0 when closed without a choice.
int WYBIERZ_ADRES_DEKLAR();
// The id of the chosen URZEDY_FIRMY row (type 'US'), 0 when closed without a choice.
int WYBIERZ_URZAD_DEKLAR();

} // namespace kesta4::declarations
