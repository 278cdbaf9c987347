/*
 * Shows the signed-in user's KOMUNIKAT messages of one context, filtered by severity, in three
 * variants of the same window. MessageViewerLogic does the counting and reading, while
 * MessageViewer builds the widgets, counts once when it is created and reads the rows again
 * whenever a severity box is switched. showServerMessages joins the two and returns the window's
 * result, unless a handler has been installed to answer instead. The exported procedures each call
 * it with their own kind, and the registrars make them callable by name.
 */
#include "MessageViewer.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

const QString kBudgetContext = QStringLiteral("SprBtXML");

// The fixed texts of one window kind. They are narrow strings holding Polish letters, so title and
// prompt have to be read as UTF-8; procedure is plain ASCII and serves as the window's name.
struct Instance {
    const char *procedure;
    const char *title;
    const char *prompt;
};

const Instance &instanceOf(MessageViewerKind kind)
{
    static const Instance instances[] = {
        {"LogDiagnostyki", "Diagnostyka", "Diagnostyka poprawności dokumentów"},
        {"LogSprSchemat", "Diagnostyka", "Diagnostyka poprawności schematu księgowania"},
        {"WalEksportXMLSprBudzet", "Eksport XML", "Eksport XML sprawozdania budżetowego - walidacja"},
    };
    // The kind's numeric value is the index, so the table must keep the order of
    // MessageViewerKind, and a new kind needs an entry of its own.
    return instances[int(kind)];
}

} // namespace

// The budget kind ignores the context passed in and uses its fixed one, so callers may give an
// empty string. Blanks are clipped and the rest cut to 20 characters here, once, so that counting
// and reading compare KONTEKST with the same value.
MessageViewerLogic::MessageViewerLogic(MessageViewerKind kind, const QString &context)
    : m_kind(kind), m_context(clipped(kind == MessageViewerKind::BudgetExport ? kBudgetContext : context).left(20))
{
}

// These words are not only shown: they are also the values compared with TEKST6 in both queries
// and in iconOf(). Changing one would make the stored messages of that severity drop out of the
// counts and the list.
QString MessageViewerLogic::severityText(Severity severity)
{
    switch (severity) {
    case Error:
        return QStringLiteral("Błąd");
    case Warning:
        return QStringLiteral("Ostrzeżenie");
    case Information:
        break;
    }
    return QStringLiteral("Informacja");
}

// The number is an index into the pictures array of MessageViewer::reload() and does not follow
// the order of Severity: information is 2 and a warning is 3. Any other text gives 0, which means
// no icon.
int MessageViewerLogic::iconOf(const QString &severity)
{
    if (severity == severityText(Error))
        return 1;
    if (severity == severityText(Warning))
        return 3;
    if (severity == severityText(Information))
        return 2;
    return 0;
}

void MessageViewerLogic::countMessages()
{
    // One read for the three counts, so a failure warns once and leaves them all 0.
    m_counts[Error] = m_counts[Warning] = m_counts[Information] = 0;
    ui::sqlGuard(
        [&] {
            const auto counts = db().select(QStringLiteral("SELECT TEKST6, COUNT(1) FROM KOMUNIKAT WHERE KONTEKST = ? AND ID_UZYTKOWNIKA = ? "
                                                           "AND TEKST6 IN (?, ?, ?) GROUP BY TEKST6"),
                                            {m_context, vessa::DANE_ID_UZYTKOWNIKA_NR, severityText(Error), severityText(Warning),
                                             severityText(Information)});
            // A severity without messages has no group in the result, so its count keeps the 0 set
            // above.
            for (const auto &row : counts.rows)
                for (const Severity severity : {Error, Warning, Information})
                    if (row[0].toString() == severityText(severity))
                        m_counts[severity] = row[1].toInt();
        },
        ui::warning);
}

// Joins the plural label with the count from the last countMessages(), so three errors give "Błędy
// 3". The labels are indexed by Severity and must stay in its order.
QString MessageViewerLogic::caption(Severity severity) const
{
    static const char *const labels[] = {"Błędy", "Ostrzeżenia", "Informacje"};
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(labels[severity])).arg(m_counts[severity]);
}

