#pragma once

#include <QString>

namespace platform::sql {
class Database;
}

namespace lusor1 {

// The dictionaries chosen in the definitions window (1 = chosen); shared by
// the windows that exchange definitions, which set them when they open.
extern int GLO_SLOWNIK_LATA;
extern int GLO_SLOWNIK_PLAN_KONT;
extern int GLO_SLOWNIK_TYPY_DOK;
extern int GLO_SLOWNIK_PACZKA;
extern int GLO_SLOWNIK_VAT;
extern int GLO_SLOWNIK_AUTOMATY_VAT;
extern int GLO_SLOWNIK_RAPORTY;

// Writes the dictionaries of one firm and fiscal year to the definitions
// exchange file and reads them back into another. Each export (re)creates
// only its own tables and leaves the file's others; the file is replaced
// whole at the end, so a failed export leaves it as it was. Each import is one
// unit of work: rows whose name or code exists are skipped, and on any error
// nothing of that dictionary stays. Failures are told to the user (the
// member's missing-table text, the file's or the driver's text); the
// functions answer whether the work was done.
class DictionaryExchange {
public:
    struct Target {
        int firm = 0;
        int year = 0;
        QString user;     // ID_UZYT of rows inserted
        QString password; // the file's owner password
    };

    DictionaryExchange(platform::sql::Database &db, Target target);

    bool exportYear(const QString &path);
    // forTrade: the synthetic accounts without the cost-centre flag.
    bool exportChart(const QString &path, bool forTrade);
    bool exportDocumentTypes(const QString &path);
    bool exportJournals(const QString &path);
    bool exportVat(const QString &path);
    bool exportVatAutomata(const QString &path);
    bool exportReportSets(const QString &path);

    // replaceExisting: the year's chart is deleted first, in the same unit of
    // work, and only when no document line of the year uses it.
    bool importChart(const QString &path, bool replaceExisting = false);
    bool importDocumentTypes(const QString &path);
    bool importJournals(const QString &path);
    bool importVatAutomata(const QString &path);
    bool importReportSets(const QString &path);

    // Whether the year has document or opening-balance lines (throws SqlError).
    bool yearHasPostings();

    // Both directions count a dictionary's entries alike: accounts (synthetic
    // and analytic), document types, journals, VAT rates and groups, automata
    // and report sets (the last two without their lines).
    // Entries inserted and skipped (their name or code exists) by the last import.
    int inserted() const { return m_inserted; }
    int skipped() const { return m_skipped; }
    // Entries the last export wrote to the file.
    int written() const { return m_written; }

private:
    platform::sql::Database &m_db;
    Target m_target;
    int m_inserted = 0;
    int m_skipped = 0;
    int m_written = 0;
};

// The exported members (direction 0 exports, 1 imports, any other does
// nothing), for the current firm, year and user.
void EXPORT_LATA(const QString &file);
void EXP_IMP_PLAN_KONT(int direction, const QString &recipient, const QString &file);
void EXP_IMP_TYPY_DOK(int direction, const QString &file);
void EXP_IMP_PACZKA(int direction, const QString &file);
void EXPORT_VAT(const QString &file);
void EXP_IMP_AUTOMATY_VAT(int direction, const QString &file);
void EXP_IMP_RAPORTY_UZYTKOWNIKA(int direction, const QString &file);

} // namespace lusor1
