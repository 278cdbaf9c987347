#pragma once

#include <QString>

#include <functional>

namespace platform::ui {

// F1 of every window opens its help topic through here. No help file ships
// with the program, so by default the user is told so.
class Help {
public:
    using Handler = std::function<void(const QString &topic)>;
    static void open(const QString &topic);
    static void setHandler(Handler handler);
};

} // namespace platform::ui
