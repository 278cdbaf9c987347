#pragma once

class QTranslator;

namespace host {

// Qt's own texts (standard buttons such as "Zamknij", the text fields' context
// menus, the standard dialogs) in Polish, from Debian's qt6-translations-l10n.
// The translator belongs to the application; null when the translation is not
// installed, and the texts stay in English.
QTranslator *loadPolishQtTexts();

} // namespace host
