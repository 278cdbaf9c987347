/*
 * Writes captured report pages to a PDF file under a name the user confirms. MAKEPDFANDSEND gives
 * true only after writePdf succeeded; a cancelled file dialog gives false silently, a failed write
 * gives false after a warning.
 */
#include "PdfAndSend.h"

#include "product/vessa/Vessa.h"

#include "platform/report/ReportOutput.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace kesta1 {

namespace {
enum PdfTarget { SaveAs = 1, Mail = 2 };

QString proposedName(const QString &title)
{
    QString name = title.trimmed().isEmpty() ? QStringLiteral("Wydruk") : title.trimmed();
    // Each of these characters is replaced by an underscore, so the title "VAT 01/02" is proposed
    // as "VAT 01_02.pdf". A slash left in would be read as a folder.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    const QString folder = vessa::GGG_CUDOCUMENTS.isEmpty() ? QDir::homePath() : vessa::GGG_CUDOCUMENTS;
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}
} // namespace

bool MAKEPDFANDSEND(const QList<platform::report::Page> &pages, const QString &title)
{
    if (vessa::GGG_EMAILPDFSAVEAS == Mail)
        platform::ui::information(QStringLiteral("Wysyłanie wydruku pocztą elektroniczną nie jest dostępne.|"
                                                 "Wydruk zostanie zapisany w pliku PDF."));
    QString path = platform::ui::saveFileName(QStringLiteral("Zapisz wydruk jako PDF"), proposedName(title),
                                              QStringLiteral("Pliki PDF (*.pdf)|Wszystkie pliki (*)"));
    if (path.isEmpty())
        return false;
    // Only a name without a suffix is completed: "raport" becomes "raport.pdf", "raport.txt"
    // stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    if (!platform::report::writePdf(pages, path, title, &error)) {
        platform::ui::warning(error);
        return false;
    }
    return true;
}

} // namespace kesta1
