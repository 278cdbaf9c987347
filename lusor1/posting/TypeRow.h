#pragma once

#include "product/vessa/Vessa.h"

#include <QString>

namespace lusor1 {

// What the definitions kept under a document type share: the row's own id,
// the type's id and the name.
struct TypeRow {
    qint64 id = 0;
    qint64 type = 0; // ID_TYPU_DOK
    QString name;    // NAZWA
};

// The part every editor of such a definition shares: the request it was
// opened with (vessa insert, change or view) and the row it edits.
template <typename Record>
class TypeRowEditor {
public:
    TypeRowEditor(int request, const Record &record) : m_request(request), m_record(record) {}

    int request() const { return m_request; }
    bool viewOnly() const { return m_request == vessa::ViewRecord; }
    Record &record() { return m_record; }

protected:
    int m_request;
    Record m_record;
};

} // namespace lusor1
