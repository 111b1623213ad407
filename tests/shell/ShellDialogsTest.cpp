/*
 * Drives the shell's Qt dialogs offscreen: the main window's start-up path, its window menu and
 * raise handling, the about box, the splash, the notes window, the link box and the updater
 * launcher. Message boxes and shell opens are recorded instead of shown, so tests can inspect
 * them. ShownWindows watches the application's events to list which top-level windows appeared.
 * quickSettings makes the flow skip the splash waits and stop once the set-up dialog is reached.
 */
#include "FakeFlow.h"
#include "QtApp.h"
#include "examserver/InstalledVersion.h"
#include "platform/Cp950.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShellOpen.h"
#include "shell/CAboutDlg.h"
#include "shell/CStartLogo.h"
#include "shell/CURLEdit.h"
#include "shell/CVelloraDlg.h"
#include "shell/CWatchout.h"
#include "shell/DialogFlowSteps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Records the class names of the top-level windows as they are shown.
class ShownWindows : public QObject
{
public:
    // The filter is installed on qApp so it sees Show events for every object, and the destructor
    // removes it so a destroyed filter is never called.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only top-level windows count, since child widgets also get Show events and would flood
        // the list.
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            names.append(QString::fromLatin1(watched->metaObject()->className()));
        }
        // Returning false passes the event on to its target, so watching never changes what the
        // dialogs do.
        return false;
    }
};

DialogFlowSettings quickSettings()
{
    DialogFlowSettings settings;
    // Zero waits for both splash pictures keep the flow from pausing.
    settings.splashTitleTime = settings.splashClosingTime = 0ms;
    // The flow ends once the set-up dialog is reached, so no test window is opened.
    settings.exitAtSetup = true;
    return settings;
}

} // namespace

TEST(MainWindow, LoadFailureShowsItsMessageAndEndsBeforeAnyWindow)
{
    platform::ScriptedMessageBoxes boxes;
    ShownWindows windows;
    auto source = std::make_unique<FakeValuesSource>(FakeValuesSource::complete());
    // Removing one required value makes the load fail before any window opens.
    source->texts.erase("BuildDay");
    CVelloraDlg main(std::make_unique<DialogFlowSteps>(quickSettings()), std::move(source));

    // The failure ends the modal run with IDCANCEL after exactly one exclamation box with an Ok
    // button.
    EXPECT_EQ(main.DoModal(), platform::IDCANCEL);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const platform::ShownMessageBox& box = boxes.shown().front();
    EXPECT_EQ(box.text, QStringLiteral("程式載入資訊錯誤！！"));
    EXPECT_EQ(box.caption, QStringLiteral("Vellora"));
    EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation);
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(windows.names.isEmpty()) << windows.names.join(' ').toStdString();
    EXPECT_FALSE(main.isVisible());
}

TEST(MainWindow, StartReachesTheSetupDialogAfterTheSplash)
{
    platform::ScriptedMessageBoxes boxes;
    ShownWindows windows;
    installedVersion() = InstalledVersion {};
    CVelloraDlg main(std::make_unique<DialogFlowSteps>(quickSettings()),
                     std::make_unique<FakeValuesSource>(FakeValuesSource::complete()));
    // Setting this to false means no updater program is started.
    main.LaunchUpdater = false;

    EXPECT_EQ(main.DoModal(), platform::IDOK);
    EXPECT_TRUE(boxes.shown().empty());
    // The splash and the set-up dialog are the only windows shown, in that order; the main window
    // itself stays hidden.
    EXPECT_EQ(windows.names, (QStringList {"CStartLogo", "CLogin"}));
    EXPECT_FALSE(main.isVisible()) << "the main window is never drawn";
}

