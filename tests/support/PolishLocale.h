#pragma once

#include <clocale>
#include <cstring>
#include <string>

namespace testsupport {

// The C library's locale of a Polish user (decimal comma) for the scope,
// whatever locale the tests run under; the previous one comes back at its end.
// The locale may come from LOCPATH, as scripts/test.sh provides it.
class PolishLocale {
public:
    PolishLocale()
    {
        const char *current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_active = std::setlocale(LC_ALL, "pl_PL.UTF-8") && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~PolishLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    PolishLocale(const PolishLocale &) = delete;
    PolishLocale &operator=(const PolishLocale &) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

} // namespace testsupport
