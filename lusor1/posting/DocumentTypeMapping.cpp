/*
 * Holds the link between one document type of a posting schema and its ledger counterpart: the
 * ledger document type, the journal and the way the document description is made.
 * DocumentTypeMapping reads the values and choices, keeps the two description flags exclusive and
 * saves through a stored procedure. The form works on a reference to that object: its constructor
 * fills the widgets once, so load() has to come first, and takeFields() copies the widgets back
 * before a mode change, the formula editor or a save. The exported function ties these steps
 * together for the id in VQJSTD_ID_QJS_TYP_DOK.
 */
#include "DocumentTypeMapping.h"

#include "FormulaEditor.h"
#include "PostingDefinition.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// Columns are taken by position as id, code and name, so every query passed here must select three
// in that order. The query for description types selects NAZWA twice to fit this shape.
QList<DocumentTypeMapping::Choice> choices(const QString &sql, const QVariantList &values)
{
    QList<DocumentTypeMapping::Choice> result;
    for (const QVariantList &row : db().select(sql, values).rows)
        result.append({row[0].toLongLong(), row[1].toString().trimmed(), row[2].toString().trimmed()});
    return result;
}

} // namespace

bool DocumentTypeMapping::load(qint64 schemaType)
{
    m_schemaType = schemaType;
    return ui::sqlGuard([&] {
        const auto type = db().select(QStringLiteral("SELECT ID_TYPU_DOK, COALESCE(NAZWA, ''), COALESCE(TYP_DOKUMENTU, ''), ID_XV_TYP_DOK, "
                                                     "ID_XV_PACZKA, ID_TYPU_OPISU, COALESCE(OPIS, ''), CZY_OPIS_WLASNY, CZY_OPIS_SQL "
                                                     "FROM V_QJS_TYP_DOK WHERE ID_QJS_TYP_DOK = ?"),
                                      {schemaType});
        // A missing row is no error: the members keep their defaults and the lists below are still
        // read.
        if (!type.isEmpty()) {
            const QVariantList &row = type.rows.first();
            m_documentType = row[0].toLongLong();
            m_typeName = row[1].toString();
            m_signature = row[2].toString();
            // A NULL id converts to 0, which is also the id of the blank entry in the form's
            // lists.
            ledgerType = row[3].toLongLong();
            journal = row[4].toLongLong();
            descriptionType = row[5].toLongLong();
            description = row[6].toString();
            ownText = row[7].toInt() == 1;
            // Own text wins when the row has both flags set: CZY_OPIS_WLASNY = 1 with CZY_OPIS_SQL
            // = 1 loads as ownText true and formula false. The rest of the class relies on at most
            // one being true.
            formula = !ownText && row[8].toInt() == 1;
        }
        m_ledgerTypes = choices(QStringLiteral("SELECT ID_TYP_DOK, SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ FROM TYP_DOK WHERE ID_FIRMY = ? "
                                               "AND CZY_AKTYWNY = 1 ORDER BY SYM_TYP_DOK_UZ, ID_TYP_DOK"),
                                {vessa::DANE_ID_FIRMY});
        m_journals = choices(QStringLiteral("SELECT ID_PACZKA, KOD_PACZKI, OPIS_PACZKI FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                            "AND CZY_AKTYWNA = 1 ORDER BY KOD_PACZKI, ID_PACZKA"),
                             {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE});
        // Only description types that serve the header: this one describes the ledger document.
        m_descriptionTypes = choices(QStringLiteral("SELECT ID_TYPU_OPISU, NAZWA, NAZWA FROM QJD_TYP_OPISU WHERE ID_TYPU_DOK = ? "
                                                    "AND TYPY_DEKRETOW LIKE '%#NAG%' ORDER BY ID_TYPU_OPISU"),
                                     {m_documentType});
    });
}

DocumentTypeMapping::DescriptionMode DocumentTypeMapping::mode() const
{
    if (ownText)
        return DescriptionMode::OwnText;
    return formula ? DescriptionMode::Formula : DescriptionMode::DescriptionType;
}

void DocumentTypeMapping::setOwnText(bool on)
{
    ownText = on;
    // Switching a flag off leaves the other alone, so with both off mode() falls back to
    // DescriptionType.
    if (on)
        formula = false;
}

void DocumentTypeMapping::setFormula(bool on)
{
    formula = on;
    if (on)
        ownText = false;
}

bool DocumentTypeMapping::save()
{
    // The limit concerns own text alone: a clipped length of 50 passes and 51 is refused before
    // the database is called. A formula is not measured here.
    if (ownText && clipped(description).size() > 50) {
        ui::information(QStringLiteral("Opis dokumentu nie może być większy niż 50 znaków !"));
        return false;
    }
    return ui::sqlGuard([&] {
        // The arguments go by position. A choice left blank is sent as id 0, and at most one of
        // the two flags is 1.
        db().call(QStringLiteral("KB_ZapiszDaneTypuDokumentu"),
                  {m_schemaType, ledgerType, journal, descriptionType, description, ownText ? 1 : 0, formula ? 1 : 0});
    });
}

DocumentTypeMappingForm::DocumentTypeMappingForm(DocumentTypeMapping &mapping, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("QJDTypDokumentu_Upd"), std::move(services), parent), m_mapping(mapping)
{
    setWindowTitle(QStringLiteral("Typ dokumentu"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Kojarzenie typów dokumentów"), this);

    auto *outside = new QGroupBox(QStringLiteral("Cechy dokumentu w systemie zewnętrznym"), this);
    auto *outsideForm = new QFormLayout(outside);
    outsideForm->addRow(QStringLiteral("Typ dokumentu:"), new QLabel(mapping.typeName().trimmed(), outside));
    outsideForm->addRow(QStringLiteral("Sygnatura:"), new QLabel(mapping.signature().trimmed(), outside));
    layout->addWidget(outside);

    auto *ledger = new QGroupBox(QStringLiteral("Cechy dokumentu w systemie ZQ-Telvo"), this);
    auto *ledgerForm = new QFormLayout(ledger);
    // Builds a list with its clear button and hands both back through the reference parameters,
    // which are the form's members. Index 0 is a blank entry with id 0, meaning nothing chosen.
    auto choiceRow = [&](const QList<DocumentTypeMapping::Choice> &list, qint64 current, QComboBox *&combo, QPushButton *&clear) {
        combo = new QComboBox(ledger);
        combo->addItem(QString(), 0);
        for (const auto &choice : list)
            combo->addItem(QStringLiteral("%1 - %2").arg(choice.code, choice.name), choice.id);
        // findData gives -1 for an id that is not in the list, for example a journal no longer
        // active. qMax turns that into 0, so the blank entry is shown and takeFields() will read
        // id 0.
        combo->setCurrentIndex(qMax(0, combo->findData(current)));
        clear = new QPushButton(QStringLiteral("X"), ledger);
        clear->setToolTip(QStringLiteral("Wyczyść"));
        clear->setFixedWidth(28);
        // In a dialog, Enter may press an auto-default button, which here would empty the choice.
        clear->setAutoDefault(false);
        connect(clear, &QPushButton::clicked, combo, [combo] { combo->setCurrentIndex(0); });
        auto *row = new QHBoxLayout;
        row->addWidget(combo, 1);
        row->addWidget(clear);
        return row;
    };
    ledgerForm->addRow(QStringLiteral("Kod dokumentu:"), choiceRow(mapping.ledgerTypes(), mapping.ledgerType, m_ledgerTypes, m_clearLedgerType));
    ledgerForm->addRow(QStringLiteral("Dziennik:"), choiceRow(mapping.journals(), mapping.journal, m_journals, m_clearJournal));

    // Page 0 is the list of description types and page 1 the text entry with the formula button.
    // showMode() picks pages by these indexes, so the two addWidget calls must keep their order.
    m_descriptionPlace = new QStackedWidget(ledger);
    m_descriptionTypes = new QComboBox(m_descriptionPlace);
    m_descriptionTypes->addItem(QString(), 0);
    for (const auto &choice : mapping.descriptionTypes())
        m_descriptionTypes->addItem(choice.name, choice.id);
    m_descriptionTypes->setCurrentIndex(qMax(0, m_descriptionTypes->findData(mapping.descriptionType)));
    m_descriptionPlace->addWidget(m_descriptionTypes);
    auto *textPlace = new QWidget(m_descriptionPlace);
    auto *textRow = new QHBoxLayout(textPlace);
    textRow->setContentsMargins(0, 0, 0, 0);
    m_description = new QLineEdit(mapping.description, textPlace);
    // Own text and formula share this entry, so it accepts more than the 50 characters of an own
    // text; that limit is checked on saving.
    m_description->setMaxLength(998);
    m_formulaButton = new QPushButton(QStringLiteral("..."), textPlace);
    m_formulaButton->setToolTip(QStringLiteral("Edytor formuł"));
    m_formulaButton->setFixedWidth(28);
    m_formulaButton->setAutoDefault(false);
    connect(m_formulaButton, &QPushButton::clicked, this, &DocumentTypeMappingForm::formulaClicked);
    textRow->addWidget(m_description, 1);
    textRow->addWidget(m_formulaButton);
    m_descriptionPlace->addWidget(textPlace);
    ledgerForm->addRow(QStringLiteral("Opis dokumentu:"), m_descriptionPlace);
    auto *checks = new QHBoxLayout;
    m_formula = new QCheckBox(QStringLiteral("formuła"), ledger);
    m_ownText = new QCheckBox(QStringLiteral("opis własny"), ledger);
    m_formula->setChecked(mapping.formula);
    m_ownText->setChecked(mapping.ownText);
    // The checks are connected to clicked, not toggled, because showMode() calls setChecked, which
    // emits toggled but not clicked. The handlers are therefore not entered again.
    connect(m_formula, &QCheckBox::clicked, this, [this](bool on) {
        takeFields();
        m_mapping.setFormula(on);
        showMode();
    });
    connect(m_ownText, &QCheckBox::clicked, this, [this](bool on) {
        takeFields();
        m_mapping.setOwnText(on);
        showMode();
    });
    checks->addWidget(m_formula);
    checks->addWidget(m_ownText);
    checks->addStretch(1);
    ledgerForm->addRow(QString(), checks);
    layout->addWidget(ledger);

    auto *note = new QLabel(QStringLiteral("Istnieje także możliwość warunkowego ustawienia Kodu dokumentu oraz Dziennika \n"
                                           "poprzez zakładkę 'Parametry dokumentu' w oknie ze schematem księgowania."),
                            this);
    layout->addWidget(note);
    addSaveCancel(layout);
    // Must follow the creation of the checks, the stacked pages and the formula button, as it
    // touches them.
    showMode();
}

void DocumentTypeMappingForm::showMode()
{
    // Both checks are set again from the mapping because ticking one may have cleared the other's
    // flag.
    m_formula->setChecked(m_mapping.formula);
    m_ownText->setChecked(m_mapping.ownText);
    const auto mode = m_mapping.mode();
    m_descriptionPlace->setCurrentIndex(mode == DocumentTypeMapping::DescriptionMode::DescriptionType ? 0 : 1);
    m_formulaButton->setVisible(mode == DocumentTypeMapping::DescriptionMode::Formula);
}

void DocumentTypeMappingForm::takeFields()
{
    m_mapping.ledgerType = m_ledgerTypes->currentData().toLongLong();
    m_mapping.journal = m_journals->currentData().toLongLong();
    m_mapping.descriptionType = m_descriptionTypes->currentData().toLongLong();
    m_mapping.description = m_description->text();
}

void DocumentTypeMappingForm::formulaClicked()
{
    // Stores the text as typed so far, so the editor opens on it and not on the last stored one.
    // The editor's result goes to the entry alone and reaches the mapping with the next
    // takeFields().
    takeFields();
    m_description->setText(EDYTORFORMULNOWY(QStringLiteral("1"), m_mapping.description));
}

ui::RecordForm::SaveResult DocumentTypeMappingForm::save()
{
    takeFields();
    // With own text chosen the focus goes to the description, whether the length check or the
    // server refused; otherwise no field is named.
    if (!m_mapping.save())
        return SaveResult::refused(m_mapping.ownText ? m_description : nullptr);
    return SaveResult::saved();
}

void QJDTypDokumentu_Upd()
{
    // Set before the checks so that both early returns leave the request cancelled.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current())
        return;
    DocumentTypeMapping mapping;
    if (!mapping.load(VQJSTD_ID_QJS_TYP_DOK))
        return;
    vessa::GLOBALREQUEST = 0;
    DocumentTypeMappingForm form(mapping, windowServices());
    form.run();
}

namespace {
const ExportRegistrar mappingExport(QStringLiteral("QJDTypDokumentu_Upd"), QJDTypDokumentu_Upd);
} // namespace

} // namespace lusor1
