/*
 * Lists the schema texts and choices of the view V_ZQ_AUTORZY_TEKSTOW, shows the current one in
 * full and passes the chosen ones to the server procedure ZQ_PrzejmijTeksty, which takes them
 * over. A change of filter reloads the list and then the text pane. The marks live in the table
 * ZAZNACZENIE under the user and kTextWritersBrowser, not in the window, so they are cleared on
 * opening and again after a call to the server. The state sent with a text is the one the list
 * loaded, which lets the server refuse a text changed in the meantime.
 */
#include "TextWritersWindow.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// The list's hidden column of what each text is now, which the take-over compares.
constexpr int kStateColumn = 6;

// Polish needs three forms of the noun, as after 1, 3 and 5.
QString textsAndChoices(qint64 count)
{
    return countedNoun(count, QStringLiteral("tekst lub wybór"), QStringLiteral("teksty lub wybory"), QStringLiteral("tekstów lub wyborów"));
}

} // namespace

TextWritersWindow::TextWritersWindow(qint64 source, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("AutorzyTekstow"), std::move(services), parent), m_source(source)
{
    setWindowTitle(QStringLiteral("Lusor 2 - Autorzy tekstów schematów"));
    setHelpTopic(QStringLiteral("13_01_Nowy_lusor.htm"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Teksty i wybory schematów księgowania innych autorów"), this);
    auto *about = new QLabel(this);
    about->setWordWrap(true);
    about->setText(db().isSqlite()
                       ? QStringLiteral("Baza danych SQLite nie zna ról: każdy tekst schematów jest tekstem jej jedynego użytkownika, lista jest pusta.")
                       : QStringLiteral("Dekretacja wykonuje formuły, warunki, definicje parametrów i akcji oraz procedury z prawami ich autorów. "
                                        "Tu są te, których autorem jest rola inna niż właściciel tabel programu, albo których autor nie jest znany "
                                        "(tak zostawia je aktualizacja programu), a także wybory typów i rodzajów, które je wskazują. Przeczytaj "
                                        "tekst i, jeśli ma zostać, przejmij go jako własny: dekretacja wykona go wtedy z prawami właściciela, "
                                        "tak jakby sam go wpisał. Przejąć może tylko właściciel tabel programu. Spacja zaznacza wiersz, "
                                        "„+” na klawiaturze numerycznej wszystkie (także w menu pod prawym przyciskiem myszy); „Przejmij "
                                        "jako własne” przejmuje zaznaczone, a bez zaznaczonych bieżący."));
    layout->addWidget(about);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Autor:"), this));
    m_writers = new QComboBox(this);
    m_writers->setObjectName(QStringLiteral("AUTOR"));
    m_writers->addItems({QStringLiteral("wszyscy"), QStringLiteral("nieznany"), QStringLiteral("inne role")});
    filters->addWidget(m_writers);
    filters->addStretch(1);
    layout->addLayout(filters);

    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("TEKSTY"));
    // The order of these columns is tied to kStateColumn: counting from 0, the text is 5 and
    // A.STAN is 6. A column added before A.STAN means raising the constant, or takeOver would send
    // another column as the state.
    m_list->setSource(QStringLiteral("V_ZQ_AUTORZY_TEKSTOW A"), QStringLiteral("A.ID"),
                      {{QStringLiteral("Źródło danych"), QStringLiteral("A.ZRODLO"), 14, QStringLiteral("@s50")},
                       {QStringLiteral("Schemat"), QStringLiteral("A.SCHEMAT"), 16, QStringLiteral("@s50")},
                       {QStringLiteral("Miejsce"), QStringLiteral("A.MIEJSCE"), 42, QStringLiteral("@s250")},
                       {QStringLiteral("Pole"), QStringLiteral("A.POLE"), 16, QStringLiteral("@s50")},
                       {QStringLiteral("Autor"), QStringLiteral("CASE WHEN A.AUTOR = '' THEN 'nieznany' ELSE A.AUTOR END"), 12, QStringLiteral("@s64"),
                        {}, QStringLiteral("AUTOR")},
                       {QStringLiteral("Tekst"), QStringLiteral("A.TEKST"), 40, QStringLiteral("@s250")},
                       {QString(), QStringLiteral("A.STAN"), 0, QStringLiteral("@s4000")}});
    m_list->setDefaultOrder(QStringLiteral("A.ZRODLO, A.SCHEMAT, A.MIEJSCE, A.POLE"));
    m_list->setMarks(browseMarks(kTextWritersBrowser));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu menu(this);
        m_list->addMarkActions(menu);
        // For a scrolling view the signal's position is relative to the viewport, so it is the
        // viewport that maps it to the screen.
        menu.exec(m_list->viewport()->mapToGlobal(position));
    });
    setList(m_list);
    layout->addWidget(m_list, 3);

    layout->addWidget(new QLabel(QStringLiteral("Bieżący tekst:"), this));
    m_detail = new QPlainTextEdit(this);
    m_detail->setObjectName(QStringLiteral("TEKST"));
    m_detail->setReadOnly(true);
    layout->addWidget(m_detail, 1);

    QPushButton *take = actionButton(QStringLiteral("Przejmij jako własne"), QKeySequence(Qt::Key_F3), [this] { takeOver(); });
    take->setObjectName(QStringLiteral("Przejmij"));
    take->setEnabled(db().isPostgres());
    QPushButton *refresh = actionButton(QStringLiteral("Odśwież"), QKeySequence(Qt::Key_F5), [this] { refilter(); });
    addButtonRow(layout, {take, refresh});

    // Connected only now, because addItems above already moved the index to 0, and refilter at
    // that point would have worked on a list not yet created.
    connect(m_writers, &QComboBox::currentIndexChanged, this, [this] { refilter(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrent(); });
    // Marks left from an earlier look at the list stand for texts not read now.
    ui::sqlGuard([] { ODZNACZALLSQL(kTextWritersBrowser); });
    // Comes after the marks are cleared, so the first rows shown do not carry old ones.
    refilter();
    resize(1100, 640);
}

