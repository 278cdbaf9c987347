#pragma once

#include "platform/ui/Window.h"

#include <QList>

class QCheckBox;
class QLabel;
class QPushButton;

namespace lusor1 {

// The window "Dekretacja dokumentów" of quick posting: the documents marked
// in the four source-document browsers are copied into the buffer and posted
// with the current schema into a new transaction. The marks stay until they
// are posted or cleared with a line's "Wyczyść".
class QuickPostingWindow : public platform::ui::Window {
    Q_OBJECT
public:
    explicit QuickPostingWindow(Services services, QWidget *parent = nullptr);
    ~QuickPostingWindow() override;

    // Lines by position: 0 trade (201), 1 warehouse (202), 2 financial (203), 3 cash and bank (204).
    QLabel *info(int line) const { return m_info.value(line); }
    QCheckBox *setPostedBox() const { return m_setPosted; }
    QCheckBox *skipPostedBox() const { return m_skipPosted; }
    QPushButton *postButton() const { return m_post; }

    // After a browser of the line ended with the answer: the line's text.
    void showChosen(int line, bool confirmed);
    void folderClicked(int line);
    void clearClicked(int line);
    void postClicked();
    void closeClicked();

private:
    // The user's marks a line counts; -1 when they cannot be read.
    int markCount(int line) const;
    void showMarks(int line);

    QList<QLabel *> m_info;
    QCheckBox *m_setPosted = nullptr;
    QCheckBox *m_skipPosted = nullptr;
    QPushButton *m_post = nullptr;
    int m_date = 0;
    int m_time = 0;
};

void SZYBKI_IMPORT();

} // namespace lusor1
