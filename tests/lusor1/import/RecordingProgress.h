#pragma once

#include "lusor1/import/TradeExchangeImport.h"

#include <QList>
#include <QStringList>

namespace testsupport {

// Records what an import shows in its progress window.
class RecordingProgress : public lusor1::ImportProgress {
public:
    void open(const QString &caption, const QString &text) override { opened << caption + QStringLiteral(" / ") + text; }
    void setProgress(int percent) override { values << percent; }
    void close() override { ++closed; }

    QStringList opened;
    QList<int> values;
    int closed = 0;
};

} // namespace testsupport
