/*
 * Shows the signed-in user what a text import left in the database, either the buffered rows or
 * the remarks about them, in one window class with two modes. The constructor settles the source,
 * the key column, the user's range and the three categories for the mode, and the counts, check
 * boxes and filter are then built from those members alone. Ticking a box rebuilds the filter from
 * the fixed range plus the ticked categories. The two entry functions open the window for an
 * import context and are also registered as exports, and the results mode can open the remarks of
 * the same context.
 */
#include "TextImportResults.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QHash>
#include <QIcon>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

// A small round sign in the category's colour with its letter.
QIcon categoryIcon(const QColor &colour, const QString &glyph)
{
    // A new QPixmap has undefined content, so it is made transparent before painting; otherwise
    // the corners outside the disc could show garbage.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // The disc is inset by one pixel on each side to leave room for its smoothed edge. It is drawn
    // without a pen, and white is set only afterwards for the letter.
    painter.drawEllipse(1, 1, 14, 14);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// Draws the icon of a row's category in the first column; the category is
// read from the key column (the same column when its text is the category).
class CategoryIconDelegate : public QStyledItemDelegate {
public:
    CategoryIconDelegate(int keyColumn, QHash<QString, QIcon> icons, QObject *parent)
        : QStyledItemDelegate(parent), m_keyColumn(keyColumn), m_icons(std::move(icons))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model, text and icon included, so it has to run
        // before the changes below or it would overwrite them.
        QStyledItemDelegate::initStyleOption(option, index);
        // Trimmed so that a value padded with blanks still finds its icon.
        const QString key = index.sibling(index.row(), m_keyColumn).data().toString().trimmed();
        // Where the drawn cell is itself the key, the icon stands in for the word. The text is
        // cleared before the lookup, so a category without an icon leaves the cell blank.
        if (m_keyColumn == index.column())
            option->text.clear();
        const auto icon = m_icons.constFind(key);
        if (icon == m_icons.constEnd())
            return;
        option->icon = *icon;
        // The style draws an icon only when this feature is set, and the base class sets it only
        // for cells whose model supplies a decoration.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }

private:
    int m_keyColumn;
    QHash<QString, QIcon> m_icons;
};

} // namespace

// The match is exact and case-sensitive. The result is always one of three fixed names, so it can
// be put into SQL text while the context itself stays out of it.
QString resultView(const QString &context)
{
    if (context == QLatin1String("import_txt_prac"))
        return QStringLiteral("V_QJ_TXT_PRACOWNIK");
    if (context == QLatin1String("import_txt_majatek"))
        return QStringLiteral("V_QJ_TXT_MAJATEK");
    return QStringLiteral("V_QJ_TXT_KONTRAHENT");
}

