#include "LibraryFrame.h"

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

struct LibraryObjects {
    std::unique_ptr<platform::ui::FuzzyClass> fuzzy;
    std::unique_ptr<ErrorClass> errors;
    std::unique_ptr<INIClass> settings;
};
LibraryObjects g_objects;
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

ErrorClass *libraryErrorManager() { return g_objects.errors.get(); }
INIClass *libraryIniManager() { return g_objects.settings.get(); }
platform::ui::FuzzyClass *libraryFuzzyMatcher() { return g_objects.fuzzy.get(); }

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
    g_objects.fuzzy = std::make_unique<platform::ui::FuzzyClass>();
    g_objects.errors = std::make_unique<ErrorClass>();
    g_objects.settings = std::make_unique<INIClass>();
    DllGlobalsInit();
}

void DllGlobalsInit()
{
    g_objects.errors->init(&threadErrorStatus());
    g_objects.settings->init(vessa::GGG_SCIEZKA_SET, 0, 0);
    IniManager = g_objects.settings.get();
    if (!ErrorManager)
        ErrorManager = g_objects.errors.get();
    g_objects.fuzzy->init();
    g_objects.fuzzy->setOption(1, 1);
    g_objects.fuzzy->setOption(2, 0);
    vessa::XTOOLTIP.init(2, QStringLiteral("Help"), 1);
}

void DllGlobalsKill()
{
    // The managers go away with the library; the data library's objects must not keep reporting to them.
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, nullptr);
    vessa::XTOOLTIP.kill();
    g_objects.fuzzy->kill();
    g_objects.settings->kill();
    IniManager = nullptr;
    ErrorManager = nullptr;
}

void DllGlobalDataKill()
{
    if (!g_loaded)
        return;
    g_loaded = false;
    DllGlobalsKill();
    g_objects.settings.reset();
    g_objects.errors.reset();
    g_objects.fuzzy.reset();
    for (LibraryQueue &queue : queues())
        queue.free();
}

void LUSOR1_INIT(ErrorClass *errors, INIClass *settings)
{
    if (LibraryInitDone)
        return;
    LibraryInitDone = true;
    if (errors)
        ErrorManager = errors;
    if (settings)
        IniManager = settings;
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, ErrorManager);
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

} // namespace lusor1
