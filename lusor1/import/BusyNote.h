#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace lusor1 {

// A small window with a text and the wait cursor while a long server call runs.
class BusyNote {
public:
    explicit BusyNote(const QString &text, QWidget *parent = nullptr);
    ~BusyNote();
    BusyNote(const BusyNote &) = delete;
    BusyNote &operator=(const BusyNote &) = delete;

private:
    std::unique_ptr<QWidget> m_window;
};

} // namespace lusor1
