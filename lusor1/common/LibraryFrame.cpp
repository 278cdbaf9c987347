#include "LibraryFrame.h"

#include "Exports.h"

#include "product/kesta1/Kesta1.h"
#include "product/ormit/Ormit.h"
#include "product/pirud/Pirud.h"
#include "product/quidel/Quidel.h"
#include "product/selvik/Selvik.h"
#include "product/vessa/Vessa.h"

#include <memory>

namespace lusor1 {

ErrorClass *ErrorManager = nullptr;
INIClass *IniManager = nullptr;
bool LibraryInitDone = false;
bool LibraryKillDone = false;

int GLO_ID_ZRODLA = 0;
int GLO_ID_ZRODLA_SCHEMATOW = 0;
qint64 GLO_WATEK_PARAMGLOFIRMY = 0;

namespace {

LibraryObjects g_objects(ErrorManager, IniManager);
bool g_loaded = false;

QList<LibraryQueue> &queues()
{
    static QList<LibraryQueue> list{
        {QStringLiteral("QADRESPRAC"), 18, 449}, {QStringLiteral("QMPK"), 9, 201},  {QStringLiteral("QBTW"), 3, 26},
        {QStringLiteral("QBT"), 10, 50},         {QStringLiteral("QV"), 28, 425},   {QStringLiteral("QR"), 14, 195},
        {QStringLiteral("QPD"), 11, 189},        {QStringLiteral("QND"), 13, 166},  {QStringLiteral("QKH"), 13, 384},
        {QStringLiteral("QPRAC"), 16, 373},      {QStringLiteral("QST"), 6, 153},   {QStringLiteral("QPK"), 11, 168},
        {QStringLiteral("BDOK"), 3, 432},        {QStringLiteral("TXM"), 4, 100}};
    return list;
}

struct ThreadData {
    platform::ui::ErrorStatusClass status;
    QString text = QString(300, QLatin1Char(' '));
};
thread_local ThreadData t_data;

// The library is loaded with the program and unloaded at its end.
struct LibraryLifetime {
    LibraryLifetime() { DllGlobalDataInit(); }
    ~LibraryLifetime() { DllGlobalDataKill(); }
};
const LibraryLifetime g_lifetime;

} // namespace

void LibraryQueue::clearBuffer()
{
    buffer = QVariantList(fieldCount);
}

void LibraryQueue::free()
{
    records.clear();
    clearBuffer();
}

QList<LibraryQueue> &libraryQueues() { return queues(); }

LibraryQueue &libraryQueue(const QString &name)
{
    for (LibraryQueue &queue : queues())
        if (queue.name == name)
            return queue;
    qFatal("Unknown library queue %s", qPrintable(name));
}

platform::ui::ErrorStatusClass &threadErrorStatus() { return t_data.status; }
QString &threadText() { return t_data.text; }

ErrorClass *libraryErrorManager() { return g_objects.errors(); }
INIClass *libraryIniManager() { return g_objects.settings(); }
platform::ui::FuzzyClass *libraryFuzzyMatcher() { return g_objects.fuzzy(); }

void LibraryObjects::construct()
{
    m_fuzzy = std::make_unique<platform::ui::FuzzyClass>();
    m_errors = std::make_unique<ErrorClass>();
    m_settings = std::make_unique<INIClass>();
}

void LibraryObjects::init(platform::ui::ErrorStatusClass *status)
{
    m_errors->init(status);
    m_settings->init(vessa::GGG_SCIEZKA_SET, 0, 0);
    m_iniManager = m_settings.get();
    if (!m_errorManager)
        m_errorManager = m_errors.get();
    m_fuzzy->init();
    m_fuzzy->setOption(1, 1);
    m_fuzzy->setOption(2, 0);
    vessa::XTOOLTIP.init(2, QStringLiteral("Help"), 1);
}

void LibraryObjects::start(ErrorClass *errors, INIClass *settings)
{
    if (errors)
        m_errorManager = errors;
    if (settings)
        m_iniManager = settings;
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, m_errorManager);
}

void LibraryObjects::kill()
{
    // The managers go away with the library; the data library's objects must not keep reporting to them.
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, nullptr);
    vessa::XTOOLTIP.kill();
    m_fuzzy->kill();
    m_settings->kill();
    m_iniManager = nullptr;
    m_errorManager = nullptr;
}

void LibraryObjects::destroy()
{
    m_settings.reset();
    m_errors.reset();
    m_fuzzy.reset();
}

void DllGlobalDataInit()
{
    if (g_loaded)
        return;
    g_loaded = true;
    LibraryInitDone = false;
    LibraryKillDone = false;
    GLO_ID_ZRODLA = 0;
    GLO_ID_ZRODLA_SCHEMATOW = 0;
    GLO_WATEK_PARAMGLOFIRMY = 0;
    for (LibraryQueue &queue : queues())
        queue.free();
    g_objects.construct();
    DllGlobalsInit();
}

void DllGlobalsInit() { g_objects.init(&threadErrorStatus()); }

void DllGlobalsKill() { g_objects.kill(); }

void DllGlobalDataKill()
{
    if (!g_loaded)
        return;
    g_loaded = false;
    DllGlobalsKill();
    g_objects.destroy();
    for (LibraryQueue &queue : queues())
        queue.free();
}

void LUSOR1_INIT(ErrorClass *errors, INIClass *settings)
{
    if (LibraryInitDone)
        return;
    LibraryInitDone = true;
    g_objects.start(errors, settings);
    vessa::VESSA_INIT(errors, settings);
    ormit::ORMIT_INIT(errors, settings);
    kesta1::KESTA1_INIT(errors, settings);
    quidel::QUIDEL_INIT(errors, settings);
    pirud::PIRUD_INIT(errors, settings);
    selvik::SELVIK_INIT(errors, settings);
}

void LUSOR1_KILL()
{
    if (LibraryKillDone)
        return;
    LibraryKillDone = true;
    vessa::VESSA_KILL();
    ormit::ORMIT_KILL();
    kesta1::KESTA1_KILL();
    quidel::QUIDEL_KILL();
    pirud::PIRUD_KILL();
    selvik::SELVIK_KILL();
}

namespace {

// Opened by name the entries have no managers to hand over: the library keeps its own.
const ExportRegistrar exportInit(QStringLiteral("LUSOR1:INIT"), [] { LUSOR1_INIT(nullptr, nullptr); });
const ExportRegistrar exportKill(QStringLiteral("LUSOR1:KILL"), [] { LUSOR1_KILL(); });

} // namespace

} // namespace lusor1
