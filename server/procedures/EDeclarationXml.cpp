#include "server/Procedures.h"
#include "XmlRows.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>

// The e-declarations of the stored returns as rows of the XML row protocol
// (kind, name, value): the official document of the form version that matches
// the return's kind and template, its positions P_n taken from the stored
// boxes of the same numbers, and the annexes asked for.
namespace server {

namespace {

using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;

// A position of a form: its number, how its value is written ('A' whole
// złoty, 'N' whole złoty not below 0, '1' a mark written as 1, 'C' 1 or 2,
// 'T' text, 'D' date) and when (-1 always, 0 when it has a value, n > 0 with
// the other positions of group n, all or none).
struct Position {
    int number;
    char kind;
    int group;
};

// Positions of each form version in the official order; VAT-7K (9) and (10)
// have those of VAT-7 (15) and (16).
const Position k7_14[] = {
    {10, 'A', -1}, {11, 'A', -1}, {12, 'A', -1}, {13, 'A', -1}, {14, 'A', -1}, {15, 'A', -1}, {16, 'A', -1},
    {17, 'A', -1}, {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', -1}, {22, 'A', -1}, {23, 'A', -1},
    {24, 'A', -1}, {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1},
    {31, 'A', -1}, {32, 'A', -1}, {33, 'N', -1}, {34, 'N', -1}, {35, 'A', -1}, {36, 'A', -1}, {37, 'N', -1},
    {38, 'N', -1}, {39, 'A', -1}, {40, 'A', -1}, {41, 'A', -1}, {42, 'A', -1}, {43, 'A', -1}, {44, 'A', -1},
    {45, 'A', -1}, {46, 'N', -1}, {47, 'N', -1}, {48, 'N', -1}, {49, 'N', -1}, {50, 'N', -1}, {51, 'N', -1},
    {52, 'N', -1}, {53, 'N', -1}, {54, 'N', -1}, {55, 'N', -1}, {56, '1', 0}, {57, '1', 0}, {58, '1', 0}, {59, '1', 0},
    {68, 'T', 0}, {69, 'D', -1},
};
const Position k7_15[] = {
    {10, 'A', 0}, {11, 'A', 0}, {12, 'A', 0}, {13, 'A', 0}, {14, 'A', 0}, {15, 'A', -1}, {16, 'A', -1}, {17, 'A', -1},
    {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', 0}, {22, 'A', 0}, {23, 'A', -1}, {24, 'A', -1},
    {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1}, {31, 'A', 0},
    {32, 'A', -1}, {33, 'A', -1}, {34, 'A', -1}, {35, 'A', -1}, {36, 'N', 0}, {37, 'N', 0}, {38, 'A', -1},
    {39, 'A', -1}, {40, 'N', 0}, {41, 'A', -1}, {42, 'A', -1}, {43, 'A', -1}, {44, 'A', -1}, {45, 'A', 0}, {46, 'A', 0},
    {48, 'A', 0}, {49, 'N', 0}, {50, 'N', 0}, {51, 'N', -1}, {52, 'N', 0}, {53, 'N', 0}, {54, 'N', -1}, {55, 'N', 0},
    {56, 'N', 0}, {57, 'N', 0}, {58, 'N', 0}, {59, '1', 0}, {60, '1', 0}, {61, '1', 0}, {62, '1', 0}, {71, 'T', 0},
    {72, 'D', -1},
};
const Position k7_16[] = {
    {10, 'A', 0}, {11, 'A', 0}, {12, 'A', 0}, {13, 'A', 0}, {14, 'A', 0}, {15, 'A', -1}, {16, 'A', -1}, {17, 'A', -1},
    {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', 0}, {22, 'A', 0}, {23, 'A', -1}, {24, 'A', -1},
    {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1}, {31, 'A', 0},
    {32, 'A', -1}, {33, 'A', -1}, {34, 'A', -1}, {35, 'A', -1}, {36, 'N', 0}, {38, 'N', 0}, {39, 'A', -1},
    {40, 'A', -1}, {41, 'N', 0}, {42, 'A', -1}, {43, 'A', -1}, {44, 'A', -1}, {45, 'A', -1}, {46, 'A', 0}, {47, 'A', 0},
    {49, 'A', 0}, {50, 'N', 0}, {51, 'N', 0}, {52, 'N', -1}, {53, 'N', 0}, {54, 'N', 0}, {55, 'N', -1}, {56, 'N', 0},
    {57, 'N', 0}, {58, 'N', 0}, {59, 'N', 0}, {60, '1', 0}, {61, '1', 0}, {62, '1', 0}, {63, '1', 0}, {72, 'T', 0},
    {73, 'D', -1},
};
const Position k7_17[] = {
    {10, 'A', 0}, {11, 'A', 0}, {12, 'A', 0}, {13, 'A', 0}, {14, 'A', 0}, {15, 'A', 1}, {16, 'A', 1}, {17, 'A', 2},
    {18, 'A', 2}, {19, 'A', 3}, {20, 'A', 3}, {21, 'A', 0}, {22, 'A', 0}, {23, 'A', 4}, {24, 'A', 4}, {25, 'A', 5},
    {26, 'A', 5}, {27, 'A', 6}, {28, 'A', 6}, {29, 'A', 7}, {30, 'A', 7}, {31, 'A', 0}, {32, 'A', 8}, {33, 'A', 8},
    {34, 'A', 9}, {35, 'A', 9}, {36, 'N', 0}, {37, 'N', 0}, {38, 'N', 0}, {39, 'N', 0}, {40, 'A', 0}, {41, 'A', -1},
    {42, 'N', 0}, {43, 'A', 10}, {44, 'A', 10}, {45, 'A', 11}, {46, 'A', 11}, {47, 'A', 0}, {48, 'A', 0}, {49, 'A', 0},
    {50, 'N', 0}, {51, 'A', 0}, {52, 'N', 0}, {53, 'N', 0}, {54, 'N', -1}, {55, 'N', 0}, {56, 'N', 0}, {57, 'N', -1},
    {58, 'N', 0}, {59, 'N', 0}, {60, 'N', 0}, {61, 'N', 0}, {62, '1', 0}, {63, '1', 0}, {64, '1', 0}, {65, '1', 0},
    {66, 'C', 0}, {67, 'C', 0}, {68, 'C', 12}, {69, '1', 0}, {73, 'T', 0}, {74, 'D', 0},
};
const Position k7K_8[] = {
    {10, 'A', -1}, {11, 'A', -1}, {12, 'A', -1}, {13, 'A', -1}, {14, 'A', -1}, {15, 'A', -1}, {16, 'A', -1},
    {17, 'A', -1}, {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', -1}, {22, 'A', -1}, {23, 'A', -1},
    {24, 'A', -1}, {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1},
    {31, 'A', -1}, {32, 'A', -1}, {33, 'N', -1}, {34, 'N', -1}, {35, 'A', -1}, {36, 'A', -1}, {37, 'N', -1},
    {38, 'N', -1}, {39, 'A', -1}, {40, 'A', -1}, {41, 'A', -1}, {42, 'A', -1}, {43, 'A', -1}, {44, 'A', -1},
    {45, 'A', -1}, {46, 'N', -1}, {47, 'N', -1}, {48, 'N', -1}, {49, 'N', -1}, {50, 'N', -1}, {51, 'N', -1},
    {52, 'N', -1}, {53, 'N', -1}, {54, 'N', -1}, {55, 'N', -1}, {56, '1', 0}, {57, '1', 0}, {58, '1', 0}, {59, '1', 0},
    {60, 'C', -1}, {61, 'C', -1}, {62, 'C', -1}, {63, 'C', -1}, {68, 'T', 0}, {69, 'D', -1},
};
const Position k7K_11[] = {
    {10, 'A', 0}, {11, 'A', 0}, {12, 'A', 0}, {13, 'A', 0}, {14, 'A', 0}, {15, 'A', -1}, {16, 'A', -1}, {17, 'A', -1},
    {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', 0}, {22, 'A', 0}, {23, 'A', -1}, {24, 'A', -1},
    {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1}, {31, 'A', 0},
    {32, 'A', -1}, {33, 'A', -1}, {34, 'A', -1}, {35, 'A', -1}, {36, 'N', 0}, {37, 'N', 0}, {38, 'N', 0}, {40, 'A', -1},
    {41, 'A', -1}, {42, 'N', 0}, {43, 'A', -1}, {44, 'A', -1}, {45, 'A', -1}, {46, 'A', -1}, {47, 'A', 0}, {48, 'A', 0},
    {49, 'A', 0}, {50, 'A', 0}, {51, 'A', 0}, {52, 'N', 0}, {53, 'N', 0}, {54, 'N', -1}, {55, 'N', 0}, {56, 'N', 0},
    {57, 'N', -1}, {58, 'N', 0}, {59, 'N', 0}, {60, 'N', 0}, {61, 'N', 0}, {62, '1', 0}, {63, '1', 0}, {64, '1', 0},
    {65, '1', 0}, {66, '1', 0}, {73, 'T', 0}, {74, 'D', -1},
};
const Position k7D_5[] = {
    {10, 'A', -1}, {11, 'A', -1}, {12, 'A', -1}, {13, 'A', -1}, {14, 'A', -1}, {15, 'A', -1}, {16, 'A', -1},
    {17, 'A', -1}, {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', -1}, {22, 'A', -1}, {23, 'A', -1},
    {24, 'A', -1}, {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1},
    {31, 'A', -1}, {32, 'A', -1}, {33, 'N', -1}, {34, 'N', -1}, {35, 'A', -1}, {36, 'A', -1}, {37, 'N', -1},
    {38, 'N', -1}, {39, 'A', -1}, {40, 'A', -1}, {41, 'A', -1}, {42, 'A', -1}, {43, 'A', -1}, {44, 'A', -1},
    {45, 'A', -1}, {46, 'N', -1}, {47, 'N', -1}, {48, 'N', -1}, {49, 'N', -1}, {50, 'N', -1}, {51, 'N', -1},
    {52, 'N', -1}, {53, 'C', -1}, {54, 'N', -1}, {55, 'N', -1}, {56, 'N', -1}, {57, 'N', -1}, {58, 'N', -1},
    {59, 'N', -1}, {60, 'N', -1}, {61, 'N', -1}, {62, '1', 0}, {63, '1', 0}, {64, '1', 0}, {65, '1', 0}, {66, 'C', -1},
    {67, 'C', -1}, {68, 'C', -1}, {69, 'C', -1}, {70, 'C', -1}, {75, 'T', 0}, {76, 'D', -1},
};
const Position k7D_6[] = {
    {10, 'A', 0}, {11, 'A', 0}, {12, 'A', 0}, {13, 'A', 0}, {14, 'A', 0}, {15, 'A', -1}, {16, 'A', -1}, {17, 'A', -1},
    {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', 0}, {22, 'A', 0}, {23, 'A', -1}, {24, 'A', -1},
    {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1}, {31, 'A', 0},
    {32, 'A', -1}, {33, 'A', -1}, {34, 'A', -1}, {35, 'A', -1}, {36, 'N', 0}, {37, 'N', 0}, {38, 'A', -1},
    {39, 'A', -1}, {40, 'N', 0}, {41, 'A', -1}, {42, 'A', -1}, {43, 'A', -1}, {44, 'A', -1}, {45, 'A', 0}, {46, 'A', 0},
    {48, 'A', 0}, {49, 'N', 0}, {50, 'N', 0}, {51, 'N', 0}, {52, 'N', 0}, {53, 'N', 0}, {54, 'N', -1}, {55, 'N', -1},
    {56, 'C', -1}, {57, 'N', 0}, {58, 'N', 0}, {59, 'N', 0}, {60, 'N', -1}, {61, 'N', 0}, {62, 'N', 0}, {63, 'N', 0},
    {64, 'N', 0}, {65, '1', 0}, {66, '1', 0}, {67, '1', 0}, {68, '1', 0}, {69, 'C', -1}, {70, 'C', -1}, {71, 'C', -1},
    {72, 'C', -1}, {73, 'C', -1}, {78, 'T', 0}, {79, 'D', -1},
};
const Position k7D_7[] = {
    {10, 'A', 0}, {11, 'A', 0}, {12, 'A', 0}, {13, 'A', 0}, {14, 'A', 0}, {15, 'A', -1}, {16, 'A', -1}, {17, 'A', -1},
    {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', 0}, {22, 'A', 0}, {23, 'A', -1}, {24, 'A', -1},
    {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1}, {31, 'A', 0},
    {32, 'A', -1}, {33, 'A', -1}, {34, 'A', -1}, {35, 'A', -1}, {36, 'N', 0}, {38, 'N', 0}, {39, 'A', -1},
    {40, 'A', -1}, {41, 'N', 0}, {42, 'A', -1}, {43, 'A', -1}, {44, 'A', -1}, {45, 'A', -1}, {46, 'A', 0}, {47, 'A', 0},
    {49, 'A', 0}, {50, 'N', 0}, {51, 'N', 0}, {52, 'N', 0}, {53, 'N', 0}, {54, 'N', 0}, {55, 'N', -1}, {56, 'N', -1},
    {57, 'C', -1}, {58, 'N', 0}, {59, 'N', 0}, {60, 'N', 0}, {61, 'N', -1}, {62, 'N', 0}, {63, 'N', 0}, {64, 'N', 0},
    {65, 'N', 0}, {66, '1', 0}, {67, '1', 0}, {68, '1', 0}, {69, '1', 0}, {70, 'C', -1}, {71, 'C', -1}, {72, 'C', -1},
    {73, 'C', -1}, {74, 'C', -1}, {79, 'T', 0}, {80, 'D', -1},
};
const Position k7D_8[] = {
    {10, 'A', 0}, {11, 'A', 0}, {12, 'A', 0}, {13, 'A', 0}, {14, 'A', 0}, {15, 'A', -1}, {16, 'A', -1}, {17, 'A', -1},
    {18, 'A', -1}, {19, 'A', -1}, {20, 'A', -1}, {21, 'A', 0}, {22, 'A', 0}, {23, 'A', -1}, {24, 'A', -1},
    {25, 'A', -1}, {26, 'A', -1}, {27, 'A', -1}, {28, 'A', -1}, {29, 'A', -1}, {30, 'A', -1}, {31, 'A', 0},
    {32, 'A', -1}, {33, 'A', -1}, {34, 'A', -1}, {35, 'A', -1}, {36, 'N', 0}, {37, 'N', 0}, {38, 'N', 0}, {40, 'A', -1},
    {41, 'A', -1}, {42, 'N', 0}, {43, 'A', -1}, {44, 'A', -1}, {45, 'A', -1}, {46, 'A', -1}, {47, 'A', 0}, {48, 'A', 0},
    {49, 'A', 0}, {50, 'A', 0}, {51, 'A', 0}, {52, 'N', 0}, {53, 'N', 0}, {54, 'N', 0}, {55, 'N', 0}, {56, 'N', 0},
    {57, 'N', -1}, {58, 'N', -1}, {59, 'C', -1}, {60, 'N', 0}, {61, 'N', 0}, {62, 'N', 0}, {63, 'N', -1}, {64, 'N', 0},
    {65, 'N', 0}, {66, 'N', 0}, {67, 'N', 0}, {68, '1', 0}, {69, '1', 0}, {70, '1', 0}, {71, '1', 0}, {72, '1', 0},
    {80, 'T', 0}, {81, 'D', -1},
};

enum class Closing {
    Statement2013, // Pouczenie and Oswiadczenie as texts
    Notices2015,   // Pouczenie1 and Pouczenie2 as texts
    Confirmed,     // Pouczenia = 1
};

struct Vat7Version {
    const char *kind;
    int templateId;
    const char *ns;
    const char *systemCode;
    const char *schemaVersion;
    int variant;
    bool quarterly;
    bool prefixedSubject; // Podmiot1's children in the shared-types namespace
    Closing closing;
    int payable;          // the position of the amount to pay, named in the notice
    const Position *positions;
    int count;
};

constexpr const char *kTypes2011 = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/06/21/eD/DefinicjeTypy/";
constexpr const char *kTypes2016 = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";

#define POSITIONS(list) list, int(std::size(list))
const Vat7Version kVat7Versions[] = {
    {"VAT-7", 14, "http://crd.gov.pl/wzor/2013/04/09/1113/", "VAT-7 (14)", "1-0E", 14, false, true, Closing::Statement2013, 48, POSITIONS(k7_14)},
    {"VAT-7", 15, "http://crd.gov.pl/wzor/2015/09/04/2567/", "VAT-7 (15)", "1-1E", 15, false, false, Closing::Notices2015, 51, POSITIONS(k7_15)},
    {"VAT-7", 16, "http://crd.gov.pl/wzor/2016/01/18/3120/", "VAT-7 (16)", "1-0E", 16, false, false, Closing::Notices2015, 52, POSITIONS(k7_16)},
    {"VAT-7", 17, "http://crd.gov.pl/wzor/2016/08/05/3412/", "VAT-7 (17)", "1-0E", 17, false, true, Closing::Confirmed, 54, POSITIONS(k7_17)},
    {"VAT-7K", 14, "http://crd.gov.pl/wzor/2013/04/09/1114/", "VAT-7K (8)", "1-0E", 8, true, true, Closing::Statement2013, 48, POSITIONS(k7K_8)},
    {"VAT-7K", 15, "http://crd.gov.pl/wzor/2015/07/09/2480/", "VAT-7K (9)", "1-0E", 9, true, false, Closing::Notices2015, 51, POSITIONS(k7_15)},
    {"VAT-7K", 16, "http://crd.gov.pl/wzor/2016/01/18/3119/", "VAT-7K (10)", "1-0E", 10, true, false, Closing::Notices2015, 52, POSITIONS(k7_16)},
    {"VAT-7K", 17, "http://crd.gov.pl/wzor/2016/08/05/3413/", "VAT-7K (11)", "1-0E", 11, true, true, Closing::Confirmed, 54, POSITIONS(k7K_11)},
    {"VAT-7D", 14, "http://crd.gov.pl/wzor/2013/04/09/1112/", "VAT-7D (5)", "1-0E", 5, true, true, Closing::Statement2013, 51, POSITIONS(k7D_5)},
    {"VAT-7D", 15, "http://crd.gov.pl/wzor/2015/07/09/2482/", "VAT-7D (6)", "1-0E", 6, true, false, Closing::Notices2015, 54, POSITIONS(k7D_6)},
    {"VAT-7D", 16, "http://crd.gov.pl/wzor/2016/01/19/3122/", "VAT-7D (7)", "1-0E", 7, true, false, Closing::Notices2015, 55, POSITIONS(k7D_7)},
    {"VAT-7D", 17, "http://crd.gov.pl/wzor/2016/08/05/3414/", "VAT-7D (8)", "1-0E", 8, true, true, Closing::Confirmed, 55, POSITIONS(k7D_8)},
};
#undef POSITIONS

using Document = XmlRowsDocument;

struct StoredReturn {
    qint64 id = 0;
    int templateId = 0;
    QString kind;
    int period = 0;
    int firm = 0;
    QHash<QString, QString> boxes;                       // by field number
    QHash<QString, QHash<QString, QString>> annexes;     // by annex, then field
    QString box(int n) const { return boxes.value(QString::number(n)).trimmed(); }
};

StoredReturn readReturn(platform::sql::Database &db, qint64 id)
{
    StoredReturn r;
    const Rows head = db.select(QStringLiteral("SELECT ID_DEKLARACJE_WZORZEC, INFO_2, DATA_OKRESU, ID_FIRMY FROM DEKLARACJE_NAG "
                                               "WHERE ID_DEKLARACJE_NAG = ?"),
                                {id});
    if (head.rows.isEmpty())
        throw SqlError(QStringLiteral("Nie znaleziono deklaracji o numerze %1.").arg(id));
    r.id = id;
    r.templateId = head.rows[0][0].toInt();
    r.kind = head.rows[0][1].toString().trimmed();
    r.period = head.rows[0][2].toInt();
    r.firm = head.rows[0][3].toInt();
    for (const QVariantList &row : db.select(QStringLiteral("SELECT NR_POLA, WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? "
                                                            "AND NR_ZALACZNIKA = 0 ORDER BY NR_POLA"),
                                             {id})
                                      .rows)
        r.boxes.insert(row[0].toString().trimmed(), row[1].toString());
    for (const QVariantList &row : db.select(QStringLiteral("SELECT TYP, NR_POLA, WARTOSC_POLA FROM DEKLARACJE_ZALACZNIK "
                                                            "WHERE ID_DEKLARACJE_NAG = ?"),
                                             {id})
                                      .rows)
        r.annexes[row[0].toString().trimmed()].insert(row[1].toString().trimmed(), row[2].toString());
    return r;
}

QString digits(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

QString isoDay(const QVariant &day) { return Date::toIso(day.toInt()); }

// Podmiot1: a natural person by the owner's name and birth date, anyone else by the full name.
void writeSubject(Document &doc, platform::sql::Database &db, const StoredReturn &r, bool prefixed)
{
    const Rows firm = db.select(QStringLiteral("SELECT NIP, RODZAJ_PLATNIKA, NAZWA_PELNA, REGON FROM FIRMA WHERE ID_FIRMY = ?"), {r.firm});
    if (firm.rows.isEmpty())
        throw SqlError(QStringLiteral("Nie znaleziono danych firmy %1.").arg(r.firm));
    const QVariantList &f = firm.rows[0];
    QString nip = digits(r.box(1));
    if (nip.isEmpty())
        nip = digits(f[0].toString());
    const QString p = prefixed ? QStringLiteral("etd:") : QString();
    doc.open(QStringLiteral("Podmiot1"), {{QStringLiteral("rola"), QStringLiteral("Podatnik")}});
    if (f[1].toString().trimmed().toLower() == QLatin1String("osoba fizyczna")) {
        const Rows owner = db.select(QStringLiteral("SELECT IMIE_1, NAZWISKO, DATA_UR FROM WLASCICIELE WHERE ID_FIRMY = ? "
                                                    "ORDER BY ID_WLASC DESC LIMIT 1"),
                                     {r.firm});
        if (owner.rows.isEmpty())
            throw SqlError(QStringLiteral("Firma %1 jest osobą fizyczną, ale nie ma danych właściciela.").arg(r.firm));
        doc.open(p + QStringLiteral("OsobaFizyczna"));
        doc.element(p + QStringLiteral("NIP"), nip);
        doc.element(p + QStringLiteral("ImiePierwsze"), owner.rows[0][0].toString().trimmed());
        doc.element(p + QStringLiteral("Nazwisko"), owner.rows[0][1].toString().trimmed());
        doc.element(p + QStringLiteral("DataUrodzenia"), isoDay(owner.rows[0][2]));
        doc.close(p + QStringLiteral("OsobaFizyczna"));
    } else {
        doc.open(p + QStringLiteral("OsobaNiefizyczna"));
        doc.element(p + QStringLiteral("NIP"), nip);
        doc.element(p + QStringLiteral("PelnaNazwa"), f[2].toString().trimmed());
        if (const QString regon = digits(f[3].toString()); !regon.isEmpty())
            doc.element(p + QStringLiteral("REGON"), regon);
        doc.close(p + QStringLiteral("OsobaNiefizyczna"));
    }
    doc.close(QStringLiteral("Podmiot1"));
}

Decimal amountOf(const QString &text) { return Decimal::fromText(text.trimmed()); }
QString wholeZloty(const Decimal &amount) { return amount.rounded(0).toString(); }
QString zlotyAndGrosze(const Decimal &amount) { return amount.rounded(2).toString(); }

bool hasValue(const Position &p, const QString &value)
{
    switch (p.kind) {
    case 'A':
    case 'N':
        return !value.isEmpty() && !amountOf(value).rounded(0).isZero();
    case '1':
        return value == QLatin1String("1");
    case 'C':
        return value == QLatin1String("1") || value == QLatin1String("2");
    case 'D':
        return value.toInt() > 0;
    default:
        return !value.isEmpty();
    }
}

QString positionText(const Position &p, const QString &value, int today)
{
    switch (p.kind) {
    case 'A':
        return wholeZloty(amountOf(value));
    case 'N': {
        const Decimal amount = amountOf(value);
        return wholeZloty(amount.sign() < 0 ? Decimal() : amount);
    }
    case '1':
        return QStringLiteral("1");
    case 'C':
        return value == QLatin1String("1") ? value : QStringLiteral("2");
    case 'D':
        return Date::toIso(value.toInt() > 0 ? value.toInt() : today);
    default:
        return value;
    }
}

void writePositions(Document &doc, const StoredReturn &r, const Position *positions, int count)
{
    const int today = Date::today();
    QSet<int> groupsWithValue;
    for (int i = 0; i < count; ++i)
        if (positions[i].group > 0 && hasValue(positions[i], r.box(positions[i].number)))
            groupsWithValue.insert(positions[i].group);
    doc.open(QStringLiteral("PozycjeSzczegolowe"));
    for (int i = 0; i < count; ++i) {
        const Position &p = positions[i];
        const QString value = r.box(p.number);
        const bool written = p.group > 0 ? groupsWithValue.contains(p.group)
                                         : p.group < 0 ? (p.kind != 'T' || !value.isEmpty()) : hasValue(p, value);
        if (written)
            doc.element(QStringLiteral("P_%1").arg(p.number), positionText(p, value, today));
    }
    doc.close(QStringLiteral("PozycjeSzczegolowe"));
}

void yearAndPeriod(Document &doc, int period, bool quarterly)
{
    int year = 0, month = 0, day = 0;
    Date::split(period, &year, &month, &day);
    doc.element(QStringLiteral("Rok"), QString::number(year));
    if (quarterly)
        doc.element(QStringLiteral("Kwartal"), QString::number((month + 2) / 3));
    else
        doc.element(QStringLiteral("Miesiac"), QString::number(month));
}

void formCode(Document &doc, const QString &text, const QString &systemCode, const QString &schemaVersion, bool taxAttributes)
{
    QList<std::pair<QString, QString>> attributes{{QStringLiteral("kodSystemowy"), systemCode}};
    if (taxAttributes)
        attributes << std::pair{QStringLiteral("kodPodatku"), QStringLiteral("VAT")}
                   << std::pair{QStringLiteral("rodzajZobowiazania"), QStringLiteral("Z")};
    attributes << std::pair{QStringLiteral("wersjaSchemy"), schemaVersion};
    doc.element(QStringLiteral("KodFormularza"), attributes, text);
}

QString officeCode(ProcedureCall &call)
{
    const QString code = call.text(1).trimmed();
    if (code.isEmpty())
        throw SqlError(QStringLiteral("Brak kodu urzędu skarbowego."));
    return code;
}

// The annexes of the 2016 generation, and the justification of the earlier one.
struct AnnexForm {
    const char *annex;
    const char *root;
    const char *prefix;
    const char *ns;
    const char *systemCode;
    const char *schemaVersion;
    int variant;
};
const AnnexForm kZz{"VAT-ZZ", "Wniosek_VAT-ZZ", "vzz", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/08/03/eD/VATZZ/", "VAT-ZZ (5)", "2-1E", 5};
const AnnexForm kZt{"VAT-ZT", "Wniosek_VAT-ZT", "vzt", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/07/29/eD/VATZT/", "VAT-ZT (5)", "2-0E", 5};
const AnnexForm kZd{"VAT-ZD", "Wniosek_VAT-ZD", "vzd", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/07/29/eD/VATZD/", "VAT-ZD (1)", "2-0E", 1};
const AnnexForm kZu3{"ORD-ZU", "Zalacznik_ORD-ZU", "zzu", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/02/05/eD/ORDZU/", "ORD-ZU (3)", "1-0E", 3};
const AnnexForm kZu2{"ORD-ZU", "Zalacznik_ORD-ZU", "zzu", "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/10/07/eD/ORDZU/", "ORD-ZU (2)", "2-0E", 2};

void writeAnnex(Document &doc, const AnnexForm &form, const StoredReturn &r)
{
    const QHash<QString, QString> fields = r.annexes.value(QString::fromLatin1(form.annex));
    const QString p = QString::fromLatin1(form.prefix) + QLatin1Char(':');
    const auto field = [&](int n) { return fields.value(QString::number(n)).trimmed(); };
    const auto required = [&](int n) {
        const QString value = field(n);
        if (value.isEmpty())
            throw SqlError(QStringLiteral("Załącznik %1 nie ma wypełnionego pola %2.").arg(QString::fromLatin1(form.annex)).arg(n));
        return value;
    };
    const QString root = p + QString::fromLatin1(form.root);
    doc.open(root, {{QStringLiteral("xmlns:") + QString::fromLatin1(form.prefix), QString::fromLatin1(form.ns)}});
    doc.open(p + QStringLiteral("Naglowek"));
    doc.element(p + QStringLiteral("KodFormularza"),
                {{QStringLiteral("kodSystemowy"), QString::fromLatin1(form.systemCode)},
                 {QStringLiteral("wersjaSchemy"), QString::fromLatin1(form.schemaVersion)}},
                QString::fromLatin1(form.annex));
    doc.element(p + QStringLiteral("WariantFormularza"), QString::number(form.variant));
    doc.close(p + QStringLiteral("Naglowek"));
    doc.open(p + QStringLiteral("PozycjeSzczegolowe"));
    const QString annex = QString::fromLatin1(form.annex);
    if (annex == QLatin1String("VAT-ZZ")) {
        doc.element(p + QStringLiteral("P_8"), required(8));
        doc.element(p + QStringLiteral("P_9"), zlotyAndGrosze(amountOf(required(9))));
        doc.element(p + QStringLiteral("P_10"), required(10));
    } else if (annex == QLatin1String("VAT-ZT")) {
        doc.element(p + QStringLiteral("P_10"), zlotyAndGrosze(amountOf(required(10))));
        doc.element(p + QStringLiteral("P_11"), required(11));
    } else if (annex == QLatin1String("ORD-ZU")) {
        doc.element(p + QStringLiteral("P_13"), required(13));
    } else {
        // VAT-ZD: one P_B per invoice, stored from field 10001 on as texts parted by "!.:!".
        QList<int> numbers;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (it.key().toInt() > 10000)
                numbers << it.key().toInt();
        std::sort(numbers.begin(), numbers.end());
        Decimal base, tax;
        for (int n : numbers) {
            const QStringList parts = fields.value(QString::number(n)).split(QStringLiteral("!.:!"));
            if (parts.size() < 7)
                throw SqlError(QStringLiteral("Pozycja %1 załącznika VAT-ZD ma zły format.").arg(n - 10000));
            doc.open(p + QStringLiteral("P_B"), {{QStringLiteral("typ"), QStringLiteral("G")}});
            doc.element(p + QStringLiteral("P_BB"), parts[0].trimmed());
            doc.element(p + QStringLiteral("P_BC"), digits(parts[1]));
            doc.element(p + QStringLiteral("P_BD1"), parts[2].trimmed());
            doc.element(p + QStringLiteral("P_BD2"), Date::toIso(parts[3].toInt()));
            doc.element(p + QStringLiteral("P_BE"), Date::toIso(parts[4].toInt()));
            doc.element(p + QStringLiteral("P_BF"), zlotyAndGrosze(amountOf(parts[5])));
            doc.element(p + QStringLiteral("P_BG"), zlotyAndGrosze(amountOf(parts[6])));
            doc.close(p + QStringLiteral("P_B"));
            base += amountOf(parts[5]);
            tax += amountOf(parts[6]);
        }
        doc.element(p + QStringLiteral("P_10"), wholeZloty(base));
        doc.element(p + QStringLiteral("P_11"), wholeZloty(tax));
    }
    doc.close(p + QStringLiteral("PozycjeSzczegolowe"));
    doc.close(root);
}

const Vat7Version &vat7Version(const StoredReturn &r, const QString &kind)
{
    if (r.kind != kind)
        throw SqlError(QStringLiteral("Deklaracja %1 nie jest deklaracją %2.").arg(r.id).arg(kind));
    for (const Vat7Version &v : kVat7Versions)
        if (kind == QLatin1String(v.kind) && r.templateId == v.templateId)
            return v;
    throw SqlError(QStringLiteral("Deklaracji %1 wzoru %2 nie można złożyć elektronicznie.").arg(kind).arg(r.templateId));
}

Rows vat7Document(ProcedureCall &call, const QString &kind)
{
    platform::sql::Database &db = call.db();
    const StoredReturn r = readReturn(db, call.integer(0));
    const Vat7Version &v = vat7Version(r, kind);
    const QString office = officeCode(call);
    const bool zz = call.integer(2) == 1, zt = call.integer(3) == 1, zu = call.integer(4) == 1, zd = call.integer(5) == 1;
    const bool generation2016 = v.closing == Closing::Confirmed;
    if (!generation2016 && (zz || zt || zd))
        throw SqlError(QStringLiteral("Do e-deklaracji %1 dołącza się elektronicznie tylko załącznik ORD-ZU.")
                           .arg(QString::fromLatin1(v.systemCode)));

    Document doc;
    doc.open(QStringLiteral("Deklaracja"), {{QStringLiteral("xmlns"), QString::fromLatin1(v.ns)},
                                            {QStringLiteral("xmlns:etd"), QString::fromLatin1(generation2016 ? kTypes2016 : kTypes2011)}});
    doc.open(QStringLiteral("Naglowek"));
    formCode(doc, kind, QString::fromLatin1(v.systemCode), QString::fromLatin1(v.schemaVersion), true);
    doc.element(QStringLiteral("WariantFormularza"), QString::number(v.variant));
    doc.element(QStringLiteral("CelZlozenia"), {{QStringLiteral("poz"), QStringLiteral("P_7")}},
                r.box(7) == QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("1"));
    yearAndPeriod(doc, r.period, v.quarterly);
    doc.element(QStringLiteral("KodUrzedu"), office);
    doc.close(QStringLiteral("Naglowek"));
    writeSubject(doc, db, r, v.prefixedSubject);
    writePositions(doc, r, v.positions, v.count);
    const QString payable = QString::number(v.payable);
    switch (v.closing) {
    case Closing::Statement2013:
        doc.element(QStringLiteral("Pouczenie"),
                    QStringLiteral("W przypadku niewpłacenia w obowiązującym terminie kwoty z poz.%1 lub wpłacenia jej w niepełnej "
                                   "wysokości, niniejsza deklaracja stanowi podstawę do wystawienia tytułu wykonawczego, zgodnie z "
                                   "przepisami ustawy z dnia 17 czerwca 1966 r. o postępowaniu egzekucyjnym w administracji (Dz.U. z "
                                   "2012 r. poz. 1015, z późn. zm.).")
                        .arg(payable));
        doc.element(QStringLiteral("Oswiadczenie"), QStringLiteral("Oświadczam, że są mi znane przepisy Kodeksu karnego skarbowego o "
                                                                   "odpowiedzialności za podanie danych niezgodnych z rzeczywistością."));
        break;
    case Closing::Notices2015:
        doc.element(QStringLiteral("Pouczenie1"),
                    QStringLiteral("W przypadku niewpłacenia w obowiązującym terminie kwoty z poz. %1 lub wpłacenia jej w niepełnej "
                                   "wysokości, niniejsza deklaracja stanowi podstawę do wystawienia tytułu wykonawczego zgodnie z "
                                   "przepisami ustawy z dnia 17 czerwca 1966 r. o postępowaniu egzekucyjnym w administracji (Dz. U. z "
                                   "2014 r. poz. 1619, z późn. zm.).")
                        .arg(payable));
        doc.element(QStringLiteral("Pouczenie2"), QStringLiteral("Za podanie nieprawdy lub zatajenie prawdy i przez to narażenie podatku "
                                                                 "na uszczuplenie grozi odpowiedzialność przewidziana w Kodeksie karnym "
                                                                 "skarbowym."));
        break;
    case Closing::Confirmed:
        doc.element(QStringLiteral("Pouczenia"), QStringLiteral("1"));
        break;
    }
    if (zz || zt || zu || zd) {
        doc.open(QStringLiteral("Zalaczniki"));
        // The schema's order: VAT-ZZ, VAT-ZT, VAT-ZD, ORD-ZU.
        if (zz)
            writeAnnex(doc, kZz, r);
        if (zt)
            writeAnnex(doc, kZt, r);
        if (zd)
            writeAnnex(doc, kZd, r);
        if (zu)
            writeAnnex(doc, generation2016 ? kZu3 : kZu2, r);
        doc.close(QStringLiteral("Zalaczniki"));
    }
    doc.close(QStringLiteral("Deklaracja"));
    return doc.take();
}

// VAT-UE and VAT-UEK: the contractor rows "code!number!amount!flag" of each part.
struct EuRow {
    QString code, number;
    Decimal amount;
    bool triangular = false;
    bool empty() const { return code.isEmpty() || number.isEmpty(); }
};

QList<EuRow> euRows(const StoredReturn &r, int base)
{
    QList<std::pair<int, QString>> fields;
    for (auto it = r.boxes.cbegin(); it != r.boxes.cend(); ++it)
        if (it.key().startsWith(QLatin1Char('z'))) {
            const int n = it.key().mid(1).toInt();
            if (n > base && n < base + 10000)
                fields << std::pair{n, it.value()};
        }
    std::sort(fields.begin(), fields.end());
    QList<EuRow> rows;
    for (const auto &[n, value] : fields) {
        const QStringList parts = value.split(QLatin1Char('!'));
        EuRow row;
        row.code = parts.value(0).trimmed().toUpper();
        // The number without blanks, dashes or the country's letters in front.
        QString number = parts.value(1).toUpper();
        number.remove(QRegularExpression(QStringLiteral("[^0-9A-Z+*]")));
        if (!row.code.isEmpty() && number.startsWith(row.code))
            number = number.mid(row.code.size());
        row.number = number;
        row.amount = amountOf(parts.value(2));
        row.triangular = parts.value(3).trimmed() == QLatin1String("1");
        rows << row;
    }
    return rows;
}

struct EuPart {
    int base;
    const char *group;
    char letter; // D, N, U
    bool triangular;
};
const EuPart kEuParts[] = {{10000, "Grupa1", 'D', true}, {50000, "Grupa2", 'N', true}, {80000, "Grupa3", 'U', false}};

void writeEuRow(Document &doc, const QString &prefix, const EuRow &row, bool triangular)
{
    doc.element(prefix + QLatin1Char('a'), row.code);
    doc.element(prefix + QLatin1Char('b'), row.number);
    doc.element(prefix + QLatin1Char('c'), wholeZloty(row.amount));
    if (triangular)
        doc.element(prefix + QLatin1Char('d'), row.triangular ? QStringLiteral("2") : QStringLiteral("1"));
}

Rows euDocument(ProcedureCall &call, bool correction)
{
    platform::sql::Database &db = call.db();
    const StoredReturn r = readReturn(db, call.integer(0));
    const QString kind = correction ? QStringLiteral("VAT-UEK") : QStringLiteral("VAT-UE");
    if (r.kind != kind)
        throw SqlError(QStringLiteral("Deklaracja %1 nie jest deklaracją %2.").arg(r.id).arg(kind));
    const QString office = officeCode(call);
    // Template 42 is the form of the e-declarations: (3) until 2016, (4) from 2017, monthly only.
    const int year = r.box(6).toInt();
    const bool fourth = year >= 2017;
    if (r.templateId != 42 || (correction && !fourth))
        throw SqlError(QStringLiteral("Deklaracji %1 wzoru %2 za rok %3 nie można złożyć elektronicznie.")
                           .arg(kind)
                           .arg(r.templateId)
                           .arg(year));
    const QString month = r.box(4), quarter = r.box(5);
    if (month.toInt() < 1 && (fourth || quarter.toInt() < 1))
        throw SqlError(fourth ? QStringLiteral("E-deklarację %1 składa się za miesiąc: deklaracja nie ma miesiąca.").arg(kind)
                              : QStringLiteral("Deklaracja %1 nie ma ani miesiąca, ani kwartału.").arg(kind));

    Document doc;
    doc.open(QStringLiteral("Deklaracja"),
             {{QStringLiteral("xmlns"), correction ? QStringLiteral("http://crd.gov.pl/wzor/2017/01/11/3845/")
                                        : fourth   ? QStringLiteral("http://crd.gov.pl/wzor/2017/01/11/3846/")
                                                   : QStringLiteral("http://crd.gov.pl/wzor/2013/06/18/1215/")},
              {QStringLiteral("xmlns:etd"), QString::fromLatin1(fourth ? kTypes2016 : kTypes2011)}});
    doc.open(QStringLiteral("Naglowek"));
    formCode(doc, kind, correction ? QStringLiteral("VATUEK (4)") : fourth ? QStringLiteral("VAT-UE (4)") : QStringLiteral("VAT-UE (3)"),
             QStringLiteral("1-0E"), false);
    doc.element(QStringLiteral("WariantFormularza"), fourth ? QStringLiteral("4") : QStringLiteral("3"));
    doc.element(QStringLiteral("Rok"), QString::number(year));
    if (month.toInt() >= 1)
        doc.element(QStringLiteral("Miesiac"), QString::number(month.toInt()));
    else
        doc.element(QStringLiteral("Kwartal"), QString::number(quarter.toInt()));
    doc.element(QStringLiteral("CelZlozenia"), QStringLiteral("1"));
    doc.element(QStringLiteral("KodUrzedu"), office);
    doc.close(QStringLiteral("Naglowek"));
    writeSubject(doc, db, r, true);
    doc.open(QStringLiteral("PozycjeSzczegolowe"));
    for (const EuPart &part : kEuParts) {
        const QList<EuRow> rows = euRows(r, part.base);
        const QString group = QString::fromLatin1(part.group);
        const QString prefix = QStringLiteral("P_") + QLatin1Char(part.letter);
        if (!correction) {
            for (const EuRow &row : rows) {
                doc.open(group);
                writeEuRow(doc, prefix, row, part.triangular);
                doc.close(group);
            }
            continue;
        }
        // A correction holds pairs: the row as declared, then the row as it should be.
        for (qsizetype i = 0; i < rows.size(); i += 2) {
            const EuRow before = rows[i];
            const EuRow after = i + 1 < rows.size() ? rows[i + 1] : EuRow{};
            if (before.empty() && after.empty())
                continue;
            doc.open(group);
            if (!before.empty())
                writeEuRow(doc, prefix + QLatin1Char('B'), before, part.triangular);
            if (!after.empty())
                writeEuRow(doc, prefix + QLatin1Char('J'), after, part.triangular);
            doc.close(group);
        }
    }
    doc.close(QStringLiteral("PozycjeSzczegolowe"));
    doc.element(QStringLiteral("Pouczenie"), fourth ? QStringLiteral("1")
                                                    : QStringLiteral("Za podanie nieprawdy lub zatajenie prawdy grozi odpowiedzialność "
                                                                     "przewidziana w Kodeksie karnym skarbowym."));
    doc.close(QStringLiteral("Deklaracja"));
    return doc.take();
}

const QStringList kVat7Parameters{QStringLiteral("id_deklaracje_nag"), QStringLiteral("kod_urzedu"), QStringLiteral("vat_zz"),
                                  QStringLiteral("vat_zt"), QStringLiteral("ord_zu"), QStringLiteral("vat_zd")};
const QStringList kEuParameters{QStringLiteral("id_deklaracje_nag"), QStringLiteral("kod_urzedu")};

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7K"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7K")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VAT7D"), kVat7Parameters, [](ProcedureCall &c) { return vat7Document(c, QStringLiteral("VAT-7D")); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VATUE"), kEuParameters, [](ProcedureCall &c) { return euDocument(c, false); }}),
    ProcedureRegistrar({QStringLiteral("pr_xml_VATUEK"), kEuParameters, [](ProcedureCall &c) { return euDocument(c, true); }}),
};

} // namespace

} // namespace server
