// The export history and the server's own XML export of the demonstration
// definitions.
//   pr_xv_DodajLogEksportu(kod_definicji, uzytkownik, id_firmy, plik): one row
//     of XV_LOG_EKSPORTU stamped with the server's local date and time.
//   pr_xml_Kontrahenci_1_0(id_firmy): the firm's contractors by code, as rows
//     of the XML row protocol.
#include "server/Procedures.h"
#include "XmlRows.h"

#include "platform/sql/SqlError.h"

#include <QDateTime>

namespace server {

namespace {

Rows addExportLog(ProcedureCall &call)
{
    const QString code = call.text(0).trimmed();
    if (code.isEmpty())
        throw platform::sql::SqlError(QStringLiteral("pr_xv_DodajLogEksportu: brak kodu definicji eksportu."));
    // Text, so that both engines store the same local time the user saw.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qint64 id = call.db().insertReturningId(
        QStringLiteral("INSERT INTO XV_LOG_EKSPORTU (ID_FIRMY, KOD_DEFINICJI, UZYTKOWNIK, DATA_EKSPORTU, PLIK) VALUES (?, ?, ?, ?, ?) "
                       "RETURNING ID_LOG"),
        {call.integer(2), code.left(50), call.text(1).trimmed().left(30), now, call.text(3).left(300)});
    return singleRow({QStringLiteral("ID_LOG")}, {id});
}

Rows contractorsXml(ProcedureCall &call)
{
    const Rows contractors = call.db().select(
        QStringLiteral("SELECT KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, SYM_KRAJU "
                       "FROM KONTRAHENT WHERE ID_FIRMY = ? ORDER BY KOD_KONTRAHENTA, ID_KONTRAHENTA"),
        {call.integer(0)});
    static const char *const names[] = {"Kod", "Nazwa", "NazwaPelna", "NIP", "KodPocztowy", "Miejscowosc", "Ulica", "Kraj"};
    XmlRowsDocument doc;
    doc.open(QStringLiteral("Kontrahenci"));
    for (const QVariantList &row : contractors.rows) {
        doc.open(QStringLiteral("Kontrahent"));
        for (int i = 0; i < int(std::size(names)); ++i)
            doc.element(QLatin1String(names[i]), row.value(i).toString().trimmed());
        doc.close(QStringLiteral("Kontrahent"));
    }
    doc.close(QStringLiteral("Kontrahenci"));
    return doc.take();
}

const ProcedureRegistrar addExportLogProcedure({QStringLiteral("pr_xv_DodajLogEksportu"),
                                                {QStringLiteral("kod_definicji"), QStringLiteral("uzytkownik"),
                                                 QStringLiteral("id_firmy"), QStringLiteral("plik")},
                                                addExportLog});
const ProcedureRegistrar contractorsXmlProcedure({QStringLiteral("pr_xml_Kontrahenci_1_0"), {QStringLiteral("id_firmy")}, contractorsXml});

} // namespace

} // namespace server
