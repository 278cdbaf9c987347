#pragma once

#include <QTableWidget>

namespace lusor1 {

// A read-only list of whole rows whose typed character moves to the next row
// whose key begins with it (case ignored), after the current row and round to
// the top again. The key is the key column's Qt::UserRole text, or its shown
// text without one. The last column takes the width left.
class StepLocatorList : public QTableWidget {
    Q_OBJECT
public:
    StepLocatorList(int keyColumn, const QStringList &captions, QWidget *parent = nullptr);

    void keyboardSearch(const QString &search) override;

private:
    QString keyOf(int row) const;

    int m_keyColumn;
};

} // namespace lusor1
