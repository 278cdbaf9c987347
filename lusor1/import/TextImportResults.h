#pragma once

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

class QCheckBox;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// A list of the signed-in user's outcome of a text import of master data,
// filtered by three categories: a check box per category, labelled with its
// word and count, shows or hides its rows.
class TextImportOutcomeWindow : public platform::ui::Window {
    Q_OBJECT
public:
    enum class Kind {
        Results, // "Informacje o zaimportowanych rekordach": the buffered rows by status
        Remarks, // "Informacje z procesu importu": the remarks of the server
    };
    TextImportOutcomeWindow(Kind kind, QString context, Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *list() const { return m_list; }
    QCheckBox *categoryBox(int category) const { return m_boxes.value(category); }
    // Result window: opens the remarks of the same import.
    void reportClicked();
    // Rebuilds the filter of the ticked categories and reads the list anew.
    void applyFilter();

private:
    struct Category {
        QString word;
        QVariant value; // STATUS or TEKST6
    };
    Kind m_kind;
    QString m_context;
    QString m_from, m_keyColumn, m_range;
    QVariantList m_rangeValues;
    QList<Category> m_categories;
    QList<QCheckBox *> m_boxes;
    platform::ui::BrowseList *m_list = nullptr;
};

// The buffer view of the import's context ("import_txt_prac" → V_QJ_TXT_PRACOWNIK); contractors otherwise.
QString resultView(const QString &context);

void WYNIK_IMPORTU_TXT(const QString &context);
void LOGIMPORTUTXT(const QString &context);

} // namespace lusor1
