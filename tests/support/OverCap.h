#pragma once

#include <QList>
#include <QString>

namespace testsupport {

// A typed condition that would build a text longer than the 10 MB cap of a
// read (platform::sql::ReadOnlyScope::kLengthLimit), each on its own road:
// every function and operator of the engine a condition may call that
// builds a longer text than it was given, in a recursive query that doubles
// a text until it is 16 MB long. `refusal`, where the check refuses the
// condition before it is read; empty where the read stops at the cap.
struct OverCap {
    const char *road;
    QString condition;
    QString refusal;
};

inline QList<OverCap> overCapConditions(bool postgres)
{
    const auto doubled = [](const QString &twice) {
        return QStringLiteral("(WITH RECURSIVE ZQ_R(N, T) AS (SELECT 1, CAST('ab' AS TEXT) UNION ALL SELECT N + 1, %1 FROM ZQ_R "
                              "WHERE N < 24) SELECT MAX(LENGTH(T)) FROM ZQ_R) > 0")
            .arg(twice);
    };
    // Five letters a hundredfold three times over: 5 MB, within the cap.
    QString fiveMegabytes = QStringLiteral("'aaaaa'");
    for (int i = 0; i < 3; ++i)
        fiveMegabytes = QStringLiteral("REPLACE(%1, 'a', '%2')").arg(fiveMegabytes, QString(100, QLatin1Char('a')));
    // A value doubled in a recursive query, as T is above.
    const auto doubledFrom = [](const char *first) {
        return QStringLiteral("(WITH RECURSIVE ZQ_R(N, V) AS (SELECT 1, %1 UNION ALL SELECT N + 1, V || V FROM ZQ_R "
                              "WHERE N < 30) SELECT MAX(N) FROM ZQ_R) > 0")
            .arg(QLatin1String(first));
    };
    const QString uncapped = QStringLiteral("Warunek nie został użyty, bo używa typu „%1”, a warunek może budować tylko teksty, liczby, "
                                            "daty i wartości logiczne.");
    QList<OverCap> cases{
        {"||", doubled(QStringLiteral("T || T")), {}},
        {"REPLACE", QStringLiteral("LENGTH(REPLACE(%1, 'a', 'aaa')) > 0").arg(fiveMegabytes), {}},
        {"|| of bytea", doubledFrom("CAST('ab' AS BYTEA)"), uncapped.arg(QStringLiteral("bytea"))},
        {"|| of jsonb", doubledFrom("CAST('[\"ab\"]' AS JSONB)"), uncapped.arg(QStringLiteral("jsonb"))},
        // Each "J" of the format writes seven digits: 35 MB.
        {"TO_CHAR with a built format", QStringLiteral("LENGTH(TO_CHAR(1, REPLACE(%1, 'a', 'J'))) > 0").arg(fiveMegabytes),
         QStringLiteral("Warunek nie został użyty, bo wywołuje TO_CHAR ze wzorcem, który nie jest stałym tekstem w apostrofach, a długość "
                        "wyniku takiego wzorca nie ma ograniczenia.")},
        {"a cast padding to a length over the cap", QStringLiteral("LENGTH(CAST('a' AS CHAR(10485760))) > 0"),
         QStringLiteral("Warunek nie został użyty, bo zamienia wartość na tekst długości 10485760 znaków, a tekst może mieć najwyżej "
                        "10 000 000 znaków.")},
    };
    if (!postgres)
        return cases;
    // Any other value than a text, a number, a date or a logical value: || builds a bit string or an array of any length.
    const QString built = QStringLiteral("Warunek nie został użyty, bo buduje wartość typu „%1”, a warunek może budować tylko teksty, "
                                         "liczby, daty i wartości logiczne.");
    cases << OverCap{"|| of bit strings", doubledFrom("CAST(B'10' AS VARBIT)"), built.arg(QStringLiteral("bit varying"))}
          << OverCap{"|| of arrays", doubledFrom("ARRAY(SELECT 1)"), built.arg(QStringLiteral("integer[]"))};
    const QString refused = QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1” w postaci, w której nie ogranicza ona "
                                           "długości budowanego tekstu: jej argumenty muszą być tekstami (np. CAST(… AS VARCHAR(…))), "
                                           "a OVERLAY trzeba zapisać z przecinkami: OVERLAY(tekst, wstawka, od, ile).");
    cases << OverCap{"CONCAT", doubled(QStringLiteral("CONCAT(T, T)")), {}}
          << OverCap{"CONCAT_WS", doubled(QStringLiteral("CONCAT_WS('', T, T)")), {}}
          << OverCap{"OVERLAY", doubled(QStringLiteral("OVERLAY(T, T, 1, 0)")), {}}
          // Each letter into one of four bytes: 20 MB.
          << OverCap{"TRANSLATE", QStringLiteral("LENGTH(TRANSLATE(%1, 'a', '%2')) > 0").arg(fiveMegabytes, QString::fromUtf8("\xF0\x9D\x84\x9E")), {}}
          << OverCap{"|| of a number", doubled(QStringLiteral("T || 1 || T")), {}}
          << OverCap{"OVERLAY … PLACING", doubled(QStringLiteral("OVERLAY(T PLACING T FROM 1 FOR 0)")), refused.arg(QStringLiteral("overlay"))}
          << OverCap{"CONCAT of a number", doubled(QStringLiteral("CONCAT(T, 1, T)")), refused.arg(QStringLiteral("concat"))};
    // A cast through the type's output, which no stand-in can take.
    const QString asText = QStringLiteral("Warunek nie został użyty, bo zamienia na tekst wiersz albo tablicę (lub wartość, której rodzaju "
                                          "nie widać), a tak budowany tekst nie ma ograniczenia długości.");
    cases << OverCap{"a row as text", doubled(QStringLiteral("CAST((T, T) AS TEXT)")), asText}
          << OverCap{"an array as text", doubled(QStringLiteral("CAST(ARRAY(SELECT T UNION ALL SELECT T) AS TEXT)")), asText};
    return cases;
}

} // namespace testsupport
