#pragma once

#include <QString>

namespace platform::report {

// The texts of the report pack's progress window, questions and notes: section
// "DISPLAY STRINGS 2.0" of "CPCSRPTS.INI" in the program folder, each key with
// its English default when the file or the key is missing.
struct ReportTexts {
    QString progressTitlePreview = QStringLiteral("Generating Report");
    QString progressTitlePrint = QStringLiteral("Printing Report");
    QString progressPercent = QStringLiteral("% Completed");
    QString progressUser;
    QString cancelTitle = QStringLiteral("Question");
    QString cancelText = QStringLiteral("Are you sure you want to CANCEL this Report?");
    QString partialTitle = QStringLiteral("Question");
    QString partialText = QStringLiteral("Report Cancellation Requested!||Preview Report generated so far?");
    QString nothingToPreviewTitle = QStringLiteral("NOTE...");
    QString nothingToPreviewText = QStringLiteral("Nothing to Preview.");
    QString nothingToPrintTitle = QStringLiteral("NOTE...");
    QString nothingToPrintText = QStringLiteral("Nothing to Print.");
    QString buttonYesNo = QStringLiteral("&Yes|&No");
    QString buttonYesNoIgnore = QStringLiteral("&Yes|&No|&Ignore");
    QString buttonOk = QStringLiteral("&Ok");

    static constexpr int kMaxLength = 63;
    static QString fileName() { return QStringLiteral("CPCSRPTS.INI"); }

    // The texts of "CPCSRPTS.INI" in the folder; a file that cannot be read, or a
    // line that is no "key=value", leaves the defaults.
    static ReportTexts read(const QString &folder);
};

} // namespace platform::report
