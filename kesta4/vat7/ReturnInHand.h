#pragma once

#include "kesta4/common/QueryService.h"
#include "platform/text/Decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kesta4::vat7 {

using platform::text::Decimal;

// The boxes of the VAT-7 forms by field number: "1", "4" … "86", "20a", "41a" … "48a"
// (box V20A is field "20a"). No form has boxes 2 and 3.
enum class BoxType {
    Text,      // up to its width
    FixedText, // exactly its width, padded with blanks (boxes 4 and 5)
    Amount,    // decimal with two places (boxes 28 to 56, 41a to 48a)
};

struct BoxDefinition {
    QString field;
    BoxType type = BoxType::Text;
    int width = 0; // characters of a text box; 0 for an amount
};

const QList<BoxDefinition> &boxDefinitions();
// Null for a field number that names no box.
const BoxDefinition *boxDefinition(const QString &field);

// Annexes and their fields: VAT-ZT 1, 4–11; VAT-ZZ 1, 4–10; ORD-ZU 1, 2, 5–13; VAT-ZD 1, 4–11.
inline const QString kAnnexZT = QStringLiteral("VAT-ZT");
inline const QString kAnnexZZ = QStringLiteral("VAT-ZZ");
inline const QString kAnnexZU = QStringLiteral("ORD-ZU");
inline const QString kAnnexZD = QStringLiteral("VAT-ZD");

struct AnnexFieldDefinition {
    QString annex;
    int field = 0;
    int width = 0;
};

// The fields of one annex in their stored order.
const QList<AnnexFieldDefinition> &annexFields(const QString &annex);
const AnnexFieldDefinition *annexField(const QString &annex, int field);

// One row of the VAT-ZD annex (the correction of a bad debt).
struct VatZdEntry {
    int LP = 0;
    QString NAZWA_PODATNIKA; // up to 200
    QString NIP;             // up to 20
    QString NR_DOK;          // up to 50
    int DATA_DOK = 0;        // day numbers
    int TERMIN_PLATNOSCI = 0;
    Decimal KWOTA_KOREKTY_PODSTAWY;
    Decimal KWOTA_KOREKTY_PODATKU;

    bool operator==(const VatZdEntry &other) const = default;
};

inline constexpr int kVatZdNameWidth = 200;
inline constexpr int kVatZdNipWidth = 20;
inline constexpr int kVatZdDocumentWidth = 50;

// A VAT rate offered in one of the two free-rate rows of templates 1 and 11.
struct VatRateChoice {
    QString NAZWA; // up to 10
    int ID = 0;
    bool operator==(const VatRateChoice &other) const = default;
};

struct VatRateQueue {
    QList<VatRateChoice> entries;
    int current = -1; // index of the current entry, -1 = none
    const VatRateChoice *currentEntry() const { return current >= 0 && current < entries.size() ? &entries[current] : nullptr; }
    // Makes the entry of that name current; false when there is none.
    bool selectByName(const QString &name);
    bool operator==(const VatRateQueue &other) const = default;
};

// One VAT return in hand: the form's boxes, the annex fields and the VAT-ZD
// rows, the ids of the stored declaration and its template, the firm's
// settlement flags, and the return as its store holds it. A value type: prints
// and exports take a copy, so nothing reads it while a window writes it.
class ReturnInHand {
public:
    // The declaration in hand.
    qint64 GLO_ID_DEKLARACJE_NAG = 0;  // 0 = not stored yet
    int GLO_ID_DEKLARACJE_WZORZEC = 0; // template id
    // The return's own kind: "VAT-7", "VAT-7K", "VAT-7D", "VAT-UE" or "VAT-UEK";
    // the entries that act on the return in hand take only their own.
    QString kind;
    // The return's own period (0 = not known), which its windows work in
    // whatever period their caller names.
    int period = 0;
    // The firm's settlement (set when the register opens) and the deduction proportion.
    bool GLO_KWARTALNY = false;
    bool GLO_MALY_PODATNIK = false;
    int GLO_PROPORCJA_NALICZONEGO = 100;
    VatRateQueue GLO_STAWKI_Q1;
    VatRateQueue GLO_STAWKI_Q2;
    // VAT-ZD rows in their order.
    QList<VatZdEntry> GVZDQ;

    // A box as text: amounts in plain notation ("-1234.50"); empty for an unknown field.
    QString text(const QString &field) const;
    // A box as an amount: text boxes read as numbers, empty or no number giving 0.
    Decimal amount(const QString &field) const;
    // Sets a box from text: fixed boxes padded to their width, amount boxes
    // parsed (empty = 0). False, and nothing changed, for an unknown field or
    // an amount that is no number. Longer texts are kept whole: the saver
    // refuses them with a message naming the box.
    bool setText(const QString &field, const QString &value);
    // False for a field that is not an amount box.
    bool setAmount(const QString &field, const Decimal &value);

