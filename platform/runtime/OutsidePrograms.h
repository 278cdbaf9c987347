#pragma once

#include <QString>
#include <QStringList>

// The product's outside programs (the metabase and schema exchange programs,
// the payroll converter) are started through here: from one configured folder,
// with their arguments as a list (never through a shell), and waited for.
namespace platform::runtime {

class OutsidePrograms {
public:
    enum class Status {
        Finished,      // the program ran and ended; exitCode holds its status
        NotInstalled,  // no such program in the folder
        FailedToStart, // it is there but could not be started
        Crashed,       // it started and ended abnormally
    };
    struct Result {
        Status status = Status::NotInstalled;
        int exitCode = 0;
        QString path;    // the program file looked for
        QString message; // what to tell the user when the status is not Finished
        bool finished() const { return status == Status::Finished; }
    };

    // The folder of the programs: the registry's setting "ProgramyZewnetrzne/Folder",
    // else "programy" beside the program itself. setFolder overrides it for this run.
    static QString folder();
    static void setFolder(const QString &folder);
    static void saveFolder(const QString &folder); // stores the setting

    // The file that stands for the program name: the name itself, or the
    // name without ".exe" (the Linux build of a program); empty when neither
    // is an executable file of the folder.
    static QString locate(const QString &program);

    // Starts the program with the arguments and waits for it to end.
    static Result run(const QString &program, const QStringList &arguments);
};

} // namespace platform::runtime
