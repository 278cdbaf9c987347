#pragma once

#include <QString>

#include <memory>

class QLabel;
class QWidget;

namespace lusor1 {

// A small window with a text and the wait cursor while a long server call runs.
class BusyNote {
public:
    // With a title the note is a titled window (the stages of an import).
    explicit BusyNote(const QString &text, QWidget *parent = nullptr, const QString &title = {});
    ~BusyNote();
    BusyNote(const BusyNote &) = delete;
    BusyNote &operator=(const BusyNote &) = delete;

    void setText(const QString &title, const QString &text);

private:
    std::unique_ptr<QWidget> m_window;
    QLabel *m_label = nullptr;
};

} // namespace lusor1
