#pragma once

#include "platform/ui/BrowseWindow.h"

class QStandardItem;

namespace lusor1 {

class MetaList;

// The window "Metabaza - lista wartości": the values of one condition kind,
// edited in place; a row is written when an edit of it is finished.
class MetabaseValuesWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    MetabaseValuesWindow(qint64 conditionKind, bool viewOnly, Services services, QWidget *parent = nullptr);

    MetaList *valueList() const { return m_list; }
    void request(int request) override;
    void closeClicked() override;
    void reload();

private:
    void written(QStandardItem *item);

    qint64 m_kind;
    bool m_viewOnly;
    MetaList *m_list = nullptr;
};

// The exported window over the values of that condition kind.
void QJDMETABAZA(qint64 conditionKind);

} // namespace lusor1
