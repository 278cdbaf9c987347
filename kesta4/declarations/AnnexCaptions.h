#pragma once

// Captions an annex's window and its print both show, kept once so the two
// never differ (UTF-8, for the print tables and QString::fromUtf8 alike).
namespace kesta4::declarations::captions {

inline constexpr const char *kFullName4 = "4. Nazwa pełna */ Nazwisko **";
inline constexpr const char *kShortName5 = "5. Nazwa skrócona */ Pierwsze imię **";
inline constexpr const char *kFullName5 = "5. Nazwa pełna */ Nazwisko **";
inline constexpr const char *kShortName6 = "6. Nazwa skrócona */ Pierwsze imię **";
inline constexpr const char *kFullName9 = "9. Nazwa pełna */ Nazwisko **";
inline constexpr const char *kShortName10 = "10. Nazwa skrócona */ Pierwsze imię **";

inline constexpr const char *kZzJustification = "10. Uzasadnienie złożenia wniosku";
inline constexpr const char *kZtJustification = "11. Uzasadnienie wniosku";

inline constexpr const char *kZdNotNaturalPerson = "1. podatnik niebędący osobą fizyczną";
inline constexpr const char *kZdDebtorName = "9. Nazwa pełna, REGON * / Nazwisko, pierwsze imię, data urodzenia, PESEL **";

} // namespace kesta4::declarations::captions
