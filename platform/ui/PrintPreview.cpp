/*
 * Runs a modal preview that draws one page at a time by calling the request's render function.
 * Page buttons, paging keys and the zoom box all end in showPage(), which keeps the page in range,
 * works out the resolution and refreshes the label and buttons. When the request carries settings,
 * zoom and window placement are read on opening and written back in done(). The dialog's result
 * tells the caller whether to print; nothing is printed here.
 */
#include "Dialogs.h"

#include "platform/settings/INIClass.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

const QString kSection = QStringLiteral("PrintPreview");
// Resolution of a page at 100 % zoom; the other steps scale from it.
constexpr double kScreenDpi = 96;

// Shows the captured pages one at a time; "Drukuj" closes it with the choice to print.
class PrintPreviewWindow : public QDialog {
public:
    explicit PrintPreviewWindow(const PreviewRequest &request)
        : QDialog(QApplication::activeWindow()), m_request(request)
    {
        setWindowTitle(request.title.isEmpty() ? QStringLiteral("Podgląd wydruku") : QStringLiteral("Podgląd wydruku: ") + request.title);
        auto *layout = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        m_previous = new QPushButton(QStringLiteral("< &Poprzednia"), this);
        m_next = new QPushButton(QStringLiteral("&Następna >"), this);
        m_pageLabel = new QLabel(this);
        m_zoom = new QComboBox(this);
        // Each item carries its plain percentage as data, so the zoom is looked up, drawn and
        // saved without reading the label text.
        for (int percent : {50, 75, 100, 120, 150, 200, 300})
            m_zoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
        auto *print = new QPushButton(QStringLiteral("&Drukuj"), this);
        auto *close = new QPushButton(QStringLiteral("&Zamknij"), this);
        bar->addWidget(m_previous);
        bar->addWidget(m_pageLabel);
        bar->addWidget(m_next);
        bar->addSpacing(16);
        bar->addWidget(new QLabel(QStringLiteral("Powiększenie:"), this));
        bar->addWidget(m_zoom);
        bar->addStretch();
        bar->addWidget(print);
        bar->addWidget(close);
        layout->addLayout(bar);
        m_scroll = new QScrollArea(this);
        m_scroll->setAlignment(Qt::AlignHCenter);
        m_scroll->setBackgroundRole(QPalette::Dark);
        m_image = new QLabel;
        // The label is made without a parent because the scroll area takes ownership of it here.
        m_scroll->setWidget(m_image);
        layout->addWidget(m_scroll, 1);

        // A saved zoom above 0 wins over the request's own. A figure that is not among the steps,
        // such as 110, is not found and falls back to 120.
        int zoom = request.zoomPercent;
        if (request.settings) {
            const int saved = request.settings->fetch(kSection, QStringLiteral("Zoom")).toInt();
            if (saved > 0)
                zoom = saved;
        }
        const int index = m_zoom->findData(zoom);
        m_zoom->setCurrentIndex(index >= 0 ? index : m_zoom->findData(120));

        // The signals are connected after the starting zoom is set, so that choice draws nothing
        // and the first page is drawn once, by showPage(0) at the end.
        connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
        connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
        connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { showPage(m_page); });
        connect(print, &QPushButton::clicked, this, &QDialog::accept);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);

        resize(900, 740);
        // A stored width shows that a placement was saved before; without one the window opens
        // maximized.
        if (request.settings && request.settings->contains(kSection, QStringLiteral("Width")))
            request.settings->fetchWindow(kSection, this);
        else
            setWindowState(windowState() | Qt::WindowMaximized);
        showPage(0);
    }

    // Accepting and rejecting both pass through here, so the zoom and placement are kept whether
    // or not the user prints. They are written before the base call, which hides the window.
    void done(int result) override
    {
        if (m_request.settings) {
            m_request.settings->updateWindow(kSection, this);
            m_request.settings->update(kSection, QStringLiteral("Zoom"), QString::number(m_zoom->currentData().toInt()));
        }
        QDialog::done(result);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_PageDown)
            showPage(m_page + 1);
        else if (event->key() == Qt::Key_PageUp)
            showPage(m_page - 1);
        else
            QDialog::keyPressEvent(event);
    }

private:
    void showPage(int page)
    {
        // Callers may pass a page one step outside the range, as the paging keys do at either end;
        // it is held at the nearest page. With no pages the inner qMax keeps the upper bound at 0.
        m_page = qBound(0, page, qMax(0, m_request.pageCount - 1));
        // At 150 % this gives 96 * 150 / 100 = 144 dpi; the page is rendered anew at that
        // resolution, not stretched.
        const double dpi = kScreenDpi * m_zoom->currentData().toInt() / 100.0;
        if (m_request.render && m_request.pageCount > 0)
            m_image->setPixmap(QPixmap::fromImage(m_request.render(m_page, dpi)));
        // The scroll area does not resize its widget, so the label must take the size of the new
        // pixmap itself for the scroll range to fit.
        m_image->adjustSize();
        m_pageLabel->setText(QStringLiteral("Strona %1 z %2").arg(m_page + 1).arg(m_request.pageCount));
        m_previous->setEnabled(m_page > 0);
        m_next->setEnabled(m_page + 1 < m_request.pageCount);
    }

    PreviewRequest m_request;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoom = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_image = nullptr;
    int m_page = 0;
};

} // namespace

// Blocks until the window is closed; true only when it was accepted, and the caller then does the
// printing.
bool showPrintPreview(const PreviewRequest &request)
{
    PrintPreviewWindow window(request);
    return window.exec() == QDialog::Accepted;
}

} // namespace platform::ui