// The context parameter is moved into m_context, so the body must read the member and not the
// parameter.
TextImportOutcomeWindow::TextImportOutcomeWindow(Kind kind, QString context, Services services, QWidget *parent)
    : platform::ui::Window(kind == Kind::Results ? QStringLiteral("Wynik_importu_txt") : QStringLiteral("LogImportuTxt"),
                           std::move(services), parent),
      m_kind(kind), m_context(std::move(context))
{
    const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    const bool results = kind == Kind::Results;
    setWindowTitle(results ? QStringLiteral("Informacje o zaimportowanych rekordach") : QStringLiteral("Informacje z procesu importu"));
    setHelpTopic(QStringLiteral("ZrodlaDanych_Brw"));
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout,
                             results ? QStringLiteral("Informacje o zaimportowanych rekordach")
                                     : QStringLiteral("Informacje/błędy w procesie importu"),
                             this);

    m_list = new platform::ui::BrowseList(this, &db());
    QHash<QString, QIcon> icons;
    if (results) {
        m_from = resultView(m_context) + QStringLiteral(" A");
        m_keyColumn = QStringLiteral("A.STATUS");
        // The placeholders here and the entries of m_rangeValues must agree in number and order,
        // since the counts and the filter append their own values after them.
        m_range = QStringLiteral("A.IDUZYTKOWNIKA = ?");
        m_rangeValues = {user};
        m_categories = {{QStringLiteral("Dodane"), 1}, {QStringLiteral("Zaktualizowane"), 2}, {QStringLiteral("Pominięte"), 0}};
        // The third column has width 0 and is there to give the delegate the status; its position
        // is the 2 passed to CategoryIconDelegate below, so the two change together.
        m_list->setSource(m_from, QStringLiteral("A.ID"),
                          {{QStringLiteral("Nr Linii"), QStringLiteral("A.NR_LINII"), 10, QStringLiteral("@n9")},
                           {QStringLiteral("Nazwa"), QStringLiteral("A.NAZWA"), 60, QStringLiteral("@s100")},
                           {QString(), QStringLiteral("A.STATUS"), 0, QStringLiteral("@n3")}});
        m_list->setDefaultOrder(QStringLiteral("A.ID"));
        icons = {{QStringLiteral("1"), categoryIcon(QColor(40, 150, 60), QStringLiteral("+"))},
                 {QStringLiteral("2"), categoryIcon(QColor(40, 100, 190), QStringLiteral("✓"))},
                 {QStringLiteral("0"), categoryIcon(QColor(230, 150, 20), QStringLiteral("!"))}};
        // A view does not take ownership of a delegate, hence the list as its parent. Key column 2
        // differs from the drawn column 0, so the line number stays visible beside the icon.
        m_list->setItemDelegateForColumn(0, new CategoryIconDelegate(2, icons, m_list));
    } else {
        m_from = QStringLiteral("KOMUNIKAT A");
        m_keyColumn = QStringLiteral("A.TEKST6");
        m_range = QStringLiteral("A.ID_UZYTKOWNIKA = ? AND A.KONTEKST = ?");
        m_rangeValues = {user, m_context};
        // The plural is the label and the singular is the value compared with TEKST6. The same
        // singular words are the keys of the icons below, so a changed spelling has to be changed
        // in both.
        m_categories = {{QStringLiteral("Błędy"), QStringLiteral("Błąd")},
                        {QStringLiteral("Ostrzeżenia"), QStringLiteral("Ostrzeżenie")},
                        {QStringLiteral("Informacje"), QStringLiteral("Informacja")}};
        m_list->setSource(m_from, QStringLiteral("A.ID_KOMUNIKATU"),
                          {{QString(), QStringLiteral("A.TEKST6"), 3, QStringLiteral("@s20")},
                           {QStringLiteral("Nr linii"), QStringLiteral("A.TEKST1"), 8, QStringLiteral("@s10")},
                           {QStringLiteral("Obiekt"), QStringLiteral("A.TEKST2"), 30, QStringLiteral("@s100")},
                           {QStringLiteral("Komunikat"), QStringLiteral("A.TEKST3"), 70, QStringLiteral("@s255")}});
        m_list->setDefaultOrder(QStringLiteral("A.ID_KOMUNIKATU"));
        icons = {{QStringLiteral("Błąd"), categoryIcon(QColor(200, 30, 30), QStringLiteral("×"))},
                 {QStringLiteral("Ostrzeżenie"), categoryIcon(QColor(230, 170, 0), QStringLiteral("!"))},
                 {QStringLiteral("Informacja"), categoryIcon(QColor(40, 100, 190), QStringLiteral("i"))}};
        m_list->setItemDelegateForColumn(0, new CategoryIconDelegate(0, icons, m_list));
    }
    layout->addWidget(m_list, 1);

    // Each label carries the count of its category when the window opens.
    auto *boxes = new QHBoxLayout;
    // Boxes are appended in the order of m_categories; applyFilter pairs the two lists by index.
    for (const Category &category : std::as_const(m_categories)) {
        QString count = QStringLiteral("0");
        platform::ui::sqlGuard(
            [&] {
                // The category's value is bound last because its placeholder comes last. For the
                // errors of the remarks the condition is "A.ID_UZYTKOWNIKA = ? AND A.KONTEKST = ?
                // AND A.TEKST6 = ?" with the user, the context and "Błąd". The counts are not
                // refreshed when boxes are ticked.
                count = db().scalar(QStringLiteral("SELECT COUNT(1) FROM %1 WHERE %2 AND %3 = ?").arg(m_from, m_range, m_keyColumn),
                                    m_rangeValues + QVariantList{category.value})
                            .toString();
            },
            platform::ui::warning);
        auto *box = new QCheckBox(category.word + QLatin1Char(' ') + count, this);
        // Ticked before the signal is connected, so applyFilter does not run while the boxes are
        // still being built.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &TextImportOutcomeWindow::applyFilter);
        boxes->addWidget(box);
        m_boxes << box;
    }
    boxes->addStretch(1);
    layout->addLayout(boxes);

    auto *buttons = new QHBoxLayout;
    if (results) {
        auto *report = new QPushButton(QStringLiteral("Raport z importu"), this);
        connect(report, &QPushButton::clicked, this, &TextImportOutcomeWindow::reportClicked);
        buttons->addWidget(report);
    }
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setToolTip(QStringLiteral("Esc"));
    connect(close, &QPushButton::clicked, this, [this] { closeWith(platform::ui::Completed); });
    buttons->addWidget(close);
    layout->addLayout(buttons);
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeWith(platform::ui::Completed); });
    resize(results ? 560 : 760, 420);
    // Needs the complete set of boxes, and puts the restriction to the user on the list for the
    // first time.
    applyFilter();
}

