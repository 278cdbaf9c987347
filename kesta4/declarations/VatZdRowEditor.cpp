/*
 * Edits one row of the VAT-ZD annex in a window of its own. VAT_ZD_UPDATE copies the caller's row,
 * runs the window over the copy and writes it back only after a successful save. The window moves
 * its entries into the row with commit and shows the row again with redisplay, while VatZdRowEdit
 * fills the row from a settlement or a contractor and checks it. Whatever changes the row from
 * outside the entries needs a commit before it, or typed text is lost, and a redisplay after it.
 * The check names the refused field, and the window turns that into the entry to return to.
 */
#include "VatZdRowEditor.h"

#include "VatZdAnnex.h"

#include "kesta4/common/LibraryFrame.h"
#include "product/ormit/Ormit.h"
#include "product/quidel/SettlementPicker.h"
#include "product/selvik/ContractorPicker.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/SqlGuard.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta4::declarations {

using platform::text::Date;
using platform::text::Decimal;
using vat7::VatZdEntry;

namespace {
// A current connection must exist before this is called. Database errors are dealt with by the
// callers, which run their queries inside sqlGuard with MSG_OST to show the text.
platform::sql::Database &database()
{
    return *platform::sql::Database::current();
}

// The first mark of the signed-in user in the browser, 0 when there is none.
qint64 firstMark(int browser)
{
    return database()
        .scalar(QStringLiteral("SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ? "
                               "ORDER BY ID_ELEMENTU LIMIT 1"),
                {vessa::DANE_ID_UZYTKOWNIKA_NR, browser})
        .toLongLong();
}

// Commit reads this text back through parseDate, so the picture here and the dd-MM-yyyy pattern
// there have to agree.
QString dateText(int day)
{
    return platform::report::formatValue(day, QStringLiteral("@d6-b"));
}

// Has three outcomes: 0 for an empty entry, meaning no date; a day number for a real date; and
// nothing for text that is no date, such as "31-02-2014". Callers must test the optional itself,
// since 0 is a good answer.
std::optional<int> parseDate(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return 0;
    const QDate date = QDate::fromString(typed, QStringLiteral("dd-MM-yyyy"));
    if (!date.isValid())
        return std::nullopt;
    return Date::fromQDate(date);
}

// The row's fields as the editor shows them, with the e-declaration's column of each.
struct RowField {
    VatZdRowEdit::Refused refused;
    const char *column;
    const char *caption;
};
// The one place that ties a refusal, a column of the e-declaration and a caption together. The
// captions label the form as well as the messages, so a text changed here changes in both.
const RowField kRowFields[] = {
    {VatZdRowEdit::Refused::Name, "P_BB", "Nazwa podatnika (dłużnika)"},
    {VatZdRowEdit::Refused::Nip, "P_BC", "Identyfikator podatkowy NIP podatnika (dłużnika)"},
    {VatZdRowEdit::Refused::Document, "P_BD1", "Nr faktury"},
    {VatZdRowEdit::Refused::Date, "P_BD2", "Data wystawienia faktury"},
    {VatZdRowEdit::Refused::Due, "P_BE", "Data upływu terminu płatności"},
    {VatZdRowEdit::Refused::Base, "P_BF", "Kwota korekty podstawy opodatkowania"},
    {VatZdRowEdit::Refused::Tax, "P_BG", "Kwota korekty podatku należnego"},
};

// Gives null for Nothing, the one outcome of the check that has no field.
const RowField *rowField(VatZdRowEdit::Refused refused)
{
    for (const RowField &f : kRowFields)
        if (f.refused == refused)
            return &f;
    return nullptr;
}

// Null means the column is not one this editor shows, and eDeclarationCheck then falls back to the
// procedure's own wording.
const RowField *rowFieldOfColumn(const QString &column)
{
    for (const RowField &f : kRowFields)
        if (column == QLatin1String(f.column))
            return &f;
    return nullptr;
}

// The table must have a row for the field asked about: the result is used without a test, so a new
// refusal needs its row first, and Nothing must not be passed.
QString captionOf(VatZdRowEdit::Refused refused) { return QString::fromUtf8(rowField(refused)->caption); }

// „Nr faktury” (P_BD1): the field as the editor shows it, the e-declaration's name after it.
QString namedField(const RowField &f) { return QStringLiteral("„%1” (%2)").arg(QString::fromUtf8(f.caption), QLatin1String(f.column)); }

// Takes amounts as formatVatZdAmount shows them, so an untouched entry reads back as the same
// value: "-1 234,50" loses its space, the comma becomes a point, and -1234.50 is parsed. No-break
// spaces go as well, and an empty entry counts as zero.
std::optional<Decimal> parseAmount(const QString &text)
{
    QString typed = text.trimmed();
    typed.remove(QLatin1Char(' '));
    typed.remove(QChar(0xA0));
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    if (typed.isEmpty())
        return Decimal();
    const auto amount = Decimal::parse(typed);
    // More than two decimals are refused, not rounded: 12,345 rounds to a different number and
    // gives nothing, while 12,340 equals its rounded value and passes.
    if (!amount || amount->rounded(2) != *amount)
        return std::nullopt;
    return amount;
}
} // namespace

