/*
 * Lets the user gather marked source documents of four kinds and post them in one run. The marks
 * are rows of ZAZNACZENIE, kept per user and browser, and the window holds no copy: it counts them
 * for its labels and deletes them on request. A row of kLines ties together a line's buttons,
 * label, browser and queries, and its index is what the click handlers receive. Posting hands the
 * two check boxes and the date and time fixed at opening to RunQuickPosting. SZYBKI_IMPORT settles
 * the data source first and opens the window only if that succeeds.
 */
#include "QuickPosting.h"

#include "ImportGlobals.h"
#include "ImportWizard.h"
#include "PostingRun.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/source_docs/SourceMarking.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/ExportTable.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

using platform::sql::SqlError;

// The texts are UTF-8 and go through fromUtf8; the window name and the mark codes are plain ASCII
// and go through fromLatin1.
struct QuickLine {
    int browser;
    const char *caption;
    const char *window;       // the line's document browser
    const char *description;  // the marks it counts and clears; empty: all of the browser's
    const char *countedAs;    // the marks the count reads
    const char *none;
    const char *chosen;
};

// The order is the order on screen, and m_info is filled in step with it. The constructor's loops
// run to 4, so a new row needs them changed as well.
const QuickLine kLines[] = {
    {201, "Handlowe", "DOKUMENTHANDLOWY_BRW", "DH", "DH", "Nie wybrano żadnego dokumentu handlowego",
     "Ilość wybranych dokumentów handlowych: "},
    {202, "Magazynowe", "DOKUMENTMAGAZYNOWY_BRW", "DM", "DM", "Nie wybrano żadnego dokumentu magazynowego",
     "Ilość wybranych dokumentów magazynowych: "},
    {203, "Finansowe", "DOKUMENTFINANSOWY_BRW", "DF", "DF", "Nie wybrano żadnego dokumentu finansowego",
     "Ilość wybranych dokumentów finansowych: "},
    {204, "RK/WB", "RAPKASBANK_BRW", "", "RKWB", "Nie wybrano żadnego dokumentu RK,WB", "Ilość wybranych dokumentów RK,WB: "},
};

} // namespace

QuickPostingWindow::QuickPostingWindow(Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Szybki_Import"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Dekretacja dokumentów"));
    // Date and time are taken once, shown in the heading row and later passed to the run: a window
    // opened at 10:15 and confirmed at 10:40 still posts with 10:15.
    m_date = platform::text::Date::today();
    m_time = platform::text::Time::now();
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Generacja dekretów"), this);
    auto *transaction = new QHBoxLayout;
    transaction->addWidget(new QLabel(platform::text::Date::toQDate(m_date).toString(QStringLiteral("dd-MM-yyyy")), this));
    transaction->addWidget(new QLabel(platform::text::Time::toQTime(m_time).toString(QStringLiteral("HH:mm")), this));
    auto *name = new QLineEdit(GLO_NAZWA_TRANSAKCJI, this);
    name->setReadOnly(true);
    transaction->addWidget(name, 1);
    layout->addLayout(transaction);
    auto *grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        const QuickLine &line = kLines[i];
        grid->addWidget(new QLabel(QString::fromUtf8(line.caption), this), i, 0);
        auto *info = new QLabel(QString::fromUtf8(line.none), this);
        m_info << info;
        grid->addWidget(info, i, 1);
        auto *folder = new QPushButton(QStringLiteral("..."), this);
        folder->setToolTip(QStringLiteral("Wybierz dokumenty"));
        // The index is captured by value, so each button keeps its own line after the loop
        // variable has moved on.
        connect(folder, &QPushButton::clicked, this, [this, i] { folderClicked(i); });
        grid->addWidget(folder, i, 2);
        auto *clear = new QPushButton(QStringLiteral("Wyczyść"), this);
        connect(clear, &QPushButton::clicked, this, [this, i] { clearClicked(i); });
        grid->addWidget(clear, i, 3);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_setPosted = new QCheckBox(QStringLiteral("Ustaw wskaźnik księgowania na dokumentach"), this);
    m_setPosted->setChecked(true);
    layout->addWidget(m_setPosted);
    m_skipPosted = new QCheckBox(QStringLiteral("Pomiń zaksięgowane dokumenty"), this);
    layout->addWidget(m_skipPosted);
    auto *buttons = new QHBoxLayout;
    m_post = new QPushButton(QStringLiteral("Dekretuj dokumenty"), this);
    connect(m_post, &QPushButton::clicked, this, &QuickPostingWindow::postClicked);
    buttons->addWidget(m_post);
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setToolTip(QStringLiteral("Esc"));
    connect(close, &QPushButton::clicked, this, &QuickPostingWindow::closeClicked);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Marks made in the browsers before the window opened stay and are counted.
    for (int i = 0; i < 4; ++i)
        showMarks(i);
}

