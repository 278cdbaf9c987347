#pragma once

#include <QString>

#include <functional>

// The ledger's dictionaries library: the journals, the document types and the
// document descriptions of the signed-in firm.
namespace fanvor {

// The journals of the firm's fiscal year; nothing passed or returned, the
// caller reads the journals again afterwards.
void PACZKI();
// The document types of the firm; the caller reads them again afterwards.
void TYP_DOK();
// The dictionary of document descriptions: kind "N" for a document's
// description, "P" for a line's. The chosen text, empty when none was chosen.
QString OPISY_DOKUMENTOW(const QString &kind, const QString &second);

// What the dictionaries do instead of opening their windows (tests); the
// dictionary's name is passed; an empty function restores the windows.
void setDictionaryHook(std::function<void(const QString &dictionary)> hook);
// What the descriptions dictionary answers instead of opening its window.
void setDescriptionAnswer(std::function<QString(const QString &kind, const QString &second)> answer);

} // namespace fanvor
