/*
 * Builds the buttons of a browse window and ties each to a key, so that a click and the key run
 * the same function. The insert, change, delete and view buttons lead to request(), the choosing
 * one to choose() and the closing one to closeClicked(), which a derived window can answer in its
 * own way.
 */
#include "BrowseWindow.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QPushButton>

namespace platform::ui {

BrowseWindow::BrowseWindow(QString procedureName, Services services, QWidget *parent)
    : Window(std::move(procedureName), std::move(services), parent)
{
}

void BrowseWindow::setList(QAbstractItemView *list)
{
    m_list = list;
    keepOwnKeys(list);
    // m_choose is looked up at the double click, not here, so chooseButton() may be called before
    // or after setList().
    connect(list, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_choose && !m_choose->isHidden())
            choose();
        else
            request(ChangeRequest);
    });
}

QPushButton *BrowseWindow::actionButton(const QString &text, const QKeySequence &key, std::function<void()> action)
{
    auto *button = new QPushButton(text, this);
    button->setToolTip(key.toString(QKeySequence::NativeText));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    bindKey(key, [button, action] {
        if (button->isEnabled() && !button->isHidden())
            action();
    });
    return button;
}

QPushButton *BrowseWindow::requestButton(int request)
{
    struct Standard {
        int request;
        const char *text;
        Qt::Key key;
    };
    static const Standard standard[] = {
        {InsertRequest, "Dodaj", Qt::Key_Insert},
        {ChangeRequest, "Popraw", Qt::Key_F2},
        {DeleteRequest, "Usuń", Qt::Key_Delete},
        {ViewRequest, "Podgląd", Qt::Key_F3},
    };
    for (const Standard &s : standard)
        if (s.request == request)
            return actionButton(QString::fromUtf8(s.text), QKeySequence(s.key), [this, request] { this->request(request); });
    // A request outside the table has no button, and the answer is nullptr.
    return nullptr;
}

QPushButton *BrowseWindow::chooseButton()
{
    m_choose = actionButton(QStringLiteral("Wybierz"), QKeySequence(Qt::Key_Return), [this] { choose(); });
    // Qt's name for Key_Return is "Return", so the tooltip from actionButton() is replaced.
    m_choose->setToolTip(QStringLiteral("Enter"));
    return m_choose;
}

QPushButton *BrowseWindow::closeButton()
{
    m_close = actionButton(QStringLiteral("Zamknij"), QKeySequence(Qt::Key_Escape), [this] { closeClicked(); });
    return m_close;
}

void BrowseWindow::addButtonRow(QBoxLayout *layout, std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons)
        row->addWidget(button);
    row->addStretch();
    // A closing button made earlier is reused; a second one would bind Esc twice.
    row->addWidget(m_close ? m_close : closeButton());
    layout->addLayout(row);
}

} // namespace platform::ui
