// The yardstick of the start-up benchmark: a minimal Qt Widgets program that shows one
// dialog with a label, an edit and a button, and ends as soon as the dialog is on screen.
// When it shows, it writes the time (monotonic clock) to standard output, as the program
// does in its timing runs.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>

namespace {

class ShownDialog : public QDialog
{
protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf(
            "shown=%lld\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        QTimer::singleShot(0, this, [this] { done(0); });
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ShownDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("姓名："), &dialog));
    layout->addWidget(new QLineEdit(&dialog));
    layout->addWidget(new QPushButton(QStringLiteral("確定"), &dialog));
    return dialog.exec();
}
