/*
 * Reads the signed-in user's KOMUNIKAT rows of one context and shows them in a modal list.
 * KOMUNIKAT gives the context to an installed handler if there is one, and no query runs here
 * then; otherwise it fills its window from serverMessages, which can also be called alone.
 */
#include "MessageList.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kesta1 {

namespace {
MessageListHandler &handler()
{
    static MessageListHandler h;
    return h;
}
} // namespace

QList<ServerMessage> serverMessages(const QString &context)
{
    QList<ServerMessage> messages;
    platform::sql::Database *db = platform::sql::Database::current();
    if (!db)
        return messages;
    try {
        // The column order must follow the fields of ServerMessage, since the rows are turned into
        // messages by position: TEKST6 is the severity, TEKST1 the place, TEKST2 the text.
        const auto rows = db->select(QStringLiteral("SELECT TEKST6, TEKST1, TEKST2 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? "
                                                    "AND KONTEKST = ? ORDER BY ID_KOMUNIKATU"),
                                     {vessa::DANE_ID_UZYTKOWNIKA_NR, context});
        for (const auto &row : rows.rows)
            messages.append({row[0].toString(), row[1].toString(), row[2].toString()});
    } catch (const platform::sql::SqlError &e) {
        // The error is shown here and goes no further, so after a failed query KOMUNIKAT still
        // opens its window, with an empty list.
        platform::ui::warning(e.text());
    }
    return messages;
}

void KOMUNIKAT(const QString &context)
{
    if (handler()) {
        handler()(context);
        return;
    }
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("Komunikat"));
    dialog.setWindowTitle(QStringLiteral("Komunikaty"));
    auto *list = new QTreeWidget(&dialog);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Rodzaj"), QStringLiteral("Dotyczy"), QStringLiteral("Komunikat")});
    for (const ServerMessage &m : serverMessages(context))
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{m.severity, m.place, m.text}));
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Qt gives the Close button the reject role, so its click arrives as rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(640, 320);
    dialog.exec();
}

void setMessageListHandler(MessageListHandler h) { handler() = std::move(h); }

} // namespace kesta1