QList<ServerMessageRow> MessageViewerLogic::rows(bool errors, bool warnings, bool information) const
{
    // The values go in the order of the placeholders: user, context, then the severities switched
    // on. With errors and information on, the condition becomes IN (?, ?) and four values are
    // bound.
    QVariantList values{vessa::DANE_ID_UZYTKOWNIKA_NR, m_context};
    QStringList shown;
    const bool on[] = {errors, warnings, information};
    for (const Severity severity : {Error, Warning, Information}) {
        if (on[severity]) {
            shown << QStringLiteral("?");
            values << severityText(severity);
        }
    }
    QList<ServerMessageRow> result;
    // With every box off the list would be IN (), which is not valid SQL, so no query is run.
    if (shown.isEmpty())
        return result;
    // The budget messages come in the order of their identifiers. The other kinds keep messages
    // with the same ID_ZASOBU together, and those without one sort as 0.
    const QString order = m_kind == MessageViewerKind::BudgetExport ? QStringLiteral("ID_KOMUNIKATU")
                                                                      : QStringLiteral("COALESCE(ID_ZASOBU, 0), ID_KOMUNIKATU");
    const auto rows = db().select(QStringLiteral("SELECT ID_KOMUNIKATU, TEKST6, COALESCE(TEKST1, ''), COALESCE(TEKST2, '') FROM KOMUNIKAT "
                                                 "WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = ? AND TEKST6 IN (%1) ORDER BY %2")
                                      .arg(shown.join(QStringLiteral(", ")), order),
                                  values);
    for (const QVariantList &row : rows.rows)
        result.append({row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toString()});
    return result;
}

// Relies on the counts of an earlier countMessages(). Without errors the answer is 1 and no
// question is asked, however many warnings there are; otherwise the user decides.
int MessageViewerLogic::exportAnswer() const
{
    if (m_counts[Error] == 0)
        return 1;
    ui::MessageRequest request;
    request.kind = ui::MessageKind::Question;
    request.caption = ui::kCaptionQuestion;
    request.text = QStringLiteral("Podczas walidacji sprawozdania wykyto błędy. Czy nadal chcesz wyeksportowac sprawozdanie do pliku XML?");
    request.buttons = ui::splitButtons(ui::kButtonsYesNo);
    // The second button, "No", is the default, so pressing Enter without reading does not confirm
    // an export with errors.
    request.defaultButton = 2;
    // Only the first button counts as consent; every other response becomes 0.
    return ui::Dialogs::instance().message(request) == 1 ? 1 : 0;
}

// The window keeps a reference to the logic, which must therefore outlive it.
MessageViewer::MessageViewer(MessageViewerLogic &logic, Services services, QWidget *parent)
    : ui::Window(QString::fromLatin1(instanceOf(logic.kind()).procedure), std::move(services), parent), m_logic(logic)
{
    const Instance &instance = instanceOf(logic.kind());
    setHelpTopic(QStringLiteral("ZrodlaDanych_Brw"));
    setWindowTitle(QString::fromUtf8(instance.title));
    setMinimumSize(506, 371); // 337 by 212 dialog units

    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QString::fromUtf8(instance.prompt), this);
    auto *strip = new QHBoxLayout;
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation};
    // Must run before the boxes are made, because their captions take the counts at that moment.
    // Switching a box does not count again, so the numbers remain totals even for a severity that
    // is hidden.
    m_logic.countMessages();
    for (const auto severity : {MessageViewerLogic::Error, MessageViewerLogic::Warning, MessageViewerLogic::Information}) {
        if (severity != MessageViewerLogic::Error) {
            auto *separator = new QFrame(this);
            separator->setFrameShape(QFrame::VLine);
            strip->addWidget(separator);
        }
        auto *box = new QCheckBox(QStringLiteral("  ") + m_logic.caption(severity), this);
        box->setIcon(style()->standardIcon(icons[severity]));
        // The box is ticked before its signal is connected. The other way round, this would
        // already call reload(), which needs all three boxes and the list, and they do not exist
        // yet.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &MessageViewer::reload);
        m_boxes[severity] = box;
        strip->addWidget(box);
    }
    strip->addStretch(1);
    layout->addLayout(strip);

    // Only the diagnostics window has a column for the document number; the others put the whole
    // message in column 1. reload() makes the same distinction, so the two must be changed
    // together.
    const bool document = logic.kind() == MessageViewerKind::Diagnostics;
    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setColumnCount(document ? 3 : 2);
    m_list->setHorizontalHeaderLabels(document ? QStringList{QString(), QStringLiteral("Numer dok."), QStringLiteral("Komunikat")}
                                               : QStringList{QString(), QStringLiteral("Komunikat")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->setWordWrap(true);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 24);
    if (document)
        m_list->setColumnWidth(1, 110);
    // Rows as tall as their wrapped messages: every message is read whole.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (logic.kind() == MessageViewerKind::Diagnostics) {
        m_action = new QPushButton(QStringLiteral("Drukuj"), this);
        m_action->setToolTip(QStringLiteral("F3"));
        bindKey(QKeySequence(Qt::Key_F3), [this] { actionClicked(); });
    } else if (logic.kind() == MessageViewerKind::BudgetExport) {
        m_action = new QPushButton(QStringLiteral("Wykonaj eksport"), this);
        m_action->setToolTip(QStringLiteral("Ctrl+E"));
        bindKey(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { actionClicked(); });
    }
    // The schema check has no action of its own, so it gets neither this button nor a shortcut for
    // it.
    if (m_action) {
        connect(m_action, &QPushButton::clicked, this, &MessageViewer::actionClicked);
        buttons->addWidget(m_action);
    }
    m_close = new QPushButton(QStringLiteral("Zamknij"), this);
    m_close->setToolTip(QStringLiteral("Esc"));
    connect(m_close, &QPushButton::clicked, this, &MessageViewer::closeClicked);
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeClicked(); });
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // The first fill comes last because it reads the boxes and writes to the list.
    reload();
    resize(960, 520);
}