// Opens the settlement picker for the current company and fills the row from the settlement marked
// there. False means the row was not filled: the picker returned 0, a query failed or no
// settlement was found.
bool VatZdRowEdit::fromSettlement()
{
    if (quidel::QUIDEL(QStringLiteral("1"), QString::number(vessa::DANE_ID_FIRMY)) == 0)
        return false;
    qint64 settlement = 0;
    const bool read = platform::ui::sqlGuard(
        [&] {
            const int marked = database()
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND "
                                                          "ID_BROWSERA = ?"),
                                           {vessa::DANE_ID_UZYTKOWNIKA_NR, quidel::kSettlementsForExport})
                                   .toInt();
            // The message does not end the pick; the marked settlement with the lowest ID is used.
            // With no mark the ID is 0.
            if (marked > 1)
                ormit::MSG_INF(QStringLiteral("Proszę wybrac jeden rozrachunek."));
            settlement = firstMark(quidel::kSettlementsForExport);
        },
        ormit::MSG_OST);
    return read && fillFromSettlement(settlement);
}

// Takes the debtor's name and NIP, the document number and the dates from one settlement. The two
// amounts are not touched, so they remain for the user to type.
bool VatZdRowEdit::fillFromSettlement(qint64 settlement)
{
    platform::sql::Rows rows;
    const bool read = platform::ui::sqlGuard(
        [&] {
            // The type is tested inside the joins because ID_KONTRAHENTA points to a contractor or
            // an employee depending on TYP_KARTOTEKI; without it an employee's number could match
            // a contractor's. The left joins keep the settlement when neither is found. COALESCE
            // stops one missing part of an employee's name from making the whole name null. The
            // values are read below by position, so the order of the columns matters.
            rows = database().select(
                QStringLiteral("SELECT CASE r.TYP_KARTOTEKI WHEN 'K' THEN k.NAZWA_PELNA "
                               "WHEN 'P' THEN TRIM(COALESCE(p.NAZWISKO, '') || ' ' || COALESCE(p.IMIE_1, '')) ELSE '' END, "
                               "r.NR_DOK, r.DATA_DOK, r.TERMIN_PLATNOSCI, r.STRONA, r.TYP_KARTOTEKI, k.NIP "
                               "FROM ROZRACHUNEK r "
                               "LEFT JOIN KONTRAHENT k ON k.ID_KONTRAHENTA = r.ID_KONTRAHENTA AND r.TYP_KARTOTEKI = 'K' "
                               "LEFT JOIN PRACOWNIK p ON p.ID_PRACOWNIKA = r.ID_KONTRAHENTA AND r.TYP_KARTOTEKI = 'P' "
                               "WHERE r.ID_ROZRACHUNKU = ?"),
                {settlement});
        },
        ormit::MSG_OST);
    // Nothing read leaves the row as it was.
    if (!read || rows.rows.isEmpty())
        return false;
    const QVariantList &r = rows.rows.first();
    // A settlement from the liabilities side is only pointed out; the row is filled all the same.
    if (r.value(4).toString().trimmed() == QLatin1String("MA"))
        ormit::MSG_INF(QStringLiteral(" Wybrano rozrachunek ze strony zobowiazań."));
    m_row.NAZWA_PODATNIKA = r.value(0).toString();
    m_row.NR_DOK = r.value(1).toString();
    // Cleared first, as only a contractor brings a NIP; otherwise the previous debtor's number
    // would stay beside an employee's name.
    m_row.NIP.clear();
    m_row.DATA_DOK = r.value(2).toInt();
    // A settlement without a due date leaves the date already in the row.
    if (r.value(3).toInt() != 0)
        m_row.TERMIN_PLATNOSCI = r.value(3).toInt();
    if (r.value(5).toString().trimmed() == QLatin1String("K"))
        m_row.NIP = r.value(6).toString();
    return true;
}

