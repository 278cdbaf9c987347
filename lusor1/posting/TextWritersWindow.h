#pragma once

#include "platform/ui/BrowseWindow.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// "Lusor 2 - Autorzy tekstów schematów": the texts and choices of the firm's
// posting schemas (formulas, conditions, parameter and action definitions,
// procedures, the choices that pick a type or a kind) whose writer is
// another role than the owner of the program's tables, or not known (after
// an upgrade of the program), each where its window shows it. A run holds a
// procedure to the rights of every writer of what it holds; the owner reads
// a text here and takes those it chooses as its own in one step (marked
// rows, else the current one), after which the program runs them with the
// owner's rights, as if the owner had typed them. Only the owner may; a
// text that changed since the list showed it is taken by no one.
class TextWritersWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    // source: the data source whose schemas are listed (with the procedures
    // of no source), 0 for every source of the firm.
    TextWritersWindow(qint64 source, Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *list() const { return m_list; }
    QComboBox *writerFilter() const { return m_writers; }
    QPlainTextEdit *detail() const { return m_detail; }

    void request(int) override {}
    void closeClicked() override { closeWith(platform::ui::Completed); }

    // "Przejmij jako własne": asks, then takes the marked rows (the current
    // one when none is marked) as the owner's own; false when nothing was taken.
    bool takeOver();
    void showCurrent();
    void refilter();

private:
    platform::ui::BrowseList *m_list = nullptr;
    QComboBox *m_writers = nullptr;
    QPlainTextEdit *m_detail = nullptr;
    qint64 m_source = 0;
};

// The exported window for the firm in use; source 0: every source.
void AUTORZYTEKSTOW(qint64 source);

} // namespace lusor1