void MessageViewer::reload()
{
    QList<ServerMessageRow> rows;
    // If reading fails, rows stays empty and the table is cleared, so messages from the previous
    // filter do not remain on show.
    ui::sqlGuard([&] {
        rows = m_logic.rows(m_boxes[MessageViewerLogic::Error]->isChecked(), m_boxes[MessageViewerLogic::Warning]->isChecked(),
                            m_boxes[MessageViewerLogic::Information]->isChecked());
    });
    const bool document = m_logic.kind() == MessageViewerKind::Diagnostics;
    const bool striped = m_logic.kind() != MessageViewerKind::BudgetExport;
    // Indexed by iconOf(). The first entry only fills position 0, which the check below never
    // looks up.
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_CustomBase, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                                               QStyle::SP_MessageBoxWarning};
    m_list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ServerMessageRow &row = rows[r];
        auto *icon = new QTableWidgetItem;
        const int picture = MessageViewerLogic::iconOf(row.severity);
        if (picture > 0)
            icon->setIcon(style()->standardIcon(pictures[picture]));
        icon->setToolTip(row.severity);
        icon->setData(Qt::UserRole, row.id);
        m_list->setItem(r, 0, icon);
        // Each branch has to give every remaining column an item, because the striping below uses
        // item(r, c) without checking it for null.
        if (document) {
            m_list->setItem(r, 1, new QTableWidgetItem(row.text1));
            m_list->setItem(r, 2, new QTableWidgetItem(row.text2));
        } else if (m_logic.kind() == MessageViewerKind::SchemaCheck) {
            // Dropping empty parts avoids a blank line in the cell: with only TEKST2 filled, the
            // message takes one line instead of two.
            QStringList lines{row.text1, row.text2};
            lines.removeAll(QString());
            m_list->setItem(r, 1, new QTableWidgetItem(lines.join(QLatin1Char('\n'))));
        } else {
            m_list->setItem(r, 1, new QTableWidgetItem(row.text1));
        }
        // Every second row light grey, so long lists read across.
        if (striped && r % 2 == 1)
            for (int c = 0; c < m_list->columnCount(); ++c)
                m_list->item(r, c)->setBackground(QColor(247, 247, 247));
    }
    if (!rows.isEmpty())
        m_list->selectRow(0);
}

