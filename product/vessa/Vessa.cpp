/*
 * Holds the program's shared session state as globals and fills it at sign-in. Signing in checks
 * the user, firm and year, copies them into the globals, derives the working date, loads the
 * firm's address, open periods and VAT rates, and finally makes the database current. Signing out
 * resets the session values. Request codes and the named result views exist once per thread, so
 * threads do not see each other's. The start and stop entries just log their call.
 */
#include "Vessa.h"

#include "product/SiblingLog.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/ErrorClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <atomic>

namespace vessa {

using platform::sql::Database;
using platform::sql::ResultView;
using platform::sql::SqlError;

// Filled by signIn() and reset by signOut(); a firm or user number of 0 means nobody is signed in.
// These are plain globals shared by the threads, with no lock of their own.
int DANE_ID_FIRMY = 0;
int DANE_ID_UZYTKOWNIKA_NR = 0;
QString DANE_ID_UZYT;
int DANE_LATA_OBROTOWE = 0;
QString DANE_LATA_OBROT_NAZWA;
int DANE_POCZATEK_ROKU = 0;
int DANE_KONIEC_ROKU = 0;
int DANE_DATA_OKRESU = 0;
int DANE_DATA_BIEZACA = 0;
QString DANE_NAZWA_FIRMY;
QString DANE_NIP_FIRMY;
QString DANE_ADRES1_FIRMY;
QString DANE_ADRES2_FIRMY;
int DANE_ID_KARTOTEKI = 0;
int DANE_FLAGA_OKNO_Z_BLOKADA_ROZRACHUNKOW = 0;
int DANE_DRUKARKA_EKRAN = 1;
QString DANE_NAGLOWEK_STRONY = QStringLiteral("ZQ-Telvo");
QStringList DANE_OPIS_PRN;
int DANE_CZY_WERSJA_BUDZET = 0;
QString DANE_NUMER_KONTA;
int DANE_STATUS_WYBORU = 0;
int FLAGA_POKAZ_B_WYBIERZ = 0;

QString GGG_SERWER;
QString GGG_BAZA;
int GGG_MODUL_FAKTURY = 1;
int GGG_MODUL_KASY = 1;
int GGG_PARAMETR_UZ_GRAFIKA = 0;
QString GGG_PROGRAMPATH;
QString GLO_LOCALPATH;
QString GGG_CUDOCUMENTS;
QString GLO_CUTEMP;
QString GGG_HELP_PLIK = QStringLiteral("help_telvo.chm");
int GGG_NUMCOPY = 1;
int GGG_EMAILPDFSAVEAS = 0;
int DEKLARACJE_NADRUK = 0;
int DEKLARACJE_XPOS = 0;
int DEKLARACJE_YPOS = 0;

namespace {
// The settings file lives in the user's configuration folder unless
// ZQ_SETTINGS_FILE names another; it is known before any library starts.
QString defaultSettingsFile()
{
    // ZQ_SETTINGS_FILE wins outright. Otherwise the base is XDG_CONFIG_HOME, or .config in the
    // home folder when that is unset or empty.
    const QByteArray configured = qgetenv("ZQ_SETTINGS_FILE");
    if (!configured.isEmpty())
        return QString::fromLocal8Bit(configured);
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/ZQ-Telvo/zq-telvo.ini");
}
} // namespace

// Set during static initialisation, so changing the environment variables later in the process has
// no effect on it.
QString GGG_SCIEZKA_SET = defaultSettingsFile();

// Each thread has its own copy, starting at 0: a request set in one thread is not seen by a picker
// called in another.
thread_local int GLOBALREQUEST = 0;
thread_local int GLOBALRESPONSE = 0;
thread_local int VCRREQUEST = 0;

QList<OpenWindow> DANE_WATKI;

// Takes the next number from a counter starting at 2^40, far above the range of a 32-bit int, so
// it cannot equal an id of that size. The counter is atomic, so windows registered from several
// threads at once still get different numbers.
RegisteredWindow::RegisteredWindow() : RegisteredWindow([] {
    static std::atomic<qint64> next{qint64(1) << 40};
    return next++;
}())
{
}
QList<AllowedPeriod> DOZWOLONE_OKRESY_KOL;
QList<VatRate> GGG_STAWKI_VAT;
int GGG_SORTOWANIE_LP = 0;
int GGG_SORTOWANIE_DIR = 0;
int GGG_SORTOWANIE_INTU = 0;
int GGG_VSPLITPOS = 0;
int GGG_HSPLITPOS = 0;

bool CREATEDIRECTORY(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    QDir dir;
    // Creates the last level only: for "a/b" with "a" missing it returns false. A folder that
    // already exists counts as success.
    return dir.exists(path) || dir.mkdir(path);
}
platform::ui::XTooltipClass XTOOLTIP;

namespace {
// One set of named result views. Keeping them in a single struct lets one thread_local variable
// give each thread the whole set.
struct ThreadViews {
    ResultView vax{QStringLiteral("VAX_XV"), {255}};
    ResultView vay{QStringLiteral("VAY_XV"), {500, 255}};
    ResultView vaz{QStringLiteral("VAZ_XV"), {7999}};
    ResultView zapytanie{QStringLiteral("ZAPYTANIESQL"), {255, 150}};
    ResultView zapytanie1{QStringLiteral("ZAPYTANIESQL1"), {255, 150}};
    ResultView xml{QStringLiteral("XMLTABLE"), {30, 100, 3000}};
};
thread_local ThreadViews t_views;
} // namespace

// The reference belongs to the calling thread and ends with it, so it must not be handed to
// another thread or kept beyond the thread's life.
ResultView &VAX_XV() { return t_views.vax; }
ResultView &VAY_XV() { return t_views.vay; }
ResultView &VAZ_XV() { return t_views.vaz; }
ResultView &ZAPYTANIESQL() { return t_views.zapytanie; }
ResultView &ZAPYTANIESQL1() { return t_views.zapytanie1; }
ResultView &XMLTABLE() { return t_views.xml; }

// Lists the calling thread's views. A view added to the struct has to be added here as well, or
// code that walks this list will miss it.
QList<ResultView *> fileAccessObjects()
{
    return {&t_views.vax, &t_views.vay, &t_views.vaz, &t_views.zapytanie, &t_views.zapytanie1, &t_views.xml};
}

void setErrors(ResultView &object, platform::ui::ErrorClass *errors)
{
    if (!errors) {
        object.setErrorSink({});
        return;
    }
    // The sink keeps the raw pointer, so the error object must outlive the view's use of it, or be
    // detached first by calling this with null.
    object.setErrorSink([errors](const ResultView &view, const QString &text) { errors->recordFileError(view.name(), text); });
}

void VESSA_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("VESSA:INIT"), errors, settings);
}

