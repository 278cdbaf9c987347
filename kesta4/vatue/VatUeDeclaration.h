#pragma once

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/ReturnInHand.h"

#include <QList>
#include <QString>

// The VAT-UE statement or VAT-UEK correction in hand: the ids and boxes of the
// form (the box set the VAT-7 forms use: V1 and V4 to V26), the contractor rows
// of each part, the rows of the statement being corrected and the before/after
// rows of a correction, and the number of the annex page shown.
namespace kesta4::vatue {

using platform::text::Decimal;
using vat7::ReturnInHand;

inline constexpr int kTemplate41 = 41; // VAT-UE(1), VAT-UEK(1): parts C and D
inline constexpr int kTemplate42 = 42; // VAT-UE(2), VAT-UEK(2): parts C, D and E

enum class Kind {
    Statement,  // "VAT-UE"
    Correction, // "VAT-UEK"
};
QString kindText(Kind kind);

enum class Part {
    Deliveries,   // C, GWDT, annex "A"
    Acquisitions, // D, GWNT, annex "B"
    Services,     // E, GWSU, annex "C" (template 42 only)
};
// The parts of a template's form, in the order they are stored.
QList<Part> partsOf(int templateId);
bool hasTriangularFlag(Part part);

inline const QString kBefore = QStringLiteral("Było");
inline const QString kAfter = QStringLiteral("Jest");

// The widths of a contractor row's country code and VAT number.
inline constexpr int kCountryWidth = 2;
inline constexpr int kNipWidth = 19;

// A value type: prints and exports take a copy, so nothing reads it while a
// window or a computation writes it.
struct VatUeDeclaration {
    ReturnInHand form; // ids and boxes
    EuStatementRows rows;
    QString VV6; // the annex page number shown, not stored

    int templateId() const { return form.GLO_ID_DEKLARACJE_WZORZEC; }
    // Box Vn as text; setting pads the fixed boxes 4 and 5.
    QString box(int n) const { return form.text(QString::number(n)); }
    void setBox(int n, const QString &value) { form.setText(QString::number(n), value); }

    QList<EuStatementRow> &statement(Part part);
    const QList<EuStatementRow> &statement(Part part) const;
    QList<EuStatementRow> &corrected(Part part); // GWDTB, GWNTB, GWSUB
    QList<EuCorrectionRow> &correction(Part part);
    const QList<EuCorrectionRow> &correction(Part part) const;
};

// The header boxes a template stores: 1 and 4 to 24 (41) or 26 (42).
QList<int> headerBoxes(int templateId);

// A correction pair's status by its position (0-based): "Było", then "Jest".
QString statusAt(qsizetype position);

// A contractor row cut to the widths of its fields; `cut` tells whether anything was lost.
EuStatementRow fitted(EuStatementRow row, bool *cut = nullptr);

// The declaration in hand of the library: a copy of it, and putting one back.
// The boxes and ids are the return in hand's, the rows the library's row lists.
VatUeDeclaration declarationInHand();
void keepInHand(const VatUeDeclaration &declaration);
QString &annexNumberInHand(); // VV6

} // namespace kesta4::vatue
