#pragma once

#include <QList>
#include <QString>

namespace server::posting {

// The kinds of data source. Their ids are fixed here, where the table is
// seeded, because the system compares them as numbers: 1 is the trade
// product's own kind (NW, the example schema and the simplified import), 2, 4
// and 6 are the kinds that never work on a shared database, 6 delivers
// finished postings.
struct SourceKind {
    int id = 0;
    QString code; // SKROT
    QString name; // NAZWA
};

enum SourceKindId : int {
    KindNW = 1,
    KindND = 2,
    KindPW = 3,
    KindPD = 4,
    KindVW = 5,
    KindVX = 6,
    KindTX = 7,
    KindEP = 8,
    KindTW = 9,
    KindXML = 10,
};

const QList<SourceKind> &sourceKinds();
// The kind of that id; an empty code when there is none.
SourceKind sourceKind(int id);

} // namespace server::posting