void VESSA_KILL() { product::recordSiblingCall(QStringLiteral("VESSA:KILL")); }

namespace {
// The seat's address in force at the working date, the open periods and the VAT rates.
void loadFirmData(Database &db)
{
    // Cleared before the query, so a firm without a valid address does not show the previous
    // firm's.
    DANE_ADRES1_FIRMY.clear();
    DANE_ADRES2_FIRMY.clear();
    // Takes the seat address with the latest start date not after the working date; on equal dates
    // the higher id wins.
    const auto address = db.select(QStringLiteral("SELECT ULICA, NR_DOMU, NR_LOKALU, KOD_POCZTOWY, MIEJSCOWOSC FROM ADRESY_FIRMY "
                                                  "WHERE ID_FIRMY = ? AND TYP_ADRESU = 'S' AND DATA_OD <= ? "
                                                  "ORDER BY DATA_OD DESC, ID_ADRESY_FIRMY DESC LIMIT 1"),
                                   {DANE_ID_FIRMY, DANE_DATA_BIEZACA});
    if (!address.isEmpty()) {
        // Builds the street line: "Polna", "5" and flat "2" give "Polna 5/2", and without a flat
        // "Polna 5".
        QString street = address.value(0, 0).toString().trimmed() + QLatin1Char(' ') + address.value(0, 1).toString().trimmed();
        if (!address.value(0, 2).toString().trimmed().isEmpty())
            street += QLatin1Char('/') + address.value(0, 2).toString().trimmed();
        DANE_ADRES1_FIRMY = street.trimmed();
        DANE_ADRES2_FIRMY = (address.value(0, 3).toString().trimmed() + QLatin1Char(' ') + address.value(0, 4).toString().trimmed())
                                .trimmed();
    }
    DOZWOLONE_OKRESY_KOL.clear();
    // A period is open when its date is later than the year's last closed one. With nothing closed
    // the limit is 0, so periods with a positive date qualify.
    const auto periods = db.select(QStringLiteral("SELECT O.NAZWA, O.DATA_OKRESU FROM OKRESY_OBROTOWE O JOIN LATA_OBROTOWE L "
                                                  "ON L.ID_LATA_OBROT = O.ID_LATA_OBROT WHERE O.ID_LATA_OBROT = ? "
                                                  "AND O.DATA_OKRESU > COALESCE(L.ZAMKNIETY_OKRES, 0) ORDER BY O.NR_OKRESU"),
                                   {DANE_LATA_OBROTOWE});
    for (const auto &row : periods.rows)
        DOZWOLONE_OKRESY_KOL.append({row[0].toString(), row[1].toInt()});
    GGG_STAWKI_VAT.clear();
    for (const auto &row : db.select(QStringLiteral("SELECT ID_STAWKI, NAZWA FROM VAT_STAWKI ORDER BY ID_STAWKI")).rows)
        GGG_STAWKI_VAT.append({row[0].toInt(), row[1].toString().left(5)});
}
} // namespace