// Lets the user pick the debtor from the contractors. The shared DANE_ID_KARTOTEKI is set to 0
// beforehand, so a value other than 0 after the picker means a choice was made and not one left
// from earlier.
bool VatZdRowEdit::fromContractor()
{
    vessa::DANE_ID_KARTOTEKI = 0;
    QString code;
    // Looks up the code of the contractor whose full name is already in the row, to hand to the
    // picker. The outcome of the guard is ignored on purpose of the flow: after a failed query the
    // code is empty and the picker still opens.
    if (!m_row.NAZWA_PODATNIKA.isEmpty()) {
        platform::ui::sqlGuard(
            [&] {
                code = database()
                           .scalar(QStringLiteral("SELECT KOD_KONTRAHENTA FROM KONTRAHENT WHERE NAZWA_PELNA = ? AND "
                                                  "ID_FIRMY = ? ORDER BY KOD_KONTRAHENTA LIMIT 1"),
                                   {m_row.NAZWA_PODATNIKA, vessa::DANE_ID_FIRMY})
                           .toString();
            },
            ormit::MSG_OST);
    }
    selvik::SELVIK(QString(), QStringLiteral("1"), code);
    if (vessa::DANE_ID_KARTOTEKI == 0)
        return false;
    // The contractor comes from the user's mark in the browser, not from DANE_ID_KARTOTEKI, which
    // serves only as the sign of a choice. No mark gives 0 and leaves the row alone.
    qint64 contractor = 0;
    if (!platform::ui::sqlGuard([&] { contractor = firstMark(selvik::kContractorBrowser); }, ormit::MSG_OST))
        return false;
    return contractor != 0 && fillFromContractor(contractor);
}

// Replaces the name and the NIP together, so the two always belong to the same contractor; the
// invoice, dates and amounts stay as they were.
bool VatZdRowEdit::fillFromContractor(qint64 contractor)
{
    platform::sql::Rows rows;
    const bool read = platform::ui::sqlGuard(
        [&] {
            rows = database().select(
                QStringLiteral("SELECT NAZWA_PELNA, NIP FROM KONTRAHENT WHERE ID_KONTRAHENTA = ?"), {contractor});
        },
        ormit::MSG_OST);
    if (!read || rows.rows.isEmpty())
        return false;
    m_row.NAZWA_PODATNIKA = rows.rows.first().value(0).toString();
    m_row.NIP = rows.rows.first().value(1).toString();
    return true;
}

// Judges the row in three steps and stops at the first refusal, having shown its message: lengths
// and the forbidden separator, then empty fields, then the e-declaration's rules. The database is
// asked only once the local tests have passed. Nothing is changed in the row.
VatZdRowEdit::Refused VatZdRowEdit::check() const
{
    const struct {
        Refused refused;
        const QString &text;
        int limit;
    } texts[] = {
        {Refused::Name, m_row.NAZWA_PODATNIKA, vat7::kVatZdNameWidth},
        {Refused::Nip, m_row.NIP, vat7::kVatZdNipWidth},
        {Refused::Document, m_row.NR_DOK, vat7::kVatZdDocumentWidth},
    };
    for (const auto &t : texts) {
        const QString caption = captionOf(t.refused);
        // The limit itself is still allowed; only a longer text is refused, and the message gives
        // both the limit and the length typed.
        if (t.text.size() > t.limit) {
            ormit::MSG_OST(QStringLiteral("Pole „%1” może zawierać najwyżej %2 znaków (wpisano %3).")
                               .arg(caption)
                               .arg(t.limit)
                               .arg(t.text.size()));
            return t.refused;
        }
        if (t.text.contains(kVatZdSeparator)) {
            ormit::MSG_OST(QStringLiteral("Pole „%1” nie może zawierać znaków „%2”.").arg(caption, kVatZdSeparator));
            return t.refused;
        }
    }
    // Finds the first empty field in the order of the form, so the cursor goes to the topmost one
    // though the message is the same for all. Text of spaces alone counts as empty, and so does an
    // amount of 0,00; a negative amount passes. Dates are not tested here and go to the procedure
    // as they are, 0 when blank.
    Refused empty = Refused::Nothing;
    if (m_row.NAZWA_PODATNIKA.trimmed().isEmpty())
        empty = Refused::Name;
    else if (m_row.NIP.trimmed().isEmpty())
        empty = Refused::Nip;
    else if (m_row.NR_DOK.trimmed().isEmpty())
        empty = Refused::Document;
    else if (m_row.KWOTA_KOREKTY_PODSTAWY.isZero())
        empty = Refused::Base;
    else if (m_row.KWOTA_KOREKTY_PODATKU.isZero())
        empty = Refused::Tax;
    if (empty != Refused::Nothing) {
        ormit::MSG_OST(QStringLiteral("Proszę wypełnić wszystkie pola."));
        return empty;
    }
    return eDeclarationCheck();
}

