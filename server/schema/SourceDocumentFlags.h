#pragma once

// The module tables whose documents carry the posted flag (DOK_ZAKSIEGOWANY)
// while a staged copy of a shared-database source or a ledger document of
// one stands for them, in the order every road locks them: the module's
// letter as staged copies name it (TYP_DOKUMENTU), its table and key.
namespace server::schema {

struct FlaggedModule {
    const char *letter;
    const char *table;
    const char *key;
};

inline constexpr FlaggedModule kFlaggedModules[] = {
    {"H", "DOKUMENT_HANDLOWY", "ID_DOKUMENTU_HANDLOWEGO"},
    {"M", "DOKUMENT_MAGAZYNOWY", "ID_DOK_MAGAZYNOWEGO"},
    {"F", "DOKUMENT_FINANSOWY", "ID_DOKUMENTU_FINANSOWEGO"},
};

} // namespace server::schema
