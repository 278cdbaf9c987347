#pragma once

#include "platform/sql/ResultView.h"
#include "platform/ui/ClassLibrary.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::settings {
class INIClass;
}
namespace platform::sql {
class Database;
}
namespace platform::ui {
class ErrorClass;
}

// The data library: the shared globals of the signed-in user's work, the
// generic result views through which SQL text answers are read, and the
// tooltip manager of every window.
namespace vessa {

// Sign-in (process-wide; set by signIn()).
extern int DANE_ID_FIRMY;          // current firm
extern int DANE_ID_UZYTKOWNIKA_NR; // number of the signed-in user
extern QString DANE_ID_UZYT;       // login of the signed-in user (up to 8 characters)
extern int DANE_LATA_OBROTOWE;     // current fiscal year, 0 = none
extern QString DANE_LATA_OBROT_NAZWA;
extern int DANE_POCZATEK_ROKU;
extern int DANE_KONIEC_ROKU;
extern int DANE_DATA_OKRESU;  // current period (day 1 of its month)
extern int DANE_DATA_BIEZACA; // working date
extern QString DANE_NAZWA_FIRMY;
extern QString DANE_NIP_FIRMY;
extern QString DANE_ADRES1_FIRMY;
extern QString DANE_ADRES2_FIRMY;
extern int DANE_ID_KARTOTEKI;
extern int DANE_FLAGA_OKNO_Z_BLOKADA_ROZRACHUNKOW;
extern int DANE_DRUKARKA_EKRAN;
// Reports: the product's page-heading text and the description lines of the next report.
extern QString DANE_NAGLOWEK_STRONY;
extern QStringList DANE_OPIS_PRN;
extern int DANE_CZY_WERSJA_BUDZET;
// Set before and read after the chart-of-accounts picker.
extern QString DANE_NUMER_KONTA;
extern int DANE_STATUS_WYBORU;
extern int FLAGA_POKAZ_B_WYBIERZ;

// Installation.
extern QString GGG_SERWER;
extern QString GGG_BAZA;
extern int GGG_MODUL_FAKTURY;
extern int GGG_MODUL_KASY;
extern int GGG_PARAMETR_UZ_GRAFIKA;
extern QString GGG_SCIEZKA_SET; // settings file
extern QString GGG_PROGRAMPATH;
extern QString GLO_LOCALPATH;   // folder of the help file and the settings file
extern QString GGG_CUDOCUMENTS;
extern QString GLO_CUTEMP;
extern QString GGG_HELP_PLIK;
extern int GGG_NUMCOPY;
extern int GGG_EMAILPDFSAVEAS;
extern int DEKLARACJE_NADRUK;
extern int DEKLARACJE_XPOS;
extern int DEKLARACJE_YPOS;

// Window requests and responses (per thread).
enum Request : int { InsertRecord = 1, ChangeRecord = 2, DeleteRecord = 3, SelectRecord = 4, ViewRecord = 6 };
enum Response : int { RequestCompleted = 1, RequestCancelled = 2 };
extern thread_local int GLOBALREQUEST;
extern thread_local int GLOBALRESPONSE;
extern thread_local int VCRREQUEST;

// Open windows: thread number and a flag, one entry per window.
struct OpenWindow {
    qint64 thread = 0;
    int flag = 0;
};
extern QList<OpenWindow> DANE_WATKI;
// Holds a window's entry in DANE_WATKI while it is open.
class RegisteredWindow {
public:
    explicit RegisteredWindow(qint64 thread) : m_thread(thread) { DANE_WATKI.append({thread, 0}); }
    // A window without a single-instance number: one of its own, from a range
    // those numbers never reach.
    RegisteredWindow();
    ~RegisteredWindow()
    {
        DANE_WATKI.removeIf([this](const OpenWindow &w) { return w.thread == m_thread; });
    }
    RegisteredWindow(const RegisteredWindow &) = delete;
    RegisteredWindow &operator=(const RegisteredWindow &) = delete;

private:
    qint64 m_thread;
};

// Periods of the fiscal year that are still open, loaded at sign-in: name and day.
struct AllowedPeriod {
    QString name;
    int day = 0;
};
extern QList<AllowedPeriod> DOZWOLONE_OKRESY_KOL;
// VAT rates, loaded at sign-in: id and name (5 characters).
struct VatRate {
    int id = 0;
    QString text;
};
extern QList<VatRate> GGG_STAWKI_VAT;

// Sort and splitter state of a window, loaded and stored by ormit::KONFIGURACJA_OKNA_PUNKTY.
extern int GGG_SORTOWANIE_LP;
extern int GGG_SORTOWANIE_DIR;
extern int GGG_SORTOWANIE_INTU;
extern int GGG_VSPLITPOS;
extern int GGG_HSPLITPOS;

// Creates one folder (its parent must exist); true when it exists afterwards.
bool CREATEDIRECTORY(const QString &path);

extern platform::ui::XTooltipClass XTOOLTIP;

// The result views of this thread.
platform::sql::ResultView &VAX_XV();
platform::sql::ResultView &VAY_XV();
platform::sql::ResultView &VAZ_XV();
platform::sql::ResultView &ZAPYTANIESQL();
platform::sql::ResultView &ZAPYTANIESQL1();
platform::sql::ResultView &XMLTABLE();

// Every file-access object of the data library on this thread, for SetErrors.
QList<platform::sql::ResultView *> fileAccessObjects();
// Tells a file-access object to report its failures through the error manager.
void setErrors(platform::sql::ResultView &object, platform::ui::ErrorClass *errors);

void VESSA_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void VESSA_KILL();

struct SignIn {
    int user = 0;
    int firm = 0;
    int year = 0;
};
// Loads the sign-in globals of the user, firm and fiscal year from the database
// and makes it the current one; throws SqlError when one of them is missing.
void signIn(platform::sql::Database &db, const SignIn &choice);
// Clears the sign-in globals.
void signOut();

} // namespace vessa