// Asks the database procedure whether the row would be accepted in the e-declaration. An answer
// without rows means yes; otherwise its first row names the field and the reason.
VatZdRowEdit::Refused VatZdRowEdit::eDeclarationCheck() const
{
    platform::sql::Rows refusal;
    const bool asked = platform::ui::sqlGuard(
        [&] {
            // The arguments go by position. The amounts are sent as text with exactly two
            // decimals.
            refusal = database().call(QStringLiteral("pr_xml_sprawdz_VATZD"),
                                      {m_row.LP, m_row.NAZWA_PODATNIKA, m_row.NIP, m_row.NR_DOK, m_row.DATA_DOK, m_row.TERMIN_PLATNOSCI,
                                       m_row.KWOTA_KOREKTY_PODSTAWY.toString(2), m_row.KWOTA_KOREKTY_PODATKU.toString(2)});
        },
        ormit::MSG_OST);
    // A row that could not be judged is not taken: the driver's text was shown.
    if (!asked)
        return Refused::Name;
    if (refusal.rows.isEmpty())
        return Refused::Nothing;
    // The e-declaration's reason, with its fields named as this editor shows them.
    const QVariantList &answer = refusal.rows.first();
    // The answer holds the refused column at 0, a complete message at 1, the wording after the
    // field's name at 2, a second column it was compared with at 3, and the end of the sentence at
    // 4. Position 3 may be empty.
    const RowField *field = rowFieldOfColumn(answer.value(0).toString());
    const RowField *compared = rowFieldOfColumn(answer.value(3).toString());
    // If either column named is unknown here, the sentence cannot be built with captions, so the
    // complete message is shown instead. The cursor still goes to the refused field when that one
    // is known, else to the name.
    if (!field || (!compared && !answer.value(3).toString().isEmpty())) {
        ormit::MSG_OST(answer.value(1).toString());
        return field ? field->refused : Refused::Name;
    }
    // All four parts go into one arg call, which fills them in a single pass, so a percent sign in
    // the procedure's text is not taken for a place to fill. The compared field brings its own
    // leading space, leaving no double space when there is none.
    ormit::MSG_OST(QStringLiteral("Pole %1 %2%3 w e-deklaracji %4.")
                       .arg(namedField(*field), answer.value(2).toString(),
                            compared ? QLatin1Char(' ') + namedField(*compared) : QString(), answer.value(4).toString()));
    return field->refused;
}