void TextImportOutcomeWindow::applyFilter()
{
    QStringList ticked;
    QVariantList values = m_rangeValues;
    for (int i = 0; i < m_categories.size(); ++i) {
        // value() gives nullptr for an index without a box, so such a category counts as unticked.
        if (!m_boxes.value(i) || !m_boxes[i]->isChecked())
            continue;
        ticked << m_keyColumn + QStringLiteral(" = ?");
        // Appended in step with the placeholder above, after the range's own values.
        values << m_categories[i].value;
    }
    // No category ticked: nothing to show.
    const QString categories = ticked.isEmpty() ? QStringLiteral("1 = 0") : QLatin1Char('(') + ticked.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // The parentheses around the categories matter: AND binds tighter than OR, so without them the
    // second category would bring in rows of other users. With "Dodane" and "Pominięte" ticked the
    // filter is "A.IDUZYTKOWNIKA = ? AND (A.STATUS = ? OR A.STATUS = ?)" with the user, 1 and 0.
    m_list->setFilter(m_range + QStringLiteral(" AND ") + categories, values, platform::ui::FilterAuthor::Program);
}

void TextImportOutcomeWindow::reportClicked() { LOGIMPORTUTXT(m_context); }

void WYNIK_IMPORTU_TXT(const QString &context)
{
    // The constructor already queries the database, so without a current one no window is built
    // and the call does nothing.
    if (!platform::sql::Database::current())
        return;
    TextImportOutcomeWindow window(TextImportOutcomeWindow::Kind::Results, context, windowServices());
    window.run();
}

void LOGIMPORTUTXT(const QString &context)
{
    if (!platform::sql::Database::current())
        return;
    TextImportOutcomeWindow window(TextImportOutcomeWindow::Kind::Remarks, context, windowServices());
    window.run();
}

namespace {
// Constructing this object is what registers the export; nothing refers to it by name. A missing
// argument gives an empty context through value(0), which resultView answers with the contractors'
// view.
const ExportRegistrar exportResults(QStringLiteral("WYNIK_IMPORTU_TXT"), {QStringLiteral("Kontekst")}, [](const QStringList &a) {
    WYNIK_IMPORTU_TXT(a.value(0));
    return QString();
});
const ExportRegistrar exportRemarks(QStringLiteral("LOGIMPORTUTXT"), {QStringLiteral("Kontekst")}, [](const QStringList &a) {
    LOGIMPORTUTXT(a.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
