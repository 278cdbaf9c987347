#pragma once

#include "platform/runtime/Queue.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

// Queues exchanged with text files of one record per line, every field ended
// by ";", in Windows-1250 with CR LF.
namespace lusor1 {

struct LibraryQueue;

inline constexpr int kQueueValueLimit = 999;      // characters of one value
inline constexpr int kQueueLineWriteLimit = 4999; // characters of a written line
inline constexpr int kQueueLineReadLimit = 2999;  // characters of a read line

// Writes one line per record, each field in declaration order as its text
// without trailing blanks followed by ";" (a ";" inside a value written as ",",
// a line break as one blank). The file is replaced whole or, on any failure,
// left as it was; the user is told why. True when the file was written.
bool EXPORTQUEUETOFILE(const platform::runtime::QueueAccess &queue, const QString &fileName);
// The same for one of the library-wide queues, its fields holding their texts.
bool EXPORTQUEUETOFILE(const LibraryQueue &queue, const QString &fileName);

// A set of files of one folder, each name with what writes it to a given
// path. Every file goes to a temporary name in the folder first; the set
// replaces the old files only when all of it was written, and otherwise no
// file of the folder changes (the writer or this tells the user why).
using FileWriter = std::function<bool(const QString &path)>;
bool writeFileSet(const QString &folder, const QList<std::pair<QString, FileWriter>> &files);

// Empties the queue and adds one record per line of the file, field i taken
// from the i-th ";"-ended part (a missing part gives an empty text or 0). A file
// that cannot be read or holds a line over the limit leaves the queue empty and
// the user is told why. True when the file was read.
bool IMPORTFILETOQUEUE(platform::runtime::QueueAccess &queue, const QString &fileName);

// The n-th (from 1) part of the line cut at the separator's first character;
// the last part runs to the end of the line; empty when there are fewer parts.
QString SPLITSTRING(const QString &line, int n, const QString &separator);

} // namespace lusor1
