/*
 * Lets the user edit one SQL query in a form and hands the text back to the caller. FormulaSQL
 * runs the form and returns what the entry holds even after a cancel, so the caller must look at
 * GLOBALRESPONSE before keeping the result. The form's own save stores nothing, and the query is
 * neither parsed nor run here.
 */
#include "SqlFormulaForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

SqlFormulaForm::SqlFormulaForm(const QString &formula, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("FormulaSQL"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Formuła"));
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(QStringLiteral("Formuła jest zapytaniem SQL, które może zwrócic wiele wartości; wartości te pojawią się jako "
                                                  "możliwe do wyboru warunki w schematach księgowania dla określonych typów dokumentów. "
                                                  "Wprowadzane zapytanie MUSI zwracać dwie kolumny: pierwsza jest wartością warunku, a druga "
                                                  "jego opisem."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    layout->addWidget(new QLabel(QStringLiteral("Definicja SQL:"), this));
    m_text = new QPlainTextEdit(formula.trimmed().left(kWidth), this);
    keepOwnKeys(m_text);
    layout->addWidget(m_text, 1);
    auto *row = new QHBoxLayout;
    m_insert = new QPushButton(QStringLiteral("Wstaw"), this);
    m_insert->setAutoDefault(false);
    row->addWidget(m_insert);
    row->addStretch();
    layout->addLayout(row);
    addSaveCancel(layout);
    connect(m_insert, &QPushButton::clicked, this, [this] {
        QMenu *menu = insertMenu();
        // exec waits for a choice and gives null when the popup is dismissed. The chosen action
        // belongs to the menu, so the menu is released only after its text has been used.
        QAction *chosen = menu->exec(m_insert->mapToGlobal(QPoint(0, m_insert->height())));
        if (chosen)
            insertParameter(chosen->text());
        else
            m_text->setFocus();
        menu->deleteLater();
    });
    resize(560, 360);
}

QString SqlFormulaForm::text() const { return m_text->toPlainText(); }

QMenu *SqlFormulaForm::insertMenu()
{
    auto *menu = new QMenu(this);
    // The captions are also the inserted names, so changing one changes the SQL that is written.
    menu->addAction(QStringLiteral("id_firmy"));
    menu->addAction(QStringLiteral("id_lata_obrot"));
    return menu;
}

void SqlFormulaForm::insertParameter(const QString &name)
{
    const QString inserted = QLatin1Char('@') + name;
    const QString all = m_text->toPlainText();
    const int caret = m_text->textCursor().position();
    // The limit applies to the joined text, so it is the end that falls off: with 995 characters
    // and the caret at the start, the 9 of "@id_firmy" make 1004 and the last 5 are lost.
    const QString text = (all.left(caret) + inserted + all.mid(caret)).left(kWidth);
    m_text->setPlainText(text);
    QTextCursor cursor = m_text->textCursor();
    // setPlainText put the caret back at the start. It moves to just after the inserted name, from
    // 10 to 19 for "@id_firmy", but not past the end of the shortened text.
    cursor.setPosition(qMin(caret + int(inserted.size()), int(text.size())));
    m_text->setTextCursor(cursor);
    m_text->setFocus();
}

QString FormulaSQL(const QString &formula)
{
    // Set before the form runs, so the answer stays "cancelled" unless closing the form sets
    // another.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    SqlFormulaForm form(formula, windowServices());
    form.run();
    // The entry does not limit typing, so this cut is what holds the result to kWidth characters.
    return form.text().left(SqlFormulaForm::kWidth);
}

namespace {
const ExportRegistrar formExport(QStringLiteral("FORMULASQL"), {QStringLiteral("Formuła")},
                                 [](const QStringList &arguments) { return FormulaSQL(arguments.value(0)); });
} // namespace

} // namespace lusor1
