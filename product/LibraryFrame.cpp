/*
 * Builds a library's managers, publishes them through the pointer references the library handed
 * over, and withdraws them again. A LibraryLifetime object drives this: its constructor loads the
 * frame and registers the start and stop entries, and its destructor unloads it. Between those
 * points start may replace the published pointers with a host's managers, while the owned objects
 * live on underneath. Windows are therefore given the pointers in use, not the owned objects.
 */
#include "LibraryFrame.h"

#include "product/vessa/Vessa.h"

#include "platform/runtime/ExportTable.h"
#include "platform/ui/TabNavigator.h"

namespace product {

LibraryFrame::LibraryFrame(Library library) : m_library(std::move(library)) {}

void LibraryFrame::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // Cleared on each load, so start and stop each work once more after an unload and a reload.
    m_library.initDone = false;
    m_library.killDone = false;
    if (m_library.clearData)
        m_library.clearData();
    m_fuzzy = std::make_unique<platform::ui::FuzzyClass>();
    m_errors = std::make_unique<ErrorClass>();
    m_settings = std::make_unique<INIClass>();
    // Comes last because initGlobals dereferences the three objects built above.
    initGlobals();
}

void LibraryFrame::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    // Has to run before the resets: it still calls the managers, and it nulls the published
    // pointers that would otherwise dangle.
    killGlobals();
    m_settings.reset();
    m_errors.reset();
    m_fuzzy.reset();
    if (m_library.clearData)
        m_library.clearData();
}

void LibraryFrame::initGlobals()
{
    m_errors->init(m_library.threadStatus());
    m_settings->init(vessa::GGG_SCIEZKA_SET, 0, 0);
    m_library.iniManager = m_settings.get();
    if (!m_library.errorManager)
        m_library.errorManager = m_errors.get();
    m_fuzzy->init();
    m_fuzzy->setOption(1, 1);
    m_fuzzy->setOption(2, 0);
    vessa::XTOOLTIP.init(2, QStringLiteral("Help"), 1);
}

void LibraryFrame::killGlobals()
{
    // The managers go away with the library; the data library's objects must not keep reporting to them.
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, nullptr);
    vessa::XTOOLTIP.kill();
    m_fuzzy->kill();
    m_settings->kill();
    m_library.iniManager = nullptr;
    m_library.errorManager = nullptr;
}

void LibraryFrame::start(ErrorClass *errors, INIClass *settings)
{
    if (m_library.initDone)
        return;
    // Set before the siblings run, so a sibling that calls start again returns at once instead of
    // recursing.
    m_library.initDone = true;
    if (errors)
        m_library.errorManager = errors;
    if (settings)
        m_library.iniManager = settings;
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, m_library.errorManager);
    for (const Sibling &sibling : m_library.siblings)
        sibling.init(errors, settings);
}

void LibraryFrame::stop()
{
    if (m_library.killDone)
        return;
    // Stopping leaves the managers and their pointers in place; killGlobals withdraws them.
    m_library.killDone = true;
    for (const Sibling &sibling : m_library.siblings)
        sibling.kill();
}

platform::ui::Window::Services LibraryFrame::windowServices() const
{
    platform::ui::Window::Services services;
    services.settings = m_library.iniManager;
    services.errors = m_library.errorManager;
    services.tooltips = &vessa::XTOOLTIP;
    services.response = &vessa::GLOBALRESPONSE;
    services.navigation = [](platform::ui::Window &window) {
        auto navigator = std::make_unique<platform::ui::TabNavigatorClass>(&window);
        // The list is read when the window runs this function, so controls must be registered with
        // keepOwnKeys before then. An entry whose control has been deleted reads as null and is
        // skipped.
        for (const auto &control : window.ownKeyControls())
            if (control)
                navigator->ExcludeControl(control);
        navigator->Init(0);
        window.setNavigation(std::move(navigator));
    };
    return services;
}

LibraryLifetime::LibraryLifetime(LibraryFrame &(*frame)(), const QString &exportTable, const QString &entryPrefix) : m_frame(frame)
{
    m_frame().load();
    platform::runtime::ExportTable &table = platform::runtime::exportTableOf(exportTable);
    // The entries capture the function pointer by value, not this object.
    table.add(entryPrefix + QStringLiteral(":INIT"), [frame] { frame().start(nullptr, nullptr); });
    table.add(entryPrefix + QStringLiteral(":KILL"), [frame] { frame().stop(); });
}

LibraryLifetime::~LibraryLifetime() { m_frame().unload(); }

} // namespace product
