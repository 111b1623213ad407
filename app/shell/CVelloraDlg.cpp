#include "shell/CVelloraDlg.h"

#include "platform/ui/MessageBox.h"
#include "shell/CAboutDlg.h"

#include <QApplication>

namespace {

constexpr int kStartDelayMs = 100;

} // namespace

CVelloraDlg::CVelloraDlg(std::unique_ptr<FlowSteps> steps, std::unique_ptr<InstalledValuesSource> source,
                         QWidget* parent)
    : QWidget(parent)
    , m_steps(std::move(steps))
    , m_source(std::move(source))
{
    setWindowTitle(QStringLiteral("Vellora"));
    m_about = new QAction(QStringLiteral("關於 Vellora(&A)..."), this);
    addAction(m_about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });

    m_timer.setSingleShot(true);
    m_timer.setInterval(kStartDelayMs);
    // A coarse timer may fire anywhere from 95 to 105 ms; the flow starts after exactly
    // the delay, so that start-up timings can leave the wait out.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CVelloraDlg::OnTimer);
}

int CVelloraDlg::DoModal()
{
    m_result = 0;
    m_timer.start();
    m_loop.exec();
    return m_result;
}

void CVelloraDlg::OnTimer()
{
    // Single-shot: the flow runs exactly once.
    m_timer.stop();
    StartupFlow flow(*m_steps, *m_source, LaunchUpdater);
    EndDialog(flow.run());
}

void CVelloraDlg::EndDialog(int result)
{
    m_result = result;
    m_loop.exit(result);
}

void CVelloraDlg::OnSysCommand(unsigned id)
{
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.exec();
    }
}

void CVelloraDlg::BringToFront()
{
    QWidget* current = QApplication::activeModalWidget();
    if (!current) {
        return;
    }
    if (current->isMinimized()) {
        current->showNormal();
    }
    current->raise();
    current->activateWindow();
}