void TextWritersWindow::refilter()
{
    // Rows without a firm are shown for whichever firm is current, and rows without a source for
    // whichever source was asked for. The values must be added in the order of their question
    // marks: for source 7 they are the firm's id, then 7. A source of 0 sets no limit.
    QString filter = QStringLiteral("(A.ID_FIRMY = ? OR A.ID_FIRMY IS NULL)");
    QVariantList values{vessa::DANE_ID_FIRMY};
    if (m_source > 0) {
        filter += QStringLiteral(" AND (A.ID_ZRODLA = ? OR A.ID_ZRODLA IS NULL)");
        values << m_source;
    }
    // The indexes follow the order of addItems in the constructor: 0 everyone, 1 unknown, 2 other
    // roles. An unknown writer is an empty string in the view; "nieznany" exists only in the
    // list's column expression, so the filter compares with ''.
    if (m_writers->currentIndex() == 1)
        filter += QStringLiteral(" AND A.AUTOR = ''");
    else if (m_writers->currentIndex() == 2)
        filter += QStringLiteral(" AND A.AUTOR <> ''");
    m_list->setFilter(filter, values, ui::FilterAuthor::Program);
    // With a current row the pane has something to show, and takeOver has a row to fall back on
    // when nothing is marked.
    if (m_list->currentRowNumber() < 0 && m_list->model()->rowCount() > 0)
        m_list->setCurrentRowNumber(0);
    // Called directly as well, since the current row can stay the same across a reload, and
    // currentRowChanged then gives no signal.
    showCurrent();
}

void TextWritersWindow::showCurrent()
{
    // With no current row, or when the read fails, shown stays empty and the pane is cleared
    // instead of keeping the previous row's text.
    const qint64 id = m_list->currentId();
    QString shown;
    if (id != 0)
        ui::sqlGuard([&] {
            // Read afresh from the view by id. The row may have left the view since the list was
            // loaded; value(0) then gives an empty row and the pane is left blank.
            const QVariantList row = db().select(QStringLiteral("SELECT ZRODLO, SCHEMAT, MIEJSCE, POLE, AUTOR, TEKST FROM V_ZQ_AUTORZY_TEKSTOW WHERE ID = ?"),
                                                 {id})
                                         .rows.value(0);
            if (row.isEmpty())
                return;
            QStringList where;
            if (!row.value(0).toString().isEmpty())
                where << QStringLiteral("Źródło danych „%1”").arg(row.value(0).toString());
            if (!row.value(1).toString().isEmpty())
                where << QStringLiteral("schemat „%1”").arg(row.value(1).toString());
            where << row.value(2).toString();
            // arg applies to the second literal alone, so a "%1" inside the place's name or inside
            // the text itself is shown as it stands.
            shown = where.join(QStringLiteral(", ")) + QStringLiteral("\nPole „%1”, autor: %2\n\n")
                                                            .arg(row.value(3).toString(), row.value(4).toString().isEmpty()
                                                                                              ? QStringLiteral("nieznany")
                                                                                              : QStringLiteral("rola „%1”").arg(row.value(4).toString()))
                    + row.value(5).toString();
        });
    m_detail->setPlainText(shown);
}

