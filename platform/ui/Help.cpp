/*
 * Passes a help topic to the handler set by setHandler(), or shows a message naming the topic
 * while none is set.
 */
#include "Help.h"

#include "Dialogs.h"

namespace platform::ui {

namespace {
Help::Handler &handler()
{
    static Help::Handler h;
    return h;
}
} // namespace

void Help::open(const QString &topic)
{
    if (handler()) {
        handler()(topic);
        return;
    }
    information(QStringLiteral("Pomoc do programu nie jest zainstalowana.|Temat: %1").arg(topic));
}

void Help::setHandler(Handler h) { handler() = std::move(h); }

} // namespace platform::ui
