/*
 * Gives a test known print settings and undoes whatever it changed in them. The settings are
 * globals shared by the whole process, so construction copies them and the working folder aside
 * and then sets starting values, and destruction writes the copies back. The object has to outlive
 * the printing it covers.
 */
#pragma once

#include "product/vessa/Vessa.h"

#include <QDir>
#include <QString>

namespace testsupport {

// The print settings of the data library as a print's caller leaves them,
// put back as they were when the test ends.
class PrintGlobals {
public:
    PrintGlobals()
        : m_copies(vessa::GGG_NUMCOPY), m_screen(vessa::DANE_DRUKARKA_EKRAN), m_x(vessa::DEKLARACJE_XPOS),
          m_y(vessa::DEKLARACJE_YPOS), m_pdf(vessa::GGG_EMAILPDFSAVEAS), m_overprint(vessa::DEKLARACJE_NADRUK),
          m_program(vessa::GGG_PROGRAMPATH), m_temp(vessa::GLO_CUTEMP), m_documents(vessa::GGG_CUDOCUMENTS),
          m_description(vessa::DANE_OPIS_PRN), m_folder(QDir::currentPath())
    {
        // The initializer list has already saved the old values. DEKLARACJE_NADRUK and
        // GGG_CUDOCUMENTS are saved but not set here, so a test starts with what they held.
        vessa::GGG_NUMCOPY = 1;
        vessa::DANE_DRUKARKA_EKRAN = 1;
        vessa::DEKLARACJE_XPOS = 0;
        vessa::DEKLARACJE_YPOS = 0;
        vessa::GGG_EMAILPDFSAVEAS = 0;
        vessa::GGG_PROGRAMPATH.clear();
        vessa::GLO_CUTEMP.clear();
        vessa::DANE_OPIS_PRN.clear();
    }
    ~PrintGlobals()
    {
        vessa::GGG_NUMCOPY = m_copies;
        vessa::DANE_DRUKARKA_EKRAN = m_screen;
        vessa::DEKLARACJE_XPOS = m_x;
        vessa::DEKLARACJE_YPOS = m_y;
        vessa::GGG_EMAILPDFSAVEAS = m_pdf;
        vessa::DEKLARACJE_NADRUK = m_overprint;
        vessa::GGG_PROGRAMPATH = m_program;
        vessa::GLO_CUTEMP = m_temp;
        vessa::GGG_CUDOCUMENTS = m_documents;
        vessa::DANE_OPIS_PRN = m_description;
        QDir::setCurrent(m_folder);
    }
    // A copy would write the saved values back once more, at its own end.
    PrintGlobals(const PrintGlobals &) = delete;
    PrintGlobals &operator=(const PrintGlobals &) = delete;

private:
    int m_copies, m_screen, m_x, m_y, m_pdf, m_overprint;
    QString m_program, m_temp, m_documents;
    QStringList m_description;
    QString m_folder;
};

} // namespace testsupport
