#pragma once

#include "platform/sql/Database.h"
#include "platform/ui/Window.h"

#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QLineEdit;

namespace host {

struct UserEntry {
    int id = 0;
    QString login;
    QString name;
    bool hasPassword = false;
};
struct FirmEntry {
    int id = 0;
    QString name;
};
struct YearEntry {
    int id = 0;
    int firm = 0;
    QString name;
};

// The user, firm and year of the last sign-in, kept in the registry.
struct SignInChoice {
    QString login;
    int firm = 0;
    int year = 0;
};

// What sign-in offers and checks, without widgets.
class SignInModel {
public:
    explicit SignInModel(platform::sql::Database &db) : m_db(db) {}
    QList<UserEntry> users();
    QList<FirmEntry> firms();
    QList<YearEntry> years(int firm);
    // The user's password against the stored salted hash; a user without one needs none.
    bool checkPassword(int user, const QString &password);
    int userByLogin(const QString &login);
    // Sets a user's password (empty removes it); only the salted hash is stored.
    void setPassword(int user, const QString &password);
    // Why a choice named on the command line cannot be used: which user, firm
    // or fiscal year the database does not hold (an absent firm is the one the
    // sign-in window offers first). Empty when every part given is there.
    QString choiceFault(const QString &login, std::optional<int> firm, std::optional<int> year);

    // The last sign-in, offered first the next time (none yet: all zero).
    static SignInChoice lastChoice();
    static void rememberChoice(const SignInChoice &choice);

private:
    platform::sql::Database &m_db;
};

// "Logowanie": user, password, firm and fiscal year.
class SignInDialog : public platform::ui::Window {
    Q_OBJECT
public:
    SignInDialog(platform::sql::Database &db, Services services, QWidget *parent = nullptr);

    void preselect(const QString &login, int firm, int year);
    int user() const;
    QString login() const;
    int firm() const;
    int year() const;
    // Checks the password; shows the message and returns false when it is wrong.
    bool acceptChoice();

protected:
    void accept() override;

private:
    void fillYears();
    void userChanged();

    SignInModel m_model;
    QList<UserEntry> m_users;
    QComboBox *m_userBox;
    QLineEdit *m_password;
    QComboBox *m_firmBox;
    QComboBox *m_yearBox;
};

} // namespace host
