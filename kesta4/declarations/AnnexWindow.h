#pragma once

#include "kesta4/vat7/ReturnInHand.h"

#include "platform/ui/RecordForm.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QWidget;

namespace kesta4::declarations {

// The one-page annexes of a return (VAT-ZT, VAT-ZZ, ORD-ZU): a column of the
// form's fields edited in place in the return in hand, "Odśwież" from the
// taxpayer block, "Drukuj" through the print-parameters dialog.
struct AnnexFieldSpec {
    enum Kind {
        Display,  // shown, not typed
        Entry,    // one line of text
        Amount,   // whole złoty, shown in groups of three
        LongText, // several lines; apostrophes become double quotes
    };
    int field = 0;
    QString caption;
    Kind kind = Entry;
    int limit = 0; // characters the field takes; 0 = the annex field's capacity
};

struct AnnexSpec {
    QString annex;         // "VAT-ZT"
    QString procedureName; // "VAT_ZT"
    QString symbol;        // the form's symbol above its title
    QString title;
    QList<int> templates;  // the templates of the returns it goes with
    QList<AnnexFieldSpec> fields;
    int nipField = 1;
    int firstIdentityField = 4; // name, short name, birth date, REGON/PESEL in that order
    int reasonField = 0;        // the field the reason list fills (0 = no list)
    QStringList reasons;
    // Fills the computed fields from the return: on opening (`always` false,
    // the fill deciding itself whether it applies) and on "Odśwież" (true).
    std::function<void(vat7::ReturnInHand &, bool always)> computed;
    std::function<void()> print;
};

// Where an annex window opens: from its return's window (the return's own
// button), which stores the return afterwards, or from the menu, over the
// return in hand alone.
enum class AnnexRoad { ReturnWindow, Menu };

// What an annex window did to the return in hand between its opening and its
// close. The window's proposals on opening are no change: a window closed
// right after them asks nothing. From the menu over a stored return, keeping
// stores the return as its store holds it with the window's changes (the
// proposals among them) and nothing else the return in hand may hold unstored;
// dropping, and a close that kept nothing, leave the return in hand as the
// window found it. Elsewhere keeping leaves the changes in the return in hand
// (the return's window stores them) and dropping goes back to the proposals.
class AnnexKeeping {
public:
    explicit AnnexKeeping(AnnexRoad road);
    ~AnnexKeeping();
    AnnexKeeping(const AnnexKeeping &) = delete;
    AnnexKeeping &operator=(const AnnexKeeping &) = delete;
    AnnexRoad road() const { return m_road; }
    // After the window's proposals on opening.
    void opened();
    bool changed() const;
    // False when the store refused the return (the user was told why).
    bool keep();
    void drop();

private:
    AnnexRoad m_road;
    bool m_storesTheReturn;
    vat7::ReturnInHand m_found;    // as the window found it, then as last stored
    vat7::ReturnInHand m_proposed; // after the proposals, then as last kept
};

// The window's logic over the return in hand, without widgets.
class AnnexFields {
public:
    AnnexFields(const AnnexSpec &definition, int period, AnnexRoad road = AnnexRoad::ReturnWindow)
        : m_spec(definition), m_period(period), m_keeping(road)
    {
    }

    const AnnexSpec &definition() const { return m_spec; }
    QString value(int field) const;
    const AnnexFieldSpec *fieldSpec(int field) const;

    // What the user typed into the field: refused (with a message naming the
    // field, nothing changed) when longer than the field takes or, for an
    // amount, when it is no whole number. Apostrophes of a long text become
    // double quotes.
    bool accept(int field, const QString &typed);
    // The reason list's entry replaces the reason field.
    void chooseReason(int index);
    void open();
    // The taxpayer's identification from the taxpayer block of the period, and the computed fields.
    void refresh();
    // The print-parameters dialog, then the print when the user chose to print.
    bool print();

    // Whether the return differs from what the window was opened on, and
    // what closing does with that: see AnnexKeeping.
    bool changed() const { return m_keeping.changed(); }
    bool keep() { return m_keeping.keep(); }
    void drop() { m_keeping.drop(); }

private:
    AnnexSpec m_spec;
    int m_period;
    AnnexKeeping m_keeping;
};

// A whole amount in groups of three ("1 234 567"), as the window and the print show it.
QString formatWholeAmount(const QString &digits);
// The text of a whole amount typed with or without its blanks; nullopt for no whole number.
std::optional<QString> parseWholeAmount(const QString &typed);
// A box's amount ("1234.50") in whole złoty ("1235"), as an annex field takes it; empty stays empty.
QString wholeZloty(const QString &amount);
// Fields 1 and 4 to 7 of the refund requests (VAT-ZT, VAT-ZZ): the NIP and the identification.
QList<AnnexFieldSpec> refundRequestIdentity();
// The identification of the taxpayer block: a natural person by name, anyone else as a firm.
QStringList taxpayerIdentity();

// Closing with a field typed into and not yet taken, or with the return
// changed (AnnexKeeping), asks whether to keep the changes: "Tak" takes them
// (a field it would not take, or a store refused, keeps the window open),
// "Nie" closes with the return as it was.
class AnnexWindow : public platform::ui::RecordForm {
    Q_OBJECT
public:
    AnnexWindow(AnnexFields &logic, Services services, QWidget *parent = nullptr);

    QWidget *control(int field) const { return m_controls.value(field); }
    QComboBox *reasonList() const { return m_reasons; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *closeButton() const { return m_close; }

    // Every control into its field; false at the first one refused (it takes the focus).
    bool commit();
    void redisplay();
    void printClicked();
    void refreshClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    SaveResult save() override;
    bool hasUnsavedEdits() const override;
    void dropEdits() override;

private:
    QString typed(int field) const;
    void show(int field);
    // True when the control shows something else than what was put there.
    bool edited(int field) const;

    AnnexFields &m_logic;
    QHash<int, QWidget *> m_controls;
    QHash<int, QString> m_shown;
    QComboBox *m_reasons = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_close = nullptr;
};

// Opens the annex window of the definition for the period over the return in
// hand, from the road given.
void runAnnexWindow(const AnnexSpec &definition, int period, AnnexRoad road = AnnexRoad::ReturnWindow);

} // namespace kesta4::declarations
