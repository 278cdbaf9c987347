/*
 * Overlays display strings from an INI file on defaults that the struct's member initialisers have
 * already set. The raw bytes are decoded first, then sectionValues reduces the wanted section to a
 * hash with lower-case keys, and read copies each hit into its member through a table of member
 * pointers. No failure is reported, so a caller cannot tell a default from a text that was read.
 */
#include "ReportTexts.h"

#include "platform/text/Codepage.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace platform::report {

namespace {

// The file is written by hand or by the old installer: UTF-8 when it decodes
// as such, Windows-1250 otherwise.
QString decoded(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder converts only when its result is stored in a QString, so hasError() has to be
    // asked after this line.
    const QString text = utf8(bytes);
    return utf8.hasError() ? text::fromWindows1250(bytes) : text;
}

QHash<QString, QString> sectionValues(const QString &contents, const QString &section)
{
    QHash<QString, QString> values;
    bool inSection = false;
    for (QString line : contents.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // A header without "]" gives end = -1 and closes the current section. If the section
            // appears twice, the entries of both are collected.
            inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" (-1) as well as lines with an empty key (0).
        if (!inSection || equals <= 0)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        // The size check keeps a lone quote from counting as both opening and closing. Trimming
        // came before, so spaces inside the quotes survive.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // A repeated key overwrites the earlier one. The length limit applies after the quotes are
        // gone, so they do not count towards it.
        values.insert(line.left(equals).trimmed().toLower(), value.left(ReportTexts::kMaxLength));
    }
    return values;
}

} // namespace

ReportTexts ReportTexts::read(const QString &folder)
{
    ReportTexts texts;
    QFile file(QDir(folder).filePath(fileName()));
    // An empty folder has to be refused here, because QDir("") means the current directory and a
    // file there would be read instead.
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return texts;
    const QHash<QString, QString> values = sectionValues(decoded(file.readAll()), QStringLiteral("DISPLAY STRINGS 2.0"));
    const struct {
        const char *key;
        QString ReportTexts::*text;
    } keys[] = {
        {"ProgWinTitlePrvw", &ReportTexts::progressTitlePreview},
        {"ProgWinTitlePrnt", &ReportTexts::progressTitlePrint},
        {"ProgWinPctText", &ReportTexts::progressPercent},
        {"ProgWinUsrText", &ReportTexts::progressUser},
        {"CancelAreYouSureTitle", &ReportTexts::cancelTitle},
        {"CancelAreYouSureText", &ReportTexts::cancelText},
        {"CancelPrvwPartialTitle", &ReportTexts::partialTitle},
        {"CancelPrvwPartialText", &ReportTexts::partialText},
        {"NothingToPrvwTitle", &ReportTexts::nothingToPreviewTitle},
        {"NothingToPrvwText", &ReportTexts::nothingToPreviewText},
        {"NothingToPrntTitle", &ReportTexts::nothingToPrintTitle},
        {"NothingToPrntText", &ReportTexts::nothingToPrintText},
        {"ButtonYesNo", &ReportTexts::buttonYesNo},
        {"ButtonYesNoIgnore", &ReportTexts::buttonYesNoIgnore},
        {"ButtonOk", &ReportTexts::buttonOk},
    };
    for (const auto &key : keys) {
        const auto it = values.constFind(QString::fromLatin1(key.key).toLower());
        // Presence decides, not content: a line "ButtonOk=" replaces the default with an empty
        // text.
        if (it != values.constEnd())
            texts.*key.text = *it;
    }
    return texts;
}

} // namespace platform::report
