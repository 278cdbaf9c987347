#include "SystemReason.h"

#include <QFileDevice>

#include <cerrno>
#include <clocale>
#include <cstring>

#include <locale.h>
#include <unistd.h>

namespace platform::files {

namespace {

struct Reason {
    int number;
    const char *text;
};

// The failures a bookkeeper meets when saving a file.
constexpr Reason kReasons[] = {
    {ENOSPC, "brak wolnego miejsca na urządzeniu"},
    {EDQUOT, "przekroczony limit miejsca na dysku"},
    {EFBIG, "plik przekroczył dozwolony rozmiar"},
    {EACCES, "brak uprawnień"},
    {EPERM, "operacja niedozwolona"},
    {EROFS, "system plików jest tylko do odczytu"},
    {EIO, "błąd wejścia/wyjścia urządzenia"},
    {ENOENT, "nie ma takiego pliku ani folderu"},
    {ENOTDIR, "część ścieżki nie jest folderem"},
    {EISDIR, "to jest folder"},
    {ENAMETOOLONG, "nazwa pliku jest za długa"},
    {EMFILE, "za dużo otwartych plików"},
    {ENFILE, "za dużo otwartych plików w systemie"},
    {EBUSY, "urządzenie jest zajęte"},
    {ETXTBSY, "plik jest używany"},
};

// The system's own text of an errno value in the C locale, as Qt passes it on.
QString cLocaleText(int errorNumber)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return cLocale ? QString::fromLocal8Bit(strerror_l(errorNumber, cLocale)) : QString();
}

} // namespace

QString systemReason(int errorNumber)
{
    for (const Reason &reason : kReasons)
        if (reason.number == errorNumber)
            return QString::fromUtf8(reason.text);
    QString text = QString::fromLocal8Bit(std::strerror(errorNumber));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

QString deviceFailureReason(QFileDevice &device)
{
    const QString given = device.errorString();
    const bool noReason = device.error() == QFileDevice::NoError || given.isEmpty()
        || given == QLatin1String("Unknown error") || given == QIODevice::tr("Unknown error");
    if (noReason && device.isOpen() && device.handle() >= 0) {
        const char probe[4096] = {};
        errno = 0;
        if (::write(device.handle(), probe, sizeof probe) < 0 && errno != 0)
            return systemReason(errno);
    }
    if (noReason)
        return QString();
    // Qt gives the system's text in the C locale or in the user's: either way the one wording.
    for (const Reason &reason : kReasons)
        if (given == cLocaleText(reason.number)
            || given.compare(QString::fromLocal8Bit(std::strerror(reason.number)), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(reason.text);
    QString text = given;
    text[0] = text[0].toLower();
    return text;
}

} // namespace platform::files
