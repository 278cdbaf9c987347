/*
 * Holds the library's shared state and ties its start and stop to the product frame. LUSOR1_INIT
 * and LUSOR1_KILL go through one frame object, which is given the init and kill entries of six
 * other libraries and the routine that clears this one's data. The queues and GLO_ values are
 * shared by all threads, while the error status and text exist once per thread.
 */
#include "LibraryFrame.h"

#include "WindowServices.h"

#include "product/kesta1/Kesta1.h"
#include "product/ormit/Ormit.h"
#include "product/pirud/Pirud.h"
#include "product/quidel/Quidel.h"
#include "product/selvik/Selvik.h"
#include "product/vessa/Vessa.h"

#include <memory>

namespace lusor1 {

int GLO_ID_ZRODLA = 0;
int GLO_ID_ZRODLA_SCHEMATOW = 0;
qint64 GLO_WATEK_PARAMGLOFIRMY = 0;

namespace {

QList<LibraryQueue> &queues()
{
    // Built on first use, so code running during static initialisation can already reach it.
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
// Each thread gets its own copy, the text starting as 300 blanks; clearLibraryData leaves it
// alone.
thread_local ThreadData t_data;

void clearLibraryData()
{
    GLO_ID_ZRODLA = 0;
    GLO_ID_ZRODLA_SCHEMATOW = 0;
    GLO_WATEK_PARAMGLOFIRMY = 0;
    for (LibraryQueue &queue : queues())
        queue.free();
}

} // namespace

product::LibraryFrame &libraryFrame()
{
    // The lambda reads t_data when called, so it yields the status of the calling thread, not of
    // the one that built the frame.
    static product::LibraryFrame f({ErrorManager, IniManager, LibraryInitDone, LibraryKillDone, [] { return &t_data.status; },
                                    {{vessa::VESSA_INIT, vessa::VESSA_KILL}, {ormit::ORMIT_INIT, ormit::ORMIT_KILL},
                                     {kesta1::KESTA1_INIT, kesta1::KESTA1_KILL}, {quidel::QUIDEL_INIT, quidel::QUIDEL_KILL},
                                     {pirud::PIRUD_INIT, pirud::PIRUD_KILL}, {selvik::SELVIK_INIT, selvik::SELVIK_KILL}},
                                    clearLibraryData});
    return f;
}

void LibraryQueue::clearBuffer()
{
    // Leaves fieldCount invalid QVariants rather than an empty list, so field positions can still
    // be indexed.
    buffer = QVariantList(fieldCount);
}

void LibraryQueue::free()
{
    records.clear();
    clearBuffer();
}

QList<LibraryQueue> &libraryQueues() { return queues(); }

// The name must match exactly, case included; an unknown one ends the program through qFatal, so
// callers get no failure to check.
LibraryQueue &libraryQueue(const QString &name)
{
    for (LibraryQueue &queue : queues())
        if (queue.name == name)
            return queue;
    qFatal("Unknown library queue %s", qPrintable(name));
}

// Both references belong to the calling thread and die with it, so they must not be kept for
// another thread.
platform::ui::ErrorStatusClass &threadErrorStatus() { return t_data.status; }
QString &threadText() { return t_data.text; }

platform::ui::Window::Services windowServices() { return libraryFrame().windowServices(); }

void LUSOR1_INIT(ErrorClass *errors, INIClass *settings) { libraryFrame().start(errors, settings); }
void LUSOR1_KILL() { libraryFrame().stop(); }

// Loaded with the program and unloaded at its end.
static const product::LibraryLifetime g_lifetime(libraryFrame, QStringLiteral("lusor1"), QStringLiteral("LUSOR1"));

} // namespace lusor1
