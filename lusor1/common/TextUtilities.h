#pragma once

#include <QByteArrayView>
#include <QString>

// Small text and date helpers shared by the readers of other programs' files,
// the text exchange and the SQL builders.
namespace lusor1 {

// The bytes of a DOS (Mazovia) text as the text they mean: the Polish letters
// through the Mazovia table, every other byte as Windows-1250, an apostrophe as
// "_". The whole text is converted. Takes a line read from a file, a field
// buffer of a record file (pointer and length) or a C string.
QString MAZOVIATOWINDOWS(QByteArrayView mazoviaBytes);

// The text without trailing blanks and without any apostrophe; at most 254 characters.
QString OPUSC_SKOBKI(const QString &text);
// The text without any blank and no-break space; at most 254 characters.
QString OPUSC_SPACJE(const QString &text);
// Every apostrophe doubled, for an SQL literal; at most 999 characters, and
// never ending in half of a doubled pair.
QString DODAWANIECIAPKOW(const QString &text);
// Every character of the text (without trailing blanks, up to 500 characters)
// equal to from (one character; blank or empty matches a blank) replaced by to
// (up to two characters, empty removes it); at most 500 characters.
QString ZMIEN_ZNAKI(const QString &text, const QString &from, const QString &to);
// Every occurrence of find replaced by repl, found from the end of the text; case-sensitive.
QString REPLACEPROCALL(const QString &text, const QString &find, const QString &repl);
// Every occurrence of find replaced by repl, from the left, without regard to
// case unless caseSensitive; the text is left without trailing blanks.
void REPLACETEXT(QString &text, const QString &find, const QString &repl, bool caseSensitive = false);
// How many characters of the text equal the character (a blank or empty one counts blanks).
int CHARINSTRING(const QString &text, const QString &character);
// 1 when any character of chars occurs in text, else 0.
int CONTAINS(const QString &chars, const QString &text);
// The day number of a date written DD?MM?YYYY; 0 when the text is no valid date.
int DEFORMAT_DATY(const QString &text);
// The day number as DD-MM-YYYY; empty for 0.
QString FORMAT_DATY(int day);

// The text without trailing blanks (the runtime's CLIP).
QString clipped(const QString &text);

} // namespace lusor1