// Builds the form over a row that the caller owns; the logic is held by reference and must outlive
// the window. The request affects only the heading: 1 adds, anything else changes.
VatZdRowEditor::VatZdRowEditor(int request, VatZdRowEdit &logic, Services services, QWidget *parent)
    : RecordForm(QStringLiteral("VAT_ZD_UPDATE"), std::move(services), parent), m_logic(logic)
{
    const QString heading = request == 1 ? QStringLiteral("Pozycje VAT-ZD/ Dodaj") : QStringLiteral("Pozycje VAT-ZD/ Popraw");
    setWindowTitle(heading);
    auto *layout = new QVBoxLayout(this);
    auto *title = platform::ui::addHeading(layout, heading, this);
    title->setFont(QFont(QStringLiteral("Tahoma"), 12, QFont::Bold));
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_lp = new QLineEdit(this);
    m_lp->setReadOnly(true);
    form->addRow(QStringLiteral("Lp"), m_lp);
    m_settlements = new QPushButton(QStringLiteral("Rozrachunki"), this);
    // Auto-default is turned off here and on the other small buttons, so that Enter in an entry
    // does not open a picker or the calendar.
    m_settlements->setAutoDefault(false);
    form->addRow(QString(), m_settlements);
    m_name = new QLineEdit(this);
    m_contractors = new QPushButton(QStringLiteral("…"), this);
    m_contractors->setToolTip(QStringLiteral("Kontrahenci"));
    m_contractors->setAutoDefault(false);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_contractors);
    form->addRow(captionOf(VatZdRowEdit::Refused::Name), nameRow);
    m_nip = new QLineEdit(this);
    form->addRow(captionOf(VatZdRowEdit::Refused::Nip), m_nip);
    m_document = new QLineEdit(this);
    form->addRow(captionOf(VatZdRowEdit::Refused::Document), m_document);
    // Builds the same row for both dates. The entry is passed as a reference to the member
    // pointer, so the call also sets m_date or m_due.
    auto dateRow = [this, form](VatZdRowEdit::Refused field, QLineEdit *&entry) {
        entry = new QLineEdit(this);
        entry->setPlaceholderText(QStringLiteral("dd-mm-rrrr"));
        auto *button = new QPushButton(QStringLiteral("Kalendarz"), this);
        button->setAutoDefault(false);
        auto *row = new QHBoxLayout;
        row->addWidget(entry, 1);
        row->addWidget(button);
        form->addRow(captionOf(field), row);
        // The click comes long after this function has returned, so the handler keeps its own copy
        // of the pointer.
        QLineEdit *target = entry;
        connect(button, &QPushButton::clicked, this, [this, target] { calendar(target); });
    };
    dateRow(VatZdRowEdit::Refused::Date, m_date);
    dateRow(VatZdRowEdit::Refused::Due, m_due);
    m_base = new QLineEdit(this);
    m_base->setAlignment(Qt::AlignRight);
    form->addRow(captionOf(VatZdRowEdit::Refused::Base), m_base);
    m_tax = new QLineEdit(this);
    m_tax->setAlignment(Qt::AlignRight);
    form->addRow(captionOf(VatZdRowEdit::Refused::Tax), m_tax);
    addSaveCancel(layout);
    connect(m_settlements, &QPushButton::clicked, this, &VatZdRowEditor::settlementClicked);
    connect(m_contractors, &QPushButton::clicked, this, &VatZdRowEditor::contractorClicked);
    // Has to stay last, because it writes into every entry created above.
    redisplay();
}

// Overwrites all the entries from the row, including text not yet committed.
void VatZdRowEditor::redisplay()
{
    const VatZdEntry &row = m_logic.row();
    m_lp->setText(QString::number(row.LP));
    m_name->setText(row.NAZWA_PODATNIKA);
    m_nip->setText(row.NIP);
    m_document->setText(row.NR_DOK);
    m_date->setText(dateText(row.DATA_DOK));
    m_due->setText(dateText(row.TERMIN_PLATNOSCI));
    m_base->setText(formatVatZdAmount(row.KWOTA_KOREKTY_PODSTAWY));
    m_tax->setText(formatVatZdAmount(row.KWOTA_KOREKTY_PODATKU));
}

// Moves the entries into the working row, stopping with a message and the cursor at the first date
// or amount that cannot be read. Fields before that one are already stored by then; this does no
// harm to the caller, whose own row is replaced only after saving. The number Lp is read-only and
// is not taken back.
bool VatZdRowEditor::commit()
{
    VatZdEntry &row = m_logic.row();
    row.NAZWA_PODATNIKA = m_name->text();
    row.NIP = m_nip->text();
    row.NR_DOK = m_document->text();
    const struct {
        QLineEdit *entry;
        int *day;
    } dates[] = {{m_date, &row.DATA_DOK}, {m_due, &row.TERMIN_PLATNOSCI}};
    for (const auto &d : dates) {
        const auto day = parseDate(d.entry->text());
        // Tests whether there is a result, not its value: an empty entry gives day 0 and is stored
        // as no date.
        if (!day) {
            ormit::MSG_OST(QStringLiteral("Niepoprawna data „%1”: proszę podać datę w postaci dd-mm-rrrr.").arg(d.entry->text()));
            d.entry->setFocus();
            return false;
        }
        *d.day = *day;
    }
    const struct {
        QLineEdit *entry;
        Decimal *amount;
    } amounts[] = {{m_base, &row.KWOTA_KOREKTY_PODSTAWY}, {m_tax, &row.KWOTA_KOREKTY_PODATKU}};
    for (const auto &a : amounts) {
        const auto amount = parseAmount(a.entry->text());
        // Zero and an empty entry pass here, so a picker can be used before the amounts are typed;
        // check refuses them on saving.
        if (!amount) {
            ormit::MSG_OST(QStringLiteral("Niepoprawna kwota „%1”.").arg(a.entry->text()));
            a.entry->setFocus();
            return false;
        }
        *a.amount = *amount;
    }
    return true;
}