TEST(MainWindow, WindowMenuCommandSixteenOpensTheAboutBox)
{
    CVelloraDlg main(std::make_unique<FakeSteps>(), std::make_unique<FakeValuesSource>());
    QStringList opened;
    // The zero-time shot fires inside the about box's own modal loop, so it finds the box as the
    // active modal widget and closes it, which lets OnSysCommand return.
    QTimer::singleShot(0, [&opened] {
        QWidget* modal = QApplication::activeModalWidget();
        opened.append(modal ? QString::fromLatin1(modal->metaObject()->className()) : QString());
        if (modal) {
            modal->close();
        }
    });
    // The command id still selects the about box with its low bits set.
    main.OnSysCommand(CVelloraDlg::IDM_ABOUTBOX | 0x3);
    EXPECT_EQ(opened, QStringList {"CAboutDlg"});

    ShownWindows windows;
    // A different system command opens no window.
    main.OnSysCommand(0xF060);
    EXPECT_TRUE(windows.names.isEmpty());
}

TEST(AboutBox, ShowsTheProductAndTheInstalledVersion)
{
    // Fields in order are BuildDay, CurVersion and CurRevision.
    installedVersion() = InstalledVersion {"2026/12/12", 1, 2};
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("關於Vellora"));
    auto* product = platform::findControl<QLineEdit>(&about, 1082);
    auto* version = platform::findControl<QLineEdit>(&about, 1006);
    ASSERT_NE(product, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(product->text(), QStringLiteral("Vellora"));
    EXPECT_TRUE(product->font().bold());
    EXPECT_EQ(product->font().pixelSize(), 22);
    // The line is built as V, the version, a dot, the revision, two spaces, Build and the BuildDay
    // text.
    EXPECT_EQ(version->text(), QStringLiteral("V1.2  Build 2026/12/12"));
}

TEST(AboutBox, BuildDayBytesAreShownAsBig5)
{
    // BuildDay holds raw code-page bytes, and VersionLine converts them through Big5, so 3 and 10
    // give V3.10 followed by the converted day.
    installedVersion() = InstalledVersion {"\xA4\xB5\xA4\xE9", 3, 10}; // "今日"
    EXPECT_EQ(CAboutDlg::VersionLine(), QStringLiteral("V3.10  Build 今日"));
}

TEST(Splash, ShowsTheTitleFor700MsThenTheClosingPictureFor300MsAndCloses)
{
    // The program's times, read from the window's timers; no clock is looked at.
    {
        CStartLogo splash;
        // The timers are found by object name, so their intervals can be checked without waiting.
        auto* title = splash.findChild<QTimer*>(QStringLiteral("titleTimer"));
        auto* closing = splash.findChild<QTimer*>(QStringLiteral("closingTimer"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(closing, nullptr);
        EXPECT_EQ(title->interval(), 700);
        EXPECT_EQ(closing->interval(), 300);
        EXPECT_TRUE(title->isSingleShot());
        EXPECT_FALSE(title->isActive()) << "the wait starts when the window shows";
    }

    // The sequence, with short waits: title picture, closing picture, closed with IDOK,
    // without any input.
    CStartLogo splash(nullptr, 1ms, 1ms);
    // The flag is set before exec, and the sequence must have cleared it by the time the dialog
    // closes.
    splash.m_bTimed = true;
    auto* picture = platform::findControl<QLabel>(&splash, 1072);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(384, 220));
    const QImage titleImage = picture->pixmap().toImage();
    auto* title = splash.findChild<QTimer*>(QStringLiteral("titleTimer"));
    auto* closing = splash.findChild<QTimer*>(QStringLiteral("closingTimer"));
    bool titleRanWhileShown = false;
    bool closingStartedAfterTitle = false;
    QImage atClose;
    // Records whether the splash was still visible when the title wait ended.
    QObject::connect(title, &QTimer::timeout, [&] { titleRanWhileShown = splash.isVisible(); });
    // Captures the picture shown when the closing wait ends, so it can be compared with the title
    // picture.
    QObject::connect(closing, &QTimer::timeout, [&] {
        closingStartedAfterTitle = titleRanWhileShown;
        atClose = picture->pixmap().toImage();
    });
    // exec returns IDOK with no input at all, so the closing timer ends the dialog by itself.
    EXPECT_EQ(splash.exec(), platform::IDOK);
    EXPECT_TRUE(closingStartedAfterTitle);
    EXPECT_NE(atClose, titleImage) << "the closing picture replaces the title picture";
    EXPECT_EQ(atClose.size(), QSize(384, 220));
    EXPECT_FALSE(splash.m_bTimed);
}

TEST(NotesWindow, HoldsTheTwentyOneLinesOfNotes)
{
    const QString notes = CWatchout::NotesText();
    // The notes end in CR LF, so splitting gives the 21 lines plus an empty last part.
    const QStringList lines = notes.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 22) << "21 lines, each ending in CR LF";
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines.at(0), QStringLiteral("「每句等待」方式測驗注意事項："));
    EXPECT_EQ(lines.at(7), QString());
    EXPECT_EQ(lines.at(8), QStringLiteral("「不等待」方式測驗請注意事項："));
    EXPECT_EQ(lines.at(16), QStringLiteral("　　完整，請務必連續輸入三個以上的正確字，然後按Enter跳打新句"));
    EXPECT_EQ(lines.at(20), QStringLiteral("　　知道您正在輸入哪一段。"));
    // No doubled LF means no line ends in a bare LF.
    EXPECT_FALSE(notes.contains(QStringLiteral("\n\n")));
    // The whole text fits the 1020 bytes the window takes.
    EXPECT_LE(platform::toCp950(notes).size(), 1020);
    EXPECT_FALSE(platform::toCp950(notes).contains('?'));

    CWatchout window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vellora—注意事項"));
    auto* text = platform::findControl<QPlainTextEdit>(&window, 1060);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    // QPlainTextEdit returns LF-separated lines, so only the first 21 parts are compared with the
    // CR LF split.
    EXPECT_EQ(text->toPlainText().split(QLatin1Char('\n')).mid(0, 21), lines.mid(0, 21));
}

