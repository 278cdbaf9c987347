#pragma once

#include <QList>
#include <QString>

// The codes stored in the posting-schema tables, with the texts the windows
// show for them. Posting kinds and analytic kinds are in platform/text/KindLists.h.
namespace server::posting {

struct Code {
    QString value;
    QString text;
};

// QJS_SCHEMAT_KSIEGOWANIA.STATUS: 1 is set by the procedure editors, 2 by the
// posting runs when the procedure is missing, 0 and 3 by the server.
enum SchemaStatus : int { StatusUnchanged = 0, StatusEditedByHand = 1, StatusNoProcedure = 2, StatusOutOfDate = 3 };

inline const QList<Code> &schemaStatuses()
{
    static const QList<Code> codes{{QStringLiteral("0"), QStringLiteral("Brak modyfikacji")},
                                   {QStringLiteral("1"), QStringLiteral("Zmodyfikowana")},
                                   {QStringLiteral("2"), QStringLiteral("Brak procedury")},
                                   {QStringLiteral("3"), QStringLiteral("Nieaktualna")}};
    return codes;
}

// QJS_DEFINICJA_INNE.DOTYCZY and QJD_OBIEKTY_INNE.DOTYCZY.
inline const QList<Code> &parameterKinds()
{
    static const QList<Code> codes{{QStringLiteral("1"), QStringLiteral("Parametry dokumentu")},
                                   {QStringLiteral("2"), QStringLiteral("Parametry VAT")},
                                   {QStringLiteral("3"), QStringLiteral("Rozrachunki")}};
    return codes;
}

// QJS_DEFINICJA_INNE.MIEJSCE_WYWOLANIA (the texts as the product writes them).
inline const QList<Code> &parameterPlaces()
{
    static const QList<Code> codes{{QStringLiteral("1"), QStringLiteral("przed dodaniem nagłówka")},
                                   {QStringLiteral("2"), QStringLiteral("po dodaniu nagłówka")},
                                   {QStringLiteral("3"), QStringLiteral("przed dodaniem VATu")},
                                   {QStringLiteral("4"), QStringLiteral("po dodatniu VATu")}};
    return codes;
}

// OPERATOR of the conditions.
inline const QList<QString> &conditionOperators()
{
    static const QList<QString> operators{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
                                          QStringLiteral("<"), QStringLiteral("IN"), QStringLiteral("LIKE")};
    return operators;
}

// QJS_SCHEMAT_MPK.STRONA.
inline const QList<Code> &postingSides()
{
    static const QList<Code> codes{{QStringLiteral("WN"), QStringLiteral("Wn")}, {QStringLiteral("MA"), QStringLiteral("Ma")}};
    return codes;
}

// QJS_DEFINICJA_BT.TYP.
inline const QList<Code> &budgetClassificationTypes()
{
    static const QList<Code> codes{{QStringLiteral("n"), QStringLiteral("Nieokreślony")},
                                   {QStringLiteral("w"), QStringLiteral("Wydatki")},
                                   {QStringLiteral("d"), QStringLiteral("Dochody")}};
    return codes;
}

// TYP_FPD: how a value is obtained.
inline const QList<Code> &valueTypes()
{
    static const QList<Code> codes{{QStringLiteral("P"), QStringLiteral("Wartość Użytkownika")},
                                   {QStringLiteral("LW"), QStringLiteral("Lista Wartości")},
                                   {QStringLiteral("LZ"), QStringLiteral("Lista Zmiennych")},
                                   {QStringLiteral("FBL"), QStringLiteral("Funkcja Budująca Listę")},
                                   {QStringLiteral("FPD"), QStringLiteral("Funkcja Pobierająca Dane")},
                                   {QStringLiteral("B"), QStringLiteral("Procedura nie wymaga parametru od użytkownika")}};
    return codes;
}

// TYP_FZD: what is done with the value.
inline const QList<Code> &actionTypes()
{
    static const QList<Code> codes{{QStringLiteral("Z"), QStringLiteral("zmienna")}, {QStringLiteral("F"), QStringLiteral("funkcja (procedura)")}};
    return codes;
}

// The kinds of meta definition the meta definition form edits.
enum MetaDefinitionKind : int { MetaExtraAction = 2, MetaPostingParameter = 5 };

inline QString codeText(const QList<Code> &codes, const QString &value)
{
    for (const Code &code : codes)
        if (code.value == value)
            return code.text;
    return {};
}

} // namespace server::posting
