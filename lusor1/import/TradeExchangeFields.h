/*
 * Shorthands with which layouts declare their fields and keys, each forwarding to a platform field
 * function or filling an ExchangeKey with the key kind already chosen.
 */
#pragma once

#include "platform/files/ExchangeFile.h"

// The field and key types of the trade product's exchange files, as their
// layouts declare them.
namespace lusor1::tradefile::fields {

using namespace platform::files;

inline ExchangeField id(const QString &name) { return decimalField(name, 10); }
inline ExchangeField amount(const QString &name, int places = 2) { return decimalField(name, 8, places); }
inline ExchangeField text(const QString &name, int bytes) { return cstringField(name, bytes); }
inline ExchangeField fixed(const QString &name, int bytes) { return stringField(name, bytes); }
inline ExchangeField number(const QString &name) { return longField(name); }
inline ExchangeField flag(const QString &name) { return byteField(name); }

inline ExchangeKey primary(const QString &name, const QString &field) { return {name, {field}, ExchangeKey::Primary, {}}; }
// The parent field leads the key, so the records of one parent lie together in key order;
// Duplicates lets the same pair occur more than once.
inline ExchangeKey byParent(const QString &name, const QString &parent, const QString &own)
{
    return {name, {parent, own}, ExchangeKey::Duplicates, {}};
}

} // namespace lusor1::tradefile::fields
