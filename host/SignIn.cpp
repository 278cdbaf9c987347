/*
 * Reads the active users, the firms and a firm's fiscal years from the database and lets the user
 * choose one of each, with a password where one is stored. SignInModel runs the queries;
 * SignInDialog puts widgets over it. A change of user resets the password field and a change of
 * firm reloads the years, so the firm has to be set before the year. The sign-in button leads
 * through accept to acceptChoice, and the base window's accept runs only when that returns true.
 * The dialog reads the remembered choice but does not store the new one itself.
 */
#include "SignIn.h"

#include "server/demo/Demo.h"

#include "platform/settings/INIClass.h"
#include "platform/settings/PasswordHash.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace host {

QList<UserEntry> SignInModel::users()
{
    QList<UserEntry> list;
    // A null CZY_AKTYWNY counts as active. The entry keeps only whether a hash is stored, not the
    // hash; userChanged enables the password field by that flag.
    const auto rows = m_db.select(QStringLiteral("SELECT ID_UZYTKOWNIKA, IDENTYFIKATOR, NAZWA, HASLO_SKROT FROM UZYTKOWNIK_XV "
                                                 "WHERE COALESCE(CZY_AKTYWNY,1)=1 ORDER BY IDENTYFIKATOR"));
    for (const auto &row : rows.rows)
        list.append({row[0].toInt(), row[1].toString(), row[2].toString(), !row[3].toString().isEmpty()});
    return list;
}

QList<FirmEntry> SignInModel::firms()
{
    QList<FirmEntry> list;
    for (const auto &row : m_db.select(QStringLiteral("SELECT ID_FIRMY, NAZWA FROM FIRMA ORDER BY NAZWA")).rows)
        list.append({row[0].toInt(), row[1].toString()});
    return list;
}

QList<YearEntry> SignInModel::years(int firm)
{
    QList<YearEntry> list;
    // Newest start date first, so the year the combo box selects by default is the firm's latest
    // one.
    const auto rows = m_db.select(QStringLiteral("SELECT ID_LATA_OBROT, ROK_OBROTOWY FROM LATA_OBROTOWE WHERE ID_FIRMY=? "
                                                 "ORDER BY POCZATEK_ROKU DESC"),
                                  {firm});
    for (const auto &row : rows.rows)
        list.append({row[0].toInt(), firm, row[1].toString()});
    return list;
}

bool SignInModel::checkPassword(int user, const QString &password)
{
    const QVariant stored = m_db.scalar(QStringLiteral("SELECT HASLO_SKROT FROM UZYTKOWNIK_XV WHERE ID_UZYTKOWNIKA=?"), {user});
    if (stored.toString().isEmpty())
        return true;
    return platform::settings::verifyPassword(password, stored.toString());
}

int SignInModel::userByLogin(const QString &login)
{
    // Matches in any letter case and, unlike users(), does not filter out inactive users;
    // preselect then finds no item for such an id and leaves the selection alone.
    return m_db.scalar(QStringLiteral("SELECT ID_UZYTKOWNIKA FROM UZYTKOWNIK_XV WHERE UPPER(IDENTYFIKATOR)=UPPER(?)"), {login})
        .toInt();
}

void SignInModel::setPassword(int user, const QString &password)
{
    // An empty password is stored as NULL, which users() reports as hasPassword false and
    // checkPassword accepts without comparing anything.
    m_db.exec(QStringLiteral("UPDATE UZYTKOWNIK_XV SET HASLO_SKROT=? WHERE ID_UZYTKOWNIKA=?"),
              {password.isEmpty() ? QVariant() : QVariant(platform::settings::hashPassword(password)), user});
}