TEST(LinkBox, OpensTheTrimmedTextAndNothingForBlanks)
{
    platform::RecordedShellOpens opens;
    // The resize gives the box a size, so the click at (10, 10) lands inside it.
    CURLEdit link;
    link.resize(200, 24);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    // Of the three left clicks, only the first, whose text is not blank, opens anything, and it
    // opens the text with its surrounding spaces trimmed.
    for (const QString& text :
         {QStringLiteral("  https://example.org/notice  "), QStringLiteral("   "), QString()}) {
        link.setText(text);
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 10));
    }
    // A right click opens nothing.
    QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(opens.opened, QStringList {QStringLiteral("https://example.org/notice")});
    QTest::mouseMove(&link, QPoint(20, 12));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

TEST(Updater, StartsTheProgramBesideItWhenPresent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With no updater file present, StartUpdater reports false.
    EXPECT_FALSE(StartUpdater(dir.path())) << "absence is no error, only nothing started";

    const QString marker = dir.filePath(QStringLiteral("started"));
    QFile script(dir.filePath(QStringLiteral("MVUpdate")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script only creates the marker file, so the marker's presence proves the updater was
    // run.
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    script.close();
    // Owner execute permission lets the file be started as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(StartUpdater(dir.path()));
    QElapsedTimer clock;
    clock.start();
    // StartUpdater may return before the script runs, so the test polls every 20 ms for up to 5 s.
    while (!QFile::exists(marker) && clock.elapsed() < 5000) {
        QThread::msleep(20);
    }
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(MainWindow, RaiseRequestRestoresTheDialogInUse)
{
    CVelloraDlg main(std::make_unique<FakeSteps>(), std::make_unique<FakeValuesSource>());
    QDialog current;
    bool minimized = false;
    bool restored = false;
    // This runs inside current's modal loop, so current is the dialog in use when BringToFront is
    // called.
    QTimer::singleShot(0, [&] {
        current.showMinimized();
        minimized = current.isMinimized();
        main.BringToFront();
        restored = !current.isMinimized() && current.isVisible();
        // done ends the exec below with IDOK, so the test does not block.
        current.done(platform::IDOK);
    });
    current.exec();
    EXPECT_TRUE(minimized);
    EXPECT_TRUE(restored);
}
