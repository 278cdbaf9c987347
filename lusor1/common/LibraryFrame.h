#pragma once

#include "product/LibraryFrame.h"

#include "platform/settings/INIClass.h"
#include "platform/ui/ClassLibrary.h"
#include "platform/ui/ErrorClass.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

// What the host and kesta4 see of lusor1 at start and stop, and the objects
// every window and procedure of the library shares.
namespace lusor1 {

#include "product/LibraryNames.h"

// A queue shared by the procedures that fill it, living while the library is loaded.
struct LibraryQueue {
    QString name;
    int fieldCount = 0;
    int recordSize = 0;
    QVariantList buffer;        // the record buffer, one value per field
    QList<QVariantList> records;
    void clearBuffer();
    void free();
};
// QADRESPRAC, QMPK, QBTW, QBT, QV, QR, QPD, QND, QKH, QPRAC, QST, QPK, BDOK, TXM, in that order.
QList<LibraryQueue> &libraryQueues();
LibraryQueue &libraryQueue(const QString &name);

// Library-wide variables.
extern int GLO_ID_ZRODLA;            // the current data source
extern int GLO_ID_ZRODLA_SCHEMATOW;  // the source last shown by the schema browser
extern qint64 GLO_WATEK_PARAMGLOFIRMY; // thread of the open company-parameters window, 0 when none

// Per thread: the error-status object and a 300-character text.
platform::ui::ErrorStatusClass &threadErrorStatus();
QString &threadText();

// The start and stop entries.
void LUSOR1_INIT(ErrorClass *errors, INIClass *settings);
void LUSOR1_KILL();

} // namespace lusor1
