/*
 * Builds the closing row shared by read-only windows, with the button and the Escape key ending
 * the window through the same call.
 */
#include "CloseButton.h"

#include "platform/ui/Window.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace lusor1 {

QPushButton *addCloseRow(platform::ui::Window &window, QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), &window);
    close->setToolTip(QStringLiteral("Esc"));
    // With the window as context object, the connection ends with it and the captured reference
    // cannot outlive it.
    QObject::connect(close, &QPushButton::clicked, &window, [&window] { window.closeWith(platform::ui::Completed); });
    buttons->addWidget(close);
    layout->addLayout(buttons);
    window.bindKey(QKeySequence(Qt::Key_Escape), [&window] { window.closeWith(platform::ui::Completed); });
    return close;
}

} // namespace lusor1
