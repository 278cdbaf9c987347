#pragma once

#include <QString>

#include <functional>

// The report library's server-message list: the signed-in user's KOMUNIKAT
// rows of one context, with their severity, place and text.
namespace kesta1 {

struct ServerMessage {
    QString severity; // TEKST6: "Błąd", "Ostrzeżenie", "Informacja"
    QString place;    // TEKST1
    QString text;     // TEKST2
};

// The rows the list shows, in the order they were written.
QList<ServerMessage> serverMessages(const QString &context);

// Shows the list and returns when the user closes it.
void KOMUNIKAT(const QString &context);

// Tests see what would be shown instead of a window; an empty handler restores the window.
using MessageListHandler = std::function<void(const QString &context)>;
void setMessageListHandler(MessageListHandler handler);

} // namespace kesta1
