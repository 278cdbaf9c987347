#pragma once

#include "VatUeDeclaration.h"

#include "platform/ui/Window.h"

class QLabel;
class QTableWidget;
class QTabWidget;

// One annex page of a part of the VAT-UE statement in hand: the 53 contractor
// rows after the form's own, on two screen pages of 21 and 32 rows. A view:
// nothing in it is computed or saved.
namespace kesta4::vatue {

inline constexpr int kAnnexFirstList = 21;

// The rows of the page (always kAnnexRowsPerPage, padded with empty rows);
// empty for a letter the template has no part for.
QList<EuStatementRow> annexPageRows(const VatUeDeclaration &declaration, int templateId, const QString &part, int page);

class VatUeAnnexWindow : public platform::ui::Window {
    Q_OBJECT
public:
    VatUeAnnexWindow(int templateId, const QString &part, int page, Services services, QWidget *parent = nullptr);

    QTableWidget *list(int index) const { return index == 0 ? m_first : m_second; }
    QTabWidget *pages() const { return m_pages; }
    void printClicked();

private:
    int m_templateId;
    QString m_part;
    int m_page;
    QTabWidget *m_pages = nullptr;
    QTableWidget *m_first = nullptr;
    QTableWidget *m_second = nullptr;
};

// Runs the window over the declaration in hand; VV6 holds the page afterwards.
void runVatUeAnnexWindow(int templateId, const QString &part, int page);
void VAT_UE_A_B(const QString &part, int page);
void VAT_UE_ABC_42(const QString &part, int page);

} // namespace kesta4::vatue
