#pragma once

#include "platform/report/ReportOutput.h"
#include "platform/report/ReportRun.h"
#include "support/Waits.h"

#include <QApplication>
#include <algorithm>
#include <QTimer>
#include <QFile>
#include <QList>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>

namespace testsupport {

// The words of a PDF with their boxes in points from the page's top-left
// corner, read back with pdftotext -bbox.
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct PdfPage {
    double width = 0, height = 0;
    QList<PdfWord> words;

    QString text() const
    {
        QStringList all;
        for (const PdfWord &w : words)
            all << w.text;
        return all.join(QLatin1Char(' '));
    }
    std::optional<PdfWord> find(const QString &word) const
    {
        for (const PdfWord &w : words)
            if (w.text == word)
                return w;
        return std::nullopt;
    }
};

inline QList<PdfPage> readPdf(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    process.waitForFinished(testsupport::kStuckAfterMs);
    QList<PdfPage> pages;
    QXmlStreamReader xml(process.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            pages.append({a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble(), {}});
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            PdfWord word;
            word.xMin = a.value(QLatin1String("xMin")).toDouble();
            word.yMin = a.value(QLatin1String("yMin")).toDouble();
            word.xMax = a.value(QLatin1String("xMax")).toDouble();
            word.yMax = a.value(QLatin1String("yMax")).toDouble();
            word.text = xml.readElementText();
            pages.last().words.append(word);
        }
    }
    return pages;
}

// The page's words gathered into lines (words whose tops are within 2 points),
// each read left to right, the lines top to bottom.
inline QStringList pdfLines(const PdfPage &page)
{
    QList<PdfWord> words = page.words;
    std::sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) { return a.yMin < b.yMin; });
    QList<QList<PdfWord>> rows;
    for (const PdfWord &w : words) {
        if (rows.isEmpty() || w.yMin - rows.last().first().yMin > 2)
            rows.append(QList<PdfWord>());
        rows.last().append(w);
    }
    QStringList lines;
    for (QList<PdfWord> &row : rows) {
        std::sort(row.begin(), row.end(), [](const PdfWord &a, const PdfWord &b) { return a.xMin < b.xMin; });
        QStringList texts;
        for (const PdfWord &w : row)
            texts << w.text;
        lines << texts.join(QLatin1Char(' '));
    }
    return lines;
}

// Thousandths of an inch in points, to compare with what pdftotext reads.
inline double milsToPoints(double mils) { return mils * 72.0 / 1000.0; }

// Presses Cancel (Esc) in the report's progress window as soon as it opens.
inline void cancelProgressWhenItOpens()
{
    QTimer::singleShot(0, [] {
        if (auto *window = qobject_cast<platform::report::ReportProgressWindow *>(QApplication::activeModalWidget()))
            window->reject();
    });
}

// The printer of the tests: a PDF file, or no printer at all. Installed while it lives.
class PdfPrinter : public platform::report::PrinterTarget {
public:
    explicit PdfPrinter(QString file) : m_file(std::move(file))
    {
        QFile::remove(m_file);
        platform::report::PrinterTarget::setInstance(this);
    }
    ~PdfPrinter() override { platform::report::PrinterTarget::setInstance(nullptr); }
    std::unique_ptr<QPrinter> open(const QString &jobName) override
    {
        ++jobs;
        lastJob = jobName;
        if (m_file.isEmpty())
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_file);
        return printer;
    }
    bool printed() const { return QFile::exists(m_file); }
    QList<PdfPage> pages() const { return readPdf(m_file); }

    int jobs = 0;
    QString lastJob;

private:
    QString m_file;
};

} // namespace testsupport
