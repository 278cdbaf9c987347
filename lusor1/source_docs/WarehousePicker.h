#pragma once

#include "platform/ui/BrowseWindow.h"

#include <QList>
#include <QSet>
#include <QString>

class QTableWidget;

namespace lusor1 {

// The warehouses chosen in the picker; its marks never reach the server.
class WarehouseChoice {
public:
    void toggle(qint64 id);
    void markAll(const QList<qint64> &ids);
    void unmarkAll() { m_marked.clear(); }
    void invert(const QList<qint64> &ids);
    bool isMarked(qint64 id) const { return m_marked.contains(id); }
    int count() const { return int(m_marked.size()); }
    // "(3,5)": the marked ids ascending, whole however many; with none marked
    // the row the user last pressed, else the highlighted one; empty when there is neither.
    QString result(qint64 pressed, qint64 highlighted) const;

private:
    QSet<qint64> m_marked;
};

// The window "Lista magazynów".
class WarehousePicker : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    explicit WarehousePicker(Services services, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    WarehouseChoice &choice() { return m_choice; }
    QString result() const { return m_result; }
    QList<qint64> ids() const { return m_ids; }

    void toggleRow(int row);
    void markAllClicked();
    void unmarkAllClicked();
    void invertClicked();
    void request(int) override {}
    void choose() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void showMarks();

    QTableWidget *m_table = nullptr;
    WarehouseChoice m_choice;
    QList<qint64> m_ids;
    qint64 m_pressed = 0;
    QString m_result;
};

// The exported picker: the chosen list after a completed response, else empty.
QString MAGAZYN_BRW();

} // namespace lusor1
