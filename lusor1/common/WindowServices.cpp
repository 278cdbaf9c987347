#include "WindowServices.h"

#include "LibraryFrame.h"
#include "TabNavigator.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"

namespace lusor1 {

platform::ui::Window::Services windowServices()
{
    platform::ui::Window::Services services;
    services.settings = IniManager;
    services.errors = ErrorManager;
    services.tooltips = &vessa::XTOOLTIP;
    services.response = &vessa::GLOBALRESPONSE;
    services.navigation = [](platform::ui::Window &window) {
        auto navigator = std::make_unique<TabNavigatorClass>(&window);
        for (const auto &control : window.ownKeyControls())
            if (control)
                navigator->ExcludeControl(control);
        navigator->Init(0);
        window.setNavigation(std::move(navigator));
    };
    return services;
}

platform::sql::Database &db() { return *platform::sql::Database::current(); }

} // namespace lusor1