    QString annex(const QString &annex, int field) const;
    // False for a field that the annex does not have.
    bool setAnnex(const QString &annex, int field, const QString &value);

    // Empties every box, annex field and VAT-ZD row; the ids, the firm's flags,
    // the proportion, the rate lists and the return as stored stay.
    void clearValues();
    // A new return of the template, kind and period: values cleared, not stored yet.
    void startNew(int templateId, const QString &kind = {}, int period = 0);
    // The same boxes, annex fields, VAT-ZD rows and chosen rates (an empty
    // field is the same as one never set).
    bool holdsSameAs(const ReturnInHand &other) const;
    // A copy with the same ids and flags and no values: what a load fills.
    ReturnInHand emptied() const;
    // Every box, annex field, the VAT-ZD rows and each chosen rate in which
    // `after` differs from `before` takes its value from `after`; the rest stays.
    void takeChanges(const ReturnInHand &before, const ReturnInHand &after);

    // The return as its store holds it: what the return held when a load or
    // a save of it last succeeded. Null for a return not stored (a new one, or
    // one whose id now names another declaration). It never changes once
    // taken, so copies of the return share it.
    const ReturnInHand *stored() const;
    // The store holds the return as it stands now.
    void markStored();
    // Whether the return holds what its store holds; false when it is not stored.
    bool asStored() const { return stored() && holdsSameAs(*stored()); }

private:
    QHash<QString, QString> m_texts;
    QHash<QString, Decimal> m_amounts;
    QHash<QString, QString> m_annexes; // "VAT-ZT:11"
    std::shared_ptr<const ReturnInHand> m_stored;
};

// The return in hand of the library. It belongs to the window thread: every
// other thread works on a copy taken there.
ReturnInHand &returnInHand();

// The form of a kind and template as the user knows it ("VAT-7(13)",
// "VAT-7K(7)", "VAT-7D(4)", "VAT-UE(2)"); empty when the template has no
// form of that kind.
QString formName(const QString &kind, int templateId);

// The name a bookkeeper files the return under: its form and period,
// "VAT-7(13) 07.2013", "VAT-7K(7) 3 kwartał 2013"; empty when its form is not known.
QString documentName(const ReturnInHand &hand);
// An annex or part of the return: "Wniosek VAT-ZZ (5) do VAT-7(13) 07.2013",
// the part alone when the return's form is not known.
QString documentName(const QString &part, const ReturnInHand &hand);

// An entry that acts on the return in hand (a window, a print, an annex):
// the forms it is made for.
struct HandEntry {
    QString what;          // the entry as the sentence names it: "to okno", "ten wydruk"
    QList<int> templates;
    QStringList kinds;
};

// The kind of the return in hand when the entry is made for it (empty when
// no return is in hand: the entry shows its blank form); otherwise the user
// is told which return is in hand and which the entry takes, and nothing.
std::optional<QString> kindForEntry(const ReturnInHand &hand, const HandEntry &entry);
// The same for a print ("ten wydruk") or an overprint ("ten nadruk") of the
// library's return in hand; a refused print answers GLOBALRESPONSE "cancelled".
std::optional<QString> kindForPrint(bool overprint, const QList<int> &templates, const QStringList &kinds);
// Why a window that saves the templates and kinds given does not save a
// return of another template, and what to do instead.
QString savedElsewhere(const QString &kind, int templateId, const QList<int> &templates, const QStringList &kinds);

// One line of the list behind the refund payment sum: an invoice, or a payment
// of the invoice above it. Dates are day numbers as text, amounts plain decimal
// texts, as the server wrote them.
struct PaymentListEntry {
    QString P1;  // document number
    QString P2;  // document date
    QString P3;  // register number
    QString P4;  // booking date
    QString P5;  // gross
    QString P6;  // paid
    QString P7;  // description, or the settlement date of a payment
    QString P8;  // "S" an invoice, "A" a payment
    QString P9;  // VAT
    QString P10; // contractor
    bool isInvoice() const { return P8 == QLatin1String("S"); }
    bool operator==(const PaymentListEntry &other) const = default;
};

// The list of the last refund payment sum, kept for its print (window thread).
QList<PaymentListEntry> &GLO_ZAPLATY_Q();

// What the server answered for a refund payment sum: the gross and the VAT
// paid, or the driver's text when the call failed.
struct PaymentSums {
    Decimal gross;
    Decimal vat;
    QString error;
    bool failed() const { return !error.isEmpty(); }
};

// The server's sum of the payments on the firm's purchase invoices of the
// period up to the day; it leaves the list in the user's KOMUNIKAT rows of
// context 'L_ZAPLAT'.
PaymentSums OBLICZ_SUME_ZAPLAT(platform::sql::Database &db, int firm, int period, int day, int user);

} // namespace kesta4::vat7
