#pragma once

#include "SqlBrowseModel.h"

#include <QPointer>
#include <QTableView>

#include <functional>

class QLineEdit;
class QMenu;

namespace platform::ui {

// The list of every list window: a table over an SqlBrowseModel. Typing on
// the list (or in a bound entry) locates in the current order; Space and a
// click in the marks column toggle the row's mark, and on a list with marks
// the keypad's "+" marks all, "-" unmarks all and "*" inverts the marks;
// filter, order and refresh keep the current row where it is still listed.
// A failed statement shows the driver's text in the runtime's stop window; a
// person's filter refused or a read stopped at its limits, a warning. Where
// the model takes edits (BrowseEdits), an edit stored is shown as stored,
// the list read again with the bar on the edited row.
class BrowseList : public QTableView {
    Q_OBJECT
public:
    explicit BrowseList(QWidget *parent = nullptr, sql::Database *db = nullptr);
    // Over a model its owner keeps (and keeps alive while the list shows it).
    explicit BrowseList(SqlBrowseModel *model, QWidget *parent = nullptr);
    ~BrowseList() override;

    SqlBrowseModel *browseModel() const { return m_model; }

    void setSource(const QString &from, const QString &idField, const QList<BrowseColumn> &columns,
                   const QString &condition = {});
    void setDefaultOrder(const QString &order) { m_model->setDefaultOrder(order); }
    void setAlternateRows(bool on) { m_model->setAlternateRows(on); }
    void setMarks(const BrowseMarks &marks);

    bool setOrder(const QString &order);
    bool setFilter(const QString &filter, const QVariantList &values = {}, FilterAuthor author = FilterAuthor::Person);
    bool refresh();

    // The current row's key; 0 when no row is current.
    qint64 currentId() const;
    int currentRowNumber() const;
    void setCurrentRowNumber(int row);

    // Typed text moves to the first row at or after it in the current order;
    // a bound entry shows that text and locates as it is edited.
    void bindLocator(QLineEdit *entry);
    QString locatorText() const { return m_locator; }
    void setLocatorText(const QString &text);

    void toggleCurrentMark();
    // Over every row the filter shows; the current row stays where it is.
    void markAll();
    void unmarkAll();
    void invertMarks();
    // "Zaznacz wszystko", "Odznacz wszystko", "Odwróć zaznaczone" at the end
    // of a popup menu of the list's window.
    void addMarkActions(QMenu &menu);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Runs a change of the list and puts the current row back on the same key.
    bool keepingCurrentRow(const std::function<bool()> &change);
    // Runs a change of the marks and puts the current row back on the same row number.
    void keepingRowNumber(const std::function<void()> &change);
    void setUp();
    void applyColumnWidths();
    int firstShownColumn() const;

    SqlBrowseModel *m_model;
    QString m_locator;
    QPointer<QLineEdit> m_locatorEntry;
};

} // namespace platform::ui