// True only when at least one text was taken over. A failed read of the marks, nothing to send, a
// declined question, a refusal by the server and a count of 0 all give false.
bool TextWritersWindow::takeOver()
{
    QList<qint64> ids;
    if (!ui::sqlGuard([&] {
            for (const QVariantList &row : db().select(QStringLiteral("SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ? "
                                                                      "ORDER BY ID_ELEMENTU"),
                                                       {vessa::DANE_ID_UZYTKOWNIKA_NR, kTextWritersBrowser})
                                               .rows)
                ids << row.value(0).toLongLong();
        }))
        return false;
    // The current row is used only when nothing is marked; once there are marks, an unmarked
    // current row is left out.
    if (ids.isEmpty() && m_list->currentId() != 0)
        ids << m_list->currentId();
    // Each as the list shows it; a marked row the list no longer shows was not read.
    auto *model = m_list->browseModel();
    QJsonArray texts;
    for (const qint64 id : std::as_const(ids)) {
        // Changing the filter does not clear marks, so a row marked under "wszyscy" may be absent
        // from the list after "nieznany" is chosen. It is passed over here.
        const int row = model->rowOfId(id);
        if (row < 0)
            continue;
        // As a string the id keeps all its digits, even for a reader that takes JSON numbers as
        // doubles, which are exact only up to 2^53.
        texts.append(QJsonObject{{QStringLiteral("id"), QString::number(id)},
                                 {QStringLiteral("stan"), model->data(model->index(row, model->dataColumn(kStateColumn)), Qt::EditRole).toString()}});
    }
    // Reached in two cases: no marks and no current row, or marks of which none is in the list
    // now.
    if (texts.isEmpty()) {
        ui::information(QStringLiteral("Zaznacz teksty i wybory, które chcesz przejąć jako własne, albo ustaw się na jednym z nich."));
        return false;
    }
    if (!ui::askYes(QStringLiteral("Czy przejąć jako własne %1 z listy?|Zrób to tylko z przeczytanymi: dekretacja wykona je z prawami właściciela "
                                   "tabel programu, tak jakby sam je wpisał.")
                        .arg(textsAndChoices(texts.size())),
                    2))
        return false;
    int taken = 0;
    // A refusal (another role's, a text changed since) is the server's sentence, not a fault of the program.
    const bool done = ui::sqlGuard(
        [&] {
            // The chosen texts go in one call as a JSON array, and the first cell of the answer is
            // the number taken. If the call throws, taken stays 0.
            taken = db().call(QStringLiteral("ZQ_PrzejmijTeksty"), {QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact))})
                        .value(0, 0)
                        .toInt();
        },
        ui::warning);
    // Runs after a refusal too: the marks are dropped and the list reloaded, so another attempt
    // starts from a new choice and the states as they are now.
    ui::sqlGuard([] { ODZNACZALLSQL(kTextWritersBrowser); });
    m_list->refresh();
    if (m_list->currentRowNumber() < 0 && m_list->model()->rowCount() > 0)
        m_list->setCurrentRowNumber(0);
    showCurrent();
    // The guard has already shown the server's sentence, so no second message follows.
    if (!done)
        return false;
    // A count of 0 without an error gets its own message, as the chosen texts had already gone
    // from the view.
    ui::information(taken > 0 ? QStringLiteral("Przejęto jako własne: %1.").arg(textsAndChoices(taken))
                              : QStringLiteral("Nic nie zostało przejęte: wybranych tekstów nie ma już na liście."));
    return taken > 0;
}

void AUTORZYTEKSTOW(qint64 source)
{
    // Without a connection nothing opens and nothing is said; the window's constructor queries the
    // database at once.
    if (!platform::sql::Database::current())
        return;
    TextWritersWindow window(source, windowServices());
    window.run();
}

namespace {
const ExportRegistrar windowExport(QStringLiteral("AUTORZYTEKSTOW"), {QStringLiteral("Źródło danych")}, [](const QStringList &arguments) {
    // A missing or non-numeric argument becomes 0, which opens the list without a limit to one
    // source.
    AUTORZYTEKSTOW(arguments.value(0).trimmed().toLongLong());
    return QString();
});
} // namespace

} // namespace lusor1
