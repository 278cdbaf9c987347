#pragma once

class QBoxLayout;
class QPushButton;

namespace platform::ui {
class Window;
}

namespace lusor1 {

// The closing row of a read-only window: a stretch, then "Zamknij" (Esc), which
// closes the window as completed; Esc does the same. Added to the layout.
QPushButton *addCloseRow(platform::ui::Window &window, QBoxLayout *layout);

} // namespace lusor1
