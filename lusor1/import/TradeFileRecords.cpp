/*
 * Turns plain values and the Contractor and Invoice structures into records of the exchange
 * tables. Each function starts a record on its table's layout, sets fields by name and returns it,
 * leaving the fields it does not name unset; adding it to a writer is the caller's work. Records
 * are linked only by the ids and codes passed in, so the caller must keep these consistent.
 */
#include "TradeFileRecords.h"

namespace lusor1::tradefile {

ExchangeRecord transactionRecord(qint64 id, const QString &name, int date, int time)
{
    ExchangeRecord r(transakcja());
    r.set("ID_TRANSAKCJI", id);
    r.set("NAZWA", name);
    r.set("DATA", date);
    r.set("CZAS", time);
    return r;
}

ExchangeRecord contractorRecord(const Contractor &c, qint64 transaction)
{
    ExchangeRecord r(kontrahent());
    r.set("ID_KONTRAHENTA", c.id);
    r.set("ID_TRANSAKCJI", transaction);
    r.set("ID_FIRMY", 1);
    r.set("SYM_KRAJU", c.country);
    r.set("NAZWA", c.name);
    r.set("NAZWA_PELNA", c.fullName);
    r.set("ODBIORCA", 1);
    r.set("DOSTAWCA", c.supplier ? 1 : 0);
    r.set("NIP", c.nip);
    r.set("PLATNIK_VAT", 1);
    r.set("FORMA_PLATNOSCI", "przelew");
    r.set("TERMIN_NALEZNOSCI", 14);
    r.set("KOD_KONTRAHENTA", c.code);
    // Without a post code the field stays unset instead of receiving an empty string.
    if (!c.postCode.isEmpty())
        r.set("KOD_POCZTOWY", c.postCode);
    r.set("MIEJSCOWOSC", c.town);
    r.set("ULICA_LOKAL", c.street);
    // The comparison is exact: "PL" gives 0, "DE" gives 1.
    r.set("KONTRAHENTUE", c.country == QLatin1String("PL") ? 0 : 1);
    // A double literal, because the layout declares this field as real.
    r.set("PESEL", 0.0);
    return r;
}

ExchangeRecord invoiceRecord(const Invoice &invoice)
{
    ExchangeRecord r(nagDok());
    r.set("ID_NAG_DOK", invoice.id);
    r.set("ID_TRANSAKCJI", invoice.transaction);
    r.set("ID_FIRMY", 1);
    r.set("ID_LATA_OBROT", 1);
    r.set("KOD_TYPU_DOK", invoice.sale ? "FS" : "FZ");
    r.set("KOD_PACZKI", invoice.sale ? "SPR" : "ZAK");
    // This must be the Contractor's code, not its id: vatRecord() writes contractor.code under the
    // same field name, and the two must agree.
    r.set("KOD_KONTRAHENTA", invoice.contractor);
    r.set("NR_DOK_ORG", invoice.number);
    r.set("DATA_DOK_ORG", invoice.day);
    r.set("DATA_OPER_GOSP", invoice.day);
    r.set("DATA_WPLYWU", invoice.day);
    r.set("DATA_OKRESU", invoice.period);
    r.set("DATA_BIEZACA", invoice.day);
    // Dates are day numbers, so plain addition crosses month ends: day 80000 falls due on 80014.
    r.set("TERMIN_PLATNOSCI", invoice.day + 14);
    r.set("OPIS", invoice.description);
    r.set("SYM_WALUTY", invoice.currency);
    r.set("MNOZNIK", 1);
    r.set("KURS_WALUTY", invoice.rate);
    r.set("SYMBOL_KARTOTEKI", "KONTRAH");
    r.set("TYP_DOKUMENTU", invoice.sale ? "S" : "Z");
    r.set("ID_DOKUMENTU_NOX", invoice.sourceId);
    r.set("TROJSTRONNY_UE", 0);
    return r;
}

ExchangeRecord postingRecord(qint64 id, qint64 document, const QString &debit, const QString &credit, const Decimal &amount,
                             const Decimal &foreign, const QString &currency, const QString &text)
{
    ExchangeRecord r(pozDok());
    // The debit account alone picks the side. With an empty debit, credit "200" and 123.00, the
    // sum goes to KWOTA_MA and KWOTA_WN stays unset; if both accounts are given, both are stored
    // but the amounts go to the debit side.
    const bool onDebit = !debit.isEmpty();
    r.set("ID_POZ_DOK", id);
    r.set("ID_NAG_DOK", document);
    r.set("KONTO_WN", debit);
    r.set("KONTO_MA", credit);
    r.set(onDebit ? "KWOTA_WN" : "KWOTA_MA", amount);
    r.set(onDebit ? "KWOTA_WN_W" : "KWOTA_MA_W", foreign);
    r.set(onDebit ? "SYM_WALUTY_WN" : "SYM_WALUTY_MA", currency);
    r.set("CZY_VAT", text.startsWith(QLatin1String("VAT")) ? 1 : 0);
    r.set("TRESC_POZ_DOK", text);
    return r;
}

ExchangeRecord vatRecord(qint64 id, const Invoice &invoice, const Contractor &contractor, int groupId, int rateId, const Decimal &net,
                         const Decimal &vat)
{
    // Qualified because the parameter vat hides the layout function of that name.
    ExchangeRecord r(tradefile::vat());
    r.set("ID_VAT", id);
    r.set("ID_FIRMY", 1);
    r.set("ID_LATA_OBROT", 1);
    r.set("ID_GRUPY", groupId);
    r.set("ID_STAWKI", rateId);
    r.set("ID_NAG_DOK", invoice.id);
    r.set("DATA_OKRESU", invoice.period);
    r.set("TYP_REJESTRU", invoice.sale ? "S" : "Z");
    r.set("KOD_KONTRAHENTA", contractor.code);
    r.set("SYMBOL_KARTOTEKI", "KONTRAH");
    r.set("NAZWA", contractor.fullName);
    r.set("ADRES", contractor.street + QStringLiteral(", ") + contractor.town);
    r.set("NIP", contractor.nip);
    r.set("KW_NETTO", net);
    r.set("KW_PODATKU", vat);
    // Gross is derived, never passed in: 100.00 net and 23.00 tax give 123.00.
    r.set("KW_BRUTTO", net + vat);
    return r;
}

} // namespace lusor1::tradefile