void MessageViewer::actionClicked()
{
    if (m_logic.kind() == MessageViewerKind::BudgetExport) {
        // The answer is stored before closing, since showServerMessages() reads it once run() has
        // returned. "No" closes the window as well, with 0 as the result.
        m_result = m_logic.exportAnswer();
        closeWith(ui::Completed);
        return;
    }
    if (m_logic.kind() != MessageViewerKind::Diagnostics)
        return;
    // The diagnostics report lists every message of the import's context, whatever the boxes show.
    if (const auto *report = exports().find(QStringLiteral("PRN_DIAGNOSTYKA")))
        report->call({});
    else
        ui::information(QStringLiteral("Wydruk diagnostyki nie jest dostępny."));
}

// Closes with the same response as the export action, so the result of 0 is what tells a caller
// not to export.
void MessageViewer::closeClicked()
{
    m_result = 0;
    closeWith(ui::Completed);
}

namespace {
ServerMessagesHandler &messagesHandler()
{
    // A static inside the function is created on first use, so a handler can be set even while
    // other files' global objects are still being initialised.
    static ServerMessagesHandler handler;
    return handler;
}
} // namespace

void setServerMessagesHandler(ServerMessagesHandler handler) { messagesHandler() = std::move(handler); }

// An installed handler is asked first and so works without a database. With neither a handler nor
// a current database the result is 0, the same as after "Zamknij".
int showServerMessages(MessageViewerKind kind, const QString &context)
{
    if (messagesHandler())
        return messagesHandler()(kind, context);
    if (!platform::sql::Database::current())
        return 0;
    MessageViewerLogic logic(kind, context);
    // Declared after the logic, so it is destroyed first and its reference stays valid to the end.
    MessageViewer viewer(logic, windowServices());
    viewer.run();
    return viewer.result();
}

// This and the schema check only display messages, so the result is dropped; the budget validation
// below passes it on as the answer to whether to export.
void LOGDIAGNOSTYKI(const QString &context) { showServerMessages(MessageViewerKind::Diagnostics, context); }

void LOGSPRSCHEMAT(const QString &context) { showServerMessages(MessageViewerKind::SchemaCheck, context); }

int WALEKSPORTXMLSPRBUDZET() { return showServerMessages(MessageViewerKind::BudgetExport, kBudgetContext); }

namespace {

// What the menu's road tells after "Wykonaj eksport": what the validation
// found, counted as the viewer's boxes count it, and what the answer means;
// nothing after "Zamknij" or "Nie". The answer itself is for the export
// that opens the viewer.
QString budgetValidationSummary(int result)
{
    if (result != 1)
        return {};
    // The viewer and its logic are gone by now, so the messages are counted afresh. The empty
    // context does no harm, because the constructor replaces it for this kind.
    MessageViewerLogic logic(MessageViewerKind::BudgetExport, {});
    logic.countMessages();
    const int errors = logic.count(MessageViewerLogic::Error);
    return QStringLiteral("Wykryto %1, %2 i %3.|%4")
        .arg(countedNoun(errors, "błąd", "błędy", "błędów"),
             countedNoun(logic.count(MessageViewerLogic::Warning), "ostrzeżenie", "ostrzeżenia", "ostrzeżeń"),
             countedNoun(logic.count(MessageViewerLogic::Information), "informację", "informacje", "informacji"),
             errors == 0 ? QStringLiteral("Sprawozdanie można wyeksportować do pliku XML.")
                         : QStringLiteral("Eksport sprawozdania do pliku XML potwierdzono mimo błędów."));
}

const ExportRegistrar diagnosticsExport(QStringLiteral("LOGDIAGNOSTYKI"), {QStringLiteral("Kontekst")}, [](const QStringList &arguments) {
    LOGDIAGNOSTYKI(arguments.value(0));
    return QString();
});
const ExportRegistrar schemaCheckExport(QStringLiteral("LOGSPRSCHEMAT"), {QStringLiteral("Kontekst")}, [](const QStringList &arguments) {
    LOGSPRSCHEMAT(arguments.value(0));
    return QString();
});
// The viewer runs first, as the argument of the summary, and its messages are counted again only
// after it has closed with 1. Any other result gives an empty message text.
const ExportRegistrar budgetExport(QStringLiteral("WALEKSPORTXMLSPRBUDZET"), {},
                                   [](const QStringList &) { return platform::runtime::UserMessage{budgetValidationSummary(WALEKSPORTXMLSPRBUDZET())}; });
} // namespace

} // namespace lusor1
