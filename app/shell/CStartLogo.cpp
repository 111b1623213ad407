#include "shell/CStartLogo.h"

#include "platform/ui/ControlId.h"
#include "shell/ProductArt.h"

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QShowEvent>

namespace {

constexpr int kPictureControl = 1072;
constexpr int kWidth = 385;
constexpr int kHeight = 222;

} // namespace

CStartLogo::CStartLogo(QWidget* parent, std::chrono::milliseconds titleTime,
                       std::chrono::milliseconds closingTime)
    : ModalDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Vellora"));
    setFixedSize(kWidth, kHeight);

    m_picture = new QLabel(this);
    platform::setControlId(m_picture, kPictureControl);
    m_picture->setGeometry(0, 0, kWidth, kHeight);
    m_picture->setPixmap(productPicture(ProductPicture::Title));

    // A click on the picture finishes the splash at once.
    auto* ok = new QPushButton(this);
    platform::setControlId(ok, IDOK);
    ok->setFlat(true);
    ok->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    ok->setGeometry(0, 0, kWidth, kHeight);
    connect(ok, &QPushButton::clicked, this, &CStartLogo::OnOK);

    // Both waits are timers of the window, named so that tests can read their intervals.
    m_timer.setObjectName(QStringLiteral("titleTimer"));
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    m_timer.setInterval(titleTime);
    connect(&m_timer, &QTimer::timeout, this, &CStartLogo::OnTimer);
    m_closingTimer.setObjectName(QStringLiteral("closingTimer"));
    m_closingTimer.setParent(this);
    m_closingTimer.setSingleShot(true);
    m_closingTimer.setInterval(closingTime);
    connect(&m_closingTimer, &QTimer::timeout, this, [this] { done(IDOK); });
}

void CStartLogo::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (event->spontaneous() || m_timer.isActive() || m_closing) {
        return;
    }
    // Only the picture shows.
    setMask(QRegion(0, 0, kWidth, kHeight));
    m_timer.start();
    m_bTimed = false;
}

void CStartLogo::OnTimer()
{
    m_timer.stop();
    OnOK();
}

void CStartLogo::OnOK()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_timer.stop();
    m_picture->setPixmap(productPicture(ProductPicture::Loading));
    m_picture->repaint();
    m_closingTimer.start();
}