// Commits first, since the redisplay after a pick would wipe out what was typed. The cursor then
// goes to the first amount, as a settlement fills in neither.
void VatZdRowEditor::settlementClicked()
{
    if (!commit())
        return;
    if (m_logic.fromSettlement()) {
        redisplay();
        m_base->setFocus();
    }
}

// The commit also puts the typed name into the row, where fromContractor reads it to find the
// contractor's code.
void VatZdRowEditor::contractorClicked()
{
    if (!commit())
        return;
    if (m_logic.fromContractor())
        redisplay();
}

// Picks a date for the entry beside the button. The first commit means that an unreadable date or
// amount anywhere in the form, even in this entry, must be corrected before the calendar opens.
void VatZdRowEditor::calendar(QLineEdit *entry)
{
    if (!commit())
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Kalendarz"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *calendar = new QCalendarWidget(&dialog);
    const auto day = parseDate(entry->text());
    // An empty entry parses to day 0, which is no date to show, so the calendar then starts at
    // today.
    calendar->setSelectedDate(day && *day ? Date::toQDate(*day) : QDate::currentDate());
    layout->addWidget(calendar);
    // The dialog has no button of its own: a double click or Enter on a day accepts it, and
    // closing the dialog leaves the entry unchanged.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    dialog.move(entry->mapToGlobal(QPoint(0, entry->height())));
    if (dialog.exec() == QDialog::Accepted) {
        entry->setText(dateText(Date::fromQDate(calendar->selectedDate())));
        // Puts the new date into the row at once, not just into the entry.
        commit();
    }
}

// Commits, checks and reports the entry to return to. An unreadable entry gives a refusal without
// a widget, because commit has already set the focus.
platform::ui::RecordForm::SaveResult VatZdRowEditor::save()
{
    if (!commit())
        return SaveResult::refused();
    using R = VatZdRowEdit::Refused;
    switch (m_logic.check()) {
    case R::Nothing:
        // The only place that marks the row as saved; VAT_ZD_UPDATE reads it to decide whether the
        // caller gets the changes.
        m_saved = true;
        return SaveResult::saved();
    case R::Name:
        return SaveResult::refused(m_name);
    case R::Nip:
        return SaveResult::refused(m_nip);
    case R::Document:
        return SaveResult::refused(m_document);
    case R::Date:
        return SaveResult::refused(m_date);
    case R::Due:
        return SaveResult::refused(m_due);
    case R::Base:
        return SaveResult::refused(m_base);
    case R::Tax:
        return SaveResult::refused(m_tax);
    }
    return SaveResult::refused();
}

namespace {
// Remembers the one open editor between calls. QPointer becomes null by itself if the window is
// destroyed, so it cannot lead to a window that is gone.
QPointer<VatZdRowEditor> &openEditor()
{
    static QPointer<VatZdRowEditor> editor;
    return editor;
}
} // namespace

// Returns 1 when the row was accepted and replaced, else 0 with the caller's row untouched. A call
// while an editor is already open only brings that window to the front, whatever row was passed,
// and returns 0.
int VAT_ZD_UPDATE(int request, VatZdEntry &row)
{
    if (VatZdRowEditor *open = openEditor()) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return 0;
    }
    if (request != 1 && request != 2)
        return 0;
    // The window works on this copy, so closing it without saving needs no undoing.
    VatZdEntry edited = row;
    VatZdRowEdit logic(edited);
    VatZdRowEditor editor(request, logic, windowServices());
    // Set before the window runs, because a second call can arrive while it is open and has to
    // find it.
    openEditor() = &editor;
    editor.run();
    openEditor() = nullptr;
    if (!editor.saved())
        return 0;
    row = edited;
    return 1;
}

} // namespace kesta4::declarations
