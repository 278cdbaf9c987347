#pragma once

#include <QList>
#include <QString>

namespace platform::settings {
class INIClass;
}
namespace platform::ui {
class ErrorClass;
}

namespace product {

// The start and stop entries of the sibling libraries, in the order they were
// called, with the managers each was given.
struct SiblingCall {
    QString entry; // "VESSA:INIT"
    const platform::ui::ErrorClass *errors = nullptr;
    const platform::settings::INIClass *settings = nullptr;
};

const QList<SiblingCall> &siblingCalls();
void clearSiblingCalls();
void recordSiblingCall(const QString &entry, const platform::ui::ErrorClass *errors = nullptr,
                       const platform::settings::INIClass *settings = nullptr);

} // namespace product