// The three lookups come before the first assignment, so a choice with an unknown user, firm or
// year throws and leaves the existing session as it was.
void signIn(Database &db, const SignIn &choice)
{
    const auto user = db.select(QStringLiteral("SELECT ID_UZYTKOWNIKA, IDENTYFIKATOR FROM UZYTKOWNIK_XV WHERE ID_UZYTKOWNIKA=?"),
                                {choice.user});
    if (user.isEmpty())
        throw SqlError(QCoreApplication::translate("vessa", "Nie ma użytkownika nr %1.").arg(choice.user));
    const auto firm = db.select(QStringLiteral("SELECT NAZWA, NIP FROM FIRMA WHERE ID_FIRMY=?"), {choice.firm});
    if (firm.isEmpty())
        throw SqlError(QCoreApplication::translate("vessa", "Nie ma firmy nr %1.").arg(choice.firm));
    // The firm is part of the condition, so a year that exists but belongs to another firm is
    // refused too.
    const auto year = db.select(QStringLiteral("SELECT ROK_OBROTOWY, POCZATEK_ROKU, KONIEC_ROKU FROM LATA_OBROTOWE "
                                               "WHERE ID_LATA_OBROT=? AND ID_FIRMY=?"),
                                {choice.year, choice.firm});
    if (year.isEmpty())
        throw SqlError(QCoreApplication::translate("vessa", "Firma nie ma roku obrotowego nr %1.").arg(choice.year));

    DANE_ID_UZYTKOWNIKA_NR = user.value(0, 0).toInt();
    DANE_ID_UZYT = user.value(0, 1).toString().left(8);
    DANE_ID_FIRMY = choice.firm;
    DANE_NAZWA_FIRMY = firm.value(0, 0).toString();
    DANE_NIP_FIRMY = firm.value(0, 1).toString();
    DANE_LATA_OBROTOWE = choice.year;
    DANE_LATA_OBROT_NAZWA = year.value(0, 0).toString();
    DANE_POCZATEK_ROKU = year.value(0, 1).toInt();
    DANE_KONIEC_ROKU = year.value(0, 2).toInt();
    // The working date is today when it falls in the year, else the year's last day.
    const int today = platform::text::Date::today();
    // For a year from 1 January to 31 December 2023, a sign-in on 10 May 2023 works on that day,
    // while one in 2024, or before the year began, works on 31 December 2023.
    DANE_DATA_BIEZACA = today >= DANE_POCZATEK_ROKU && today <= DANE_KONIEC_ROKU ? today : DANE_KONIEC_ROKU;
    int year_ = 0, month = 0, day = 0;
    platform::text::Date::split(DANE_DATA_BIEZACA, &year_, &month, &day);
    // The period is the first day of the working date's month: 17 May gives 1 May.
    DANE_DATA_OKRESU = platform::text::Date::fromYmd(year_, month, 1);
    // Must follow the assignments above, because its queries use the firm, year and working date
    // from the globals.
    loadFirmData(db);

    // SQLite has no server, so the server name is emptied and the file path stands in for the
    // database name.
    if (db.isSqlite()) {
        GGG_SERWER.clear();
        GGG_BAZA = db.info().sqlitePath;
    } else {
        GGG_SERWER = db.info().host;
        GGG_BAZA = db.info().database;
    }
    // Done last, so the pickers that ask for the current database get this one only after the
    // session data has loaded.
    Database::setCurrent(&db);
}

// Resets the user, firm, year, dates and the lists loaded with them. The server and database names
// and the current database stay as sign-in left them.
void signOut()
{
    DANE_ID_FIRMY = 0;
    DANE_ID_UZYTKOWNIKA_NR = 0;
    DANE_ID_UZYT.clear();
    DANE_LATA_OBROTOWE = 0;
    DANE_LATA_OBROT_NAZWA.clear();
    DANE_POCZATEK_ROKU = DANE_KONIEC_ROKU = DANE_DATA_OKRESU = DANE_DATA_BIEZACA = 0;
    DANE_NAZWA_FIRMY.clear();
    DANE_NIP_FIRMY.clear();
    DANE_ADRES1_FIRMY.clear();
    DANE_ADRES2_FIRMY.clear();
    DOZWOLONE_OKRESY_KOL.clear();
    GGG_STAWKI_VAT.clear();
}

} // namespace vessa
