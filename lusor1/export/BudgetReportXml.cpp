/*
 * Writes budget reports to XML files through server procedures, in two flows. BudgetPackageWindow
 * collects a tick per report and has a procedure named after the definition code build one
 * package; SPRBUDZETPARAMS opens it and returns its result. EXPORTXMLSPRBUDZET handles a single
 * report: a validating call, the message viewer, then the writer, in that order, because the
 * viewer's answer decides whether a file is made. Both flows end in SQL2XMLWRITER, which reports
 * its own failures, so the code here adds just the closing message of a success.
 */
#include "BudgetReportXml.h"

#include "ExportDefinitions.h"
#include "MessageViewer.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/common/XmlWriters.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

BudgetPackageWindow::BudgetPackageWindow(const QString &code, const QString &fileName, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("SprBudzetParams"), std::move(services), parent), m_code(code), m_fileName(fileName)
{
    setWindowTitle(QStringLiteral("Paczka sprawozdań"));
    setHelpTopic(QString());
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Wybierz sprawozdania"), this);
    auto *grid = new QGridLayout(group);
    // Three columns: three reports, three, and Rb-Z alone.
    for (int i = 0; i < kBudgetReportCount; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromLatin1(kBudgetReports[i]), group);
        // Filled column by column: i = 4 lands in row 1 of column 1, i = 6 in row 0 of column 2.
        grid->addWidget(m_boxes[i], i % 3, i / 3);
    }
    grid->setColumnMinimumWidth(0, 90);
    grid->setColumnMinimumWidth(1, 90);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_confirm = new QPushButton(QStringLiteral("&Zatwierdź"), this);
    m_cancel = new QPushButton(QStringLiteral("&Anuluj"), this);
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &BudgetPackageWindow::confirm);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cleared as well, because SPRBUDZETPARAMS returns this value and not the way the window
        // was closed.
        m_result = 0;
        closeWith(ui::Cancelled);
    });
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

// The flags go by position, so they follow m_boxes, which the constructor fills in the order of
// kBudgetReports. With just Rb-28S and Rb-Z ticked the list is the firm, 0, 0, 1, 0, 0, 0, 1.
QVariantList BudgetPackageWindow::packageArguments() const
{
    QVariantList arguments{vessa::DANE_ID_FIRMY};
    for (const QCheckBox *box : m_boxes)
        arguments << (box->isChecked() ? 1 : 0);
    return arguments;
}

// Closes the window as Completed on success and failure alike; m_result is what tells the two
// apart.
void BudgetPackageWindow::confirm()
{
    m_result = 0;
    // Empty when the code cannot serve as a procedure name; the server is then not called.
    const QString procedure = exportProcedureName(m_code);
    if (procedure.isEmpty())
        ui::warning(QStringLiteral("Kod definicji „%1” nie może być nazwą procedury eksportu.").arg(m_code));
    else if (XmlFileCount elements; SQL2XMLWRITER(procedure, packageArguments(), m_fileName, &elements) == XmlWritten) {
        // Reached for XmlWritten alone; the writer has already told the user of the other
        // outcomes.
        m_result = 1;
        ui::information(xmlFileWritten(elements, m_fileName));
    }
    closeWith(ui::Completed);
}

namespace {
// A function-local static is built on first use, so the driver exists whenever it is first asked
// for, whatever the order of initialisation.
std::function<void(BudgetPackageWindow &)> &packageDriver()
{
    static std::function<void(BudgetPackageWindow &)> driver;
    return driver;
}
} // namespace

void setBudgetPackageDriver(std::function<void(BudgetPackageWindow &)> driver) { packageDriver() = std::move(driver); }

int SPRBUDZETPARAMS(const QString &code, const QString &fileName)
{
    BudgetPackageWindow window(code, fileName, windowServices());
    // With a driver set, run is skipped and the driver works on the window directly; either way
    // the result is read afterwards.
    if (packageDriver())
        packageDriver()(window);
    else
        window.run();
    return window.result();
}

bool EXPORTXMLSPRBUDZET(const QString &fileName, qint64 firstNumber, qint64 secondNumber, const QString &firstText, int firstFlag,
                        qint64 thirdNumber, int secondFlag, const QString &secondText)
{
    // Trimming serves this check only; the name goes on to the writer as it was given.
    if (fileName.trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Proszę wskazać plik!"));
        return false;
    }
    // One list for both calls, so the report is written with the same values it was validated
    // with. The order is the firm, the user, then the seven parameters.
    const QVariantList arguments{vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR, firstNumber, secondNumber, firstText,
                                 firstFlag,            thirdNumber,                   secondFlag,  secondText};
    // The viewer shows whatever messages the server left, also after a failed call.
    try {
        db().call(QStringLiteral("pr_xv_WalidujSprBudzet"), arguments);
    } catch (const platform::sql::SqlError &error) {
        // No return after the message: the viewer's answer, not this failure, decides whether to
        // go on.
        ormit::MSG_OST(error.text());
    }
    // 1 is the answer to go on; with any other the function ends before the writer is called.
    if (WALEKSPORTXMLSPRBUDZET() != 1)
        return false;
    XmlFileCount elements;
    if (SQL2XMLWRITER(QStringLiteral("pr_xml_SprBudzet"), arguments, fileName, &elements) != XmlWritten)
        return false;
    ui::information(xmlFileWritten(elements, fileName));
    return true;
}

namespace {
// The caller gets the window's result as the text 0 or 1.
const ExportRegistrar packageExport(QStringLiteral("SPRBUDZETPARAMS"), {QStringLiteral("KodDefinicji"), QStringLiteral("Plik")},
                                    [](const QStringList &a) { return QString::number(SPRBUDZETPARAMS(a.value(0), a.value(1))); });
const ExportRegistrar reportExport(QStringLiteral("EXPORTXMLSPRBUDZET"),
                                   // Named as the server's report procedures read them.
                                   {QStringLiteral("Plik"), QStringLiteral("IdRokuObrotowego"), QStringLiteral("NrOkresu"),
                                    QStringLiteral("Formularz"), QStringLiteral("Korekta"), QStringLiteral("NrKorekty"),
                                    QStringLiteral("Subanalityka"), QStringLiteral("Sporzadzil")},
                                   [](const QStringList &a) {
                                       // Text that is not a number becomes 0. The returned bool is
                                       // dropped, so the caller gets an empty string whether or
                                       // not a file was written.
                                       EXPORTXMLSPRBUDZET(a.value(0), a.value(1).toLongLong(), a.value(2).toLongLong(), a.value(3),
                                                          a.value(4).toInt(), a.value(5).toLongLong(), a.value(6).toInt(), a.value(7));
                                       return QString();
                                   });
} // namespace

} // namespace lusor1
