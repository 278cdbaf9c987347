#pragma once

#include "support/Fixtures.h"
#include "support/ScratchFiles.h"

#include "platform/sql/Database.h"

#include <QString>
#include <QStringList>

// The demonstration firm with the payroll configuration of both kinds, and a
// scratch folder for the files a test writes.
class ReaderTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override;

    qint64 count(const QString &table, const QString &where = {}, const QVariantList &values = {});
    // Sets the journal and document type (by their codes; empty = none) of a payroll kind.
    void configurePayroll(int kind, const QString &journal, const QString &type);
    qint64 journalId(const QString &code);
    // Writes lines (joined with CR LF) into a file of the scratch folder, as Windows-1250 or Mazovia.
    QString writeLines(const QString &name, const QStringList &lines, bool mazovia = false);
    // Nothing staged at all: no batch and no staged row.
    void expectNothingStaged();
};
