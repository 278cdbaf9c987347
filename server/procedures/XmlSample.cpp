#include "server/Procedures.h"

#include "platform/sql/SqlError.h"

// A sample document in the XML row protocol (kind, name, value), for trying the
// XML writers from the menu and in tests.
//   @rodzaj 1: a short declaration using every kind, spelt in mixed case, with
//              Polish letters, "&" and "<" in values, an empty element, trailing
//              blanks, and one row of a kind outside the protocol;
//   @rodzaj 2: no rows;
//   @rodzaj 3: @ile elements "Wiersz" of 3,000 characters each.
// Any other kind is refused with an error.
namespace server {

namespace {

Rows xmlSample(ProcedureCall &call)
{
    Rows rows;
    rows.columns = {QStringLiteral("RODZAJ"), QStringLiteral("NAZWA"), QStringLiteral("WARTOSC")};
    auto add = [&rows](const QString &kind, const QString &name, const QString &value = {}) {
        rows.rows << QVariantList{kind, name, value};
    };
    const qint64 kind = call.integer(0);
    switch (kind) {
    case 1:
        add(QStringLiteral("start-tag"), QStringLiteral("Deklaracja"));
        add(QStringLiteral("Start-Tag"), QStringLiteral("Naglowek"));
        add(QStringLiteral("element"), QStringLiteral("KodFormularza"), QStringLiteral("VAT-7 "));
        add(QStringLiteral("ELEMENT"), QStringLiteral("Nazwa"), QStringLiteral("Zażółć gęślą jaźń & <Spółka>"));
        add(QStringLiteral("Element"), QStringLiteral("Uwagi"));
        add(QStringLiteral("END-TAG  "), QStringLiteral("Naglowek"));
        add(QStringLiteral("komentarz"), QStringLiteral("Pominiety"), QStringLiteral("<Pominiety/>"));
        add(QStringLiteral("Xml"), {}, QStringLiteral("<Pozycje><P_10>100.00</P_10></Pozycje>  "));
        add(QStringLiteral("end-tag"), QStringLiteral("Deklaracja"));
        break;
    case 2:
        break;
    case 3: {
        const QString value = QString(3000, QLatin1Char('x'));
        for (qint64 i = 0; i < call.integer(1); ++i)
            add(QStringLiteral("element"), QStringLiteral("Wiersz"), value);
        break;
    }
    default:
        throw platform::sql::SqlError(QStringLiteral("pr_xml_Przyklad: nieznany rodzaj dokumentu %1.").arg(kind));
    }
    return rows;
}

const ProcedureRegistrar registrar({QStringLiteral("pr_xml_Przyklad"), {QStringLiteral("rodzaj"), QStringLiteral("ile")}, xmlSample});

} // namespace

} // namespace server
