#pragma once

#include <QtGlobal>

namespace kesta4c {

// The addresses of an owner (ADRESY_WLASC) to pick one from for a declaration:
// the chosen row's id, 0 when the list was closed without a choice.
int WYBIERZ_ADRES_WLASCICIELA(qint64 owner);

} // namespace kesta4c