QuickPostingWindow::~QuickPostingWindow() = default;

// Answers -1 when the query fails, after showing the error, so that the callers can tell a failure
// from a real count of 0 and leave the label alone.
int QuickPostingWindow::markCount(int line) const
{
    const QuickLine &l = kLines[line];
    try {
        // All three conditions matter: the user keeps other people's marks out, and the browser
        // and the description keep the four lines apart.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ? "
                                          "AND OPIS_ELEMENTU = ?"),
                           {vessa::DANE_ID_UZYTKOWNIKA_NR, l.browser, QString::fromLatin1(l.countedAs)})
            .toInt();
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
        return -1;
    }
}

// Used at opening, where nobody has just chosen anything: a count of 0 reads as "none chosen",
// while showChosen() would write the number 0.
void QuickPostingWindow::showMarks(int line)
{
    const int count = markCount(line);
    if (count > 0)
        m_info[line]->setText(QString::fromUtf8(kLines[line].chosen) + QString::number(count));
    else if (count == 0)
        m_info[line]->setText(QString::fromUtf8(kLines[line].none));
}

// Used after a browser closes. An unconfirmed one brings back the "none" text without a query; a
// confirmed one shows its count even if that is 0.
void QuickPostingWindow::showChosen(int line, bool confirmed)
{
    if (!confirmed) {
        m_info[line]->setText(QString::fromUtf8(kLines[line].none));
        return;
    }
    const int count = markCount(line);
    if (count >= 0)
        m_info[line]->setText(QString::fromUtf8(kLines[line].chosen) + QString::number(count));
}

void QuickPostingWindow::folderClicked(int line)
{
    const QuickLine &l = kLines[line];
    // The browser is found by its exported name, so this code needs no link to its class; where no
    // such export is registered the click does nothing.
    const auto *browser = platform::runtime::exportTableOf(QStringLiteral("lusor1")).find(QString::fromLatin1(l.window));
    if (!browser)
        return;
    // Both globals must be set before the call: they are how the browser gets its request and the
    // browser number under which markCount() looks for the marks. The response is read at once,
    // before another window can replace it.
    vessa::GLOBALREQUEST = vessa::SelectRecord;
    GLO_ID_BROWSERA = l.browser;
    browser->call({});
    showChosen(line, vessa::GLOBALRESPONSE == vessa::RequestCompleted);
}

void QuickPostingWindow::clearClicked(int line)
{
    const QuickLine &l = kLines[line];
    GLO_ID_BROWSERA = l.browser;
    platform::ui::sqlGuard(
        db(), platform::ui::notDone(QStringLiteral("Nie usunięto zaznaczeń dokumentów")),
        [&] {
            if (*l.description)
                db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE OPIS_ELEMENTU = ? AND ID_BROWSERA = ? AND ID_UZYTKOWNIKA = ?"),
                          {QString::fromLatin1(l.description), l.browser, vessa::DANE_ID_UZYTKOWNIKA_NR});
            else
                db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_BROWSERA = ? AND ID_UZYTKOWNIKA = ?"),
                          {l.browser, vessa::DANE_ID_UZYTKOWNIKA_NR});
        });
    m_info[line]->setText(QString::fromUtf8(l.none));
}

void QuickPostingWindow::postClicked()
{
    // Only the answer 1 closes the window as completed. After any other answer it stays open with
    // its check boxes as they were, and the user can change the choice and try again.
    if (RunQuickPosting(m_setPosted->isChecked(), m_skipPosted->isChecked(), m_date, m_time) == 1)
        closeWith(platform::ui::Completed);
}

void QuickPostingWindow::closeClicked() { closeWith(platform::ui::Cancelled); }

void SZYBKI_IMPORT()
{
    // Without a current database there is nothing to count or post, so the call ends silently and
    // leaves GLOBALRESPONSE untouched.
    if (!platform::sql::Database::current())
        return;
    // From its menu entry as after the import wizard's simplified mode: the same source and schema.
    if (!ImportWizard().settleQuickPosting()) {
        // Set explicitly because no window has run that could answer: a caller reading the global
        // would otherwise find the response of some earlier window.
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
        platform::ui::information(QStringLiteral("Brak źródła danych do dekretacji dokumentów.|Źródło ZQ-NOX dla Windows na wspólnej "
                                                 "bazie, z dokumentami niezadekretowanymi, zakłada się w oknie \"Źródła danych\"."));
        return;
    }
    QuickPostingWindow window(windowServices());
    window.run();
}

namespace {
// An object at namespace scope, so the name is registered during static initialisation, without a
// call from elsewhere.
const ExportRegistrar exportQuickPosting(QStringLiteral("SZYBKI_IMPORT"), SZYBKI_IMPORT);
} // namespace

} // namespace lusor1