QString SignInModel::choiceFault(const QString &login, std::optional<int> firm, std::optional<int> year)
{
    if (!login.isEmpty()) {
        const QList<UserEntry> active = users();
        const bool found = std::any_of(active.begin(), active.end(), [&login](const UserEntry &user) {
            return user.login.compare(login, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            return QStringLiteral("Nie ma aktywnego użytkownika o identyfikatorze „%1”.").arg(login);
    }
    const QList<FirmEntry> allFirms = firms();
    // Without a firm argument the year is checked against the first firm by name. With firms Alfa
    // (1) and Beta (2), a year held only by Beta is refused unless firm 2 is given too. The
    // pointer refers into allFirms, so that list must stay alive and unchanged until the last
    // message is built.
    const FirmEntry *chosen = allFirms.isEmpty() ? nullptr : &allFirms.first();
    if (firm) {
        const auto it =
            std::find_if(allFirms.begin(), allFirms.end(), [&firm](const FirmEntry &f) { return f.id == *firm; });
        if (it == allFirms.end())
            return QStringLiteral("Nie ma firmy o numerze %1.").arg(*firm);
        chosen = &*it;
    }
    if (year) {
        // chosen is null only when the database has no firms and none was asked for; any year is
        // then refused, with the message that names no firm.
        const QList<YearEntry> ofFirm = chosen ? years(chosen->id) : QList<YearEntry>{};
        const bool found =
            std::any_of(ofFirm.begin(), ofFirm.end(), [&year](const YearEntry &entry) { return entry.id == *year; });
        if (!found && chosen)
            return QStringLiteral("Firma „%1” nie ma roku obrotowego o numerze %2.").arg(chosen->name, QString::number(*year));
        if (!found)
            return QStringLiteral("Nie ma roku obrotowego o numerze %1.").arg(*year);
    }
    return {};
}

namespace {
const QString kSignInSection = QStringLiteral("Logowanie");
} // namespace

SignInChoice SignInModel::lastChoice()
{
    using platform::settings::Registry;
    // A missing or non-numeric firm or year becomes 0, which preselect skips.
    return {Registry::fetch(kSignInSection, QStringLiteral("Uzytkownik")),
            Registry::fetch(kSignInSection, QStringLiteral("Firma")).toInt(),
            Registry::fetch(kSignInSection, QStringLiteral("Rok")).toInt()};
}

void SignInModel::rememberChoice(const SignInChoice &choice)
{
    using platform::settings::Registry;
    // The section and key names must stay the same as those lastChoice reads, or the choice is
    // silently forgotten.
    Registry::update(kSignInSection, QStringLiteral("Uzytkownik"), choice.login);
    Registry::update(kSignInSection, QStringLiteral("Firma"), QString::number(choice.firm));
    Registry::update(kSignInSection, QStringLiteral("Rok"), QString::number(choice.year));
}

SignInDialog::SignInDialog(platform::sql::Database &db, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Logowanie"), services, parent), m_model(db)
{
    setWindowTitle(QStringLiteral("ZQ-Telvo: Logowanie"));
    m_userBox = new QComboBox(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_firmBox = new QComboBox(this);
    m_yearBox = new QComboBox(this);

    m_users = m_model.users();
    // Items go in the order of m_users, because userChanged and login() use the box's index as an
    // index into that list. Sorting or filtering the box alone would pair a user with another's
    // login and password flag.
    for (const UserEntry &user : m_users)
        m_userBox->addItem(user.name.isEmpty() ? user.login : QStringLiteral("%1 – %2").arg(user.login, user.name), user.id);
    for (const FirmEntry &firm : m_model.firms())
        m_firmBox->addItem(firm.name, firm.id);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Użytkownik:"), m_userBox);
    form->addRow(QStringLiteral("&Hasło:"), m_password);
    form->addRow(QStringLiteral("&Firma:"), m_firmBox);
    form->addRow(QStringLiteral("&Rok obrotowy:"), m_yearBox);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Zaloguj"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &SignInDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SignInDialog::reject);
    auto *title = new QLabel(QStringLiteral("<b>ZQ-Telvo</b> – logowanie do bazy danych"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected only after both boxes are filled, so the queries do not run during filling. The
    // first fill is therefore done by the two direct calls below.
    connect(m_firmBox, &QComboBox::currentIndexChanged, this, &SignInDialog::fillYears);
    connect(m_userBox, &QComboBox::currentIndexChanged, this, &SignInDialog::userChanged);
    fillYears();
    userChanged();
    setMinimumWidth(420);
    // The last sign-in first; before any, the demonstration firm.
    const SignInChoice last = SignInModel::lastChoice();
    // A remembered firm that is no longer listed also gives way to the demonstration firm. The
    // remembered year is then not found among that firm's years, and the newest one stays
    // selected.
    preselect(last.login, m_firmBox->findData(last.firm) >= 0 ? last.firm : server::demo::kDemoFirm, last.year);
}

void SignInDialog::fillYears()
{
    // The old firm's years must go first, or a year of one firm could be accepted together with
    // another firm.
    m_yearBox->clear();
    for (const YearEntry &year : m_model.years(firm()))
        m_yearBox->addItem(year.name, year.id);
}

void SignInDialog::userChanged()
{
    // The index is -1 when there are no users, hence the range check. Clearing the field keeps a
    // password typed for one user from being checked against the next.
    const int index = m_userBox->currentIndex();
    const bool needsPassword = index >= 0 && index < m_users.size() && m_users[index].hasPassword;
    m_password->setEnabled(needsPassword);
    m_password->clear();
}

void SignInDialog::preselect(const QString &login, int firmId, int yearId)
{
    if (!login.isEmpty()) {
        const int id = m_model.userByLogin(login);
        const int index = m_userBox->findData(id);
        if (index >= 0)
            m_userBox->setCurrentIndex(index);
    }
    // Must come before the year: setCurrentIndex runs fillYears at once, which empties and refills
    // the year box and would drop a year selected earlier. An id that is not in the box leaves the
    // current selection as it is.
    if (firmId > 0) {
        const int index = m_firmBox->findData(firmId);
        if (index >= 0)
            m_firmBox->setCurrentIndex(index);
    }
    if (yearId > 0) {
        const int index = m_yearBox->findData(yearId);
        if (index >= 0)
            m_yearBox->setCurrentIndex(index);
    }
}

int SignInDialog::user() const { return m_userBox->currentData().toInt(); }
QString SignInDialog::login() const
{
    const int index = m_userBox->currentIndex();
    return index >= 0 && index < m_users.size() ? m_users[index].login : QString();
}
int SignInDialog::firm() const { return m_firmBox->currentData().toInt(); }
int SignInDialog::year() const { return m_yearBox->currentData().toInt(); }

bool SignInDialog::acceptChoice()
{
    // An empty box has no current data, which toInt turns into 0, so 0 stands for nothing chosen;
    // a firm without fiscal years stops here.
    if (user() == 0 || firm() == 0 || year() == 0) {
        platform::ui::warning(QStringLiteral("Proszę wybrać użytkownika, firmę i rok obrotowy."));
        return false;
    }
    if (!m_model.checkPassword(user(), m_password->text())) {
        platform::ui::warning(QStringLiteral("Niepoprawne hasło."));
        m_password->clear();
        m_password->setFocus();
        return false;
    }
    return true;
}

void SignInDialog::accept()
{
    // When the choice is refused the base accept is not called, so the window stays open for
    // another try.
    if (acceptChoice())
        platform::ui::Window::accept();
}

} // namespace host
