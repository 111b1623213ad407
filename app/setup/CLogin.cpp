#include "setup/CLogin.h"

#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/InstalledVersion.h"
#include "examserver/RunCount.h"
#include "history/CHistory.h"
#include "history/HistoryStore.h"
#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/ui/ChineseFont.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShellOpen.h"
#include "session/text/TopicFile.h"
#include "session/text/TopicSizeRules.h"
#include "setup/CFileSelect.h"
#include "setup/PracticeSettings.h"
#include "setup/SetupExamServer.h"
#include "setup/TestOptions.h"
#include "setup/TopicFolder.h"
#include "shell/CAboutDlg.h"
#include "shell/CWatchout.h"
#include "ui_CLogin.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <algorithm>

namespace {

constexpr int kSliderMin = 1;
constexpr int kSliderMax = 15;
constexpr int kCustomMin = 1;
constexpr int kCustomMax = 30;
constexpr std::size_t kPortalBuffer = 512;

void showMessage(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("Vellora"),
                 platform::MessageIcon icon = platform::MessageIcon::None)
{
    platform::messageBox(text, caption, icon, platform::MessageButtons::Ok, parent);
}

void showServerTrouble(QWidget* parent, const QString& text)
{
    showMessage(parent, text, QString(), platform::MessageIcon::Exclamation);
}

// Checks one radio button of a group, or none (auto-exclusive buttons cannot be cleared
// one by one).
void checkOnly(std::initializer_list<std::pair<QRadioButton*, bool>> buttons)
{
    for (const auto& [button, checked] : buttons) {
        button->setAutoExclusive(false);
        button->setChecked(checked);
    }
    for (const auto& [button, checked] : buttons) {
        button->setAutoExclusive(true);
    }
}

QString withCurrentDirectory(const QString& name)
{
    return QDir(QDir::currentPath()).filePath(name);
}

} // namespace

CLogin::CLogin(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CLogin>())
{
    m_ui->setupUi(this);
    m_ui->nameEdit->setText(platform::fromCp950(std::string_view(examineeInfo().Name)));
    platform::seedRandom(static_cast<unsigned int>(platform::currentClock().time()));

    const InstalledVersion& version = installedVersion();
    setWindowTitle(QStringLiteral("%1 V%2.%3")
                       .arg(QStringLiteral("Vellora"))
                       .arg(version.CurVersion)
                       .arg(version.CurRevision));

    m_ui->speedSlider->setRange(kSliderMin, kSliderMax);
    RefreshControls();
    if (testOptions().Mode == 1 || testOptions().Mode == 2) {
        ApplyMode();
    }

    m_ui->showAllNote->setFont(platform::mingFont(12, 400));
    m_ui->showAllNote->setText(QStringLiteral("<此方式不得列聽打成績>"));
    QPalette red = m_ui->showAllNote->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    red.setColor(QPalette::Base, Qt::transparent);
    m_ui->showAllNote->setPalette(red);

    const auto set = [](auto setter) { return [setter] { setter(testOptions()); }; };
    connect(m_ui->practiceMode, &QRadioButton::clicked, this, &CLogin::OnPracticeMode);
    connect(m_ui->examMode, &QRadioButton::clicked, this, &CLogin::OnExamMode);
    connect(m_ui->time5, &QRadioButton::clicked, this, set([](TestOptions& o) { o.ExamTimeSpan = 5; }));
    connect(m_ui->time10, &QRadioButton::clicked, this, set([](TestOptions& o) { o.ExamTimeSpan = 10; }));
    connect(m_ui->timeToEnd, &QRadioButton::clicked, this, set([](TestOptions& o) { o.ExamTimeSpan = 0; }));
    connect(m_ui->timeCustom, &QRadioButton::clicked, this, &CLogin::OnCustomTime);
    connect(m_ui->customSpin, &QScrollBar::actionTriggered, this, &CLogin::OnSpin);
    connect(m_ui->showAll, &QRadioButton::clicked, this, set([](TestOptions& o) { o.ShowTextFlag = 1; }));
    connect(m_ui->showHeads, &QRadioButton::clicked, this, set([](TestOptions& o) { o.ShowTextFlag = 2; }));
    connect(m_ui->showTyped, &QRadioButton::clicked, this, set([](TestOptions& o) { o.ShowInputFlag = 1; }));
    connect(m_ui->showMarks, &QRadioButton::clicked, this, set([](TestOptions& o) { o.ShowInputFlag = 2; }));
    connect(m_ui->speedSlider, &QSlider::valueChanged, this, &CLogin::OnSlider);
    connect(m_ui->voiceMale, &QRadioButton::clicked, this, set([](TestOptions& o) { o.VoiceType = 'm'; }));
    connect(m_ui->voiceFemale, &QRadioButton::clicked, this, set([](TestOptions& o) { o.VoiceType = 'w'; }));
    connect(m_ui->waitEach, &QRadioButton::clicked, this, set([](TestOptions& o) { o.WaitUser = true; }));
    connect(m_ui->waitNone, &QRadioButton::clicked, this, set([](TestOptions& o) { o.WaitUser = false; }));
    connect(m_ui->notesButton, &QPushButton::clicked, this, &CLogin::OnNotes);
    connect(m_ui->drawButton, &QPushButton::clicked, this, &CLogin::OnDrawTopic);
    connect(m_ui->chooseButton, &QPushButton::clicked, this, &CLogin::OnChooseFile);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CLogin::OnOK);
    connect(m_ui->quitButton, &QPushButton::clicked, this, &CLogin::reject);
    connect(m_ui->clearButton, &QPushButton::clicked, this, &CLogin::OnClear);
    connect(m_ui->helpButton, &QPushButton::clicked, this, &CLogin::OnHelp);
    connect(m_ui->aboutButton, &QPushButton::clicked, this, &CLogin::OnAbout);
    connect(m_ui->historyButton, &QPushButton::clicked, this, [this] {
        CHistory history(HistoryStore::DefaultPath(), QDir::current().filePath(QStringLiteral("Subject")),
                         this);
        history.exec();
    });
    connect(m_ui->portalButton, &QPushButton::clicked, this, [this] { OnHomePage("Portal"); });
    connect(m_ui->portal2Button, &QPushButton::clicked, this, [this] { OnHomePage("Portal2"); });

    // A later exam cycle whose topic has been used as often as the exam allows draws a new
    // one before the dialog shows.
    if (testOptions().Mode == 2 && runCount() >= examSession().TopicCount) {
        runCount() = 0;
        const SetupExamServer::DrawOutcome drawn = setupExamServer().DrawAnotherTopic(m_strServerTopic);
        if (drawn.ok) {
            m_strServerTopic = drawn.topicText;
        } else {
            showServerTrouble(this,
                              drawn.noTopic ? QStringLiteral("伺服器無資料可取")
                                            : QStringLiteral("重新取得題庫出錯"));
            m_ui->okButton->setEnabled(false);
        }
    }
}

CLogin::~CLogin() = default;

int CLogin::SpeedNumberTop(int sliderTop, int sliderHeight, int level)
{
    return sliderTop + sliderHeight * (7 - level / 2) / 9 - 11;
}

void CLogin::ShowSpeed(int position, bool spaced)
{
    const QString number = QString::asprintf("%3d", 50 + 10 * (16 - position));
    m_ui->speedNumber->setText(number);
    const QRect slider = m_ui->speedSlider->geometry();
    const int level = spaced ? 17 - position : testOptions().SpeechLevel;
    // Level 16 (from the settings file) would put the box above its panel.
    const int top = std::max(0, SpeedNumberTop(slider.top(), slider.height(), level));
    m_ui->speedNumber->move(slider.right() + 1, top);
    m_ui->speedDescription->setText(QStringLiteral("沒有標點符號\n約 ") + number
                                    + (spaced ? QStringLiteral(" 字／分") : QStringLiteral("字／分")));
}

void CLogin::RefreshControls()
{
    const TestOptions& o = testOptions();
    if (o.Mode != 2) {
        m_ui->topicEdit->setText(o.TopicPath);
    }
    {
        const QSignalBlocker quiet(m_ui->speedSlider);
        m_ui->speedSlider->setValue(16 - o.SpeechLevel);
    }
    ShowSpeed(m_ui->speedSlider->value(), false);

    checkOnly({{m_ui->practiceMode, o.Mode == 1}, {m_ui->examMode, o.Mode == 2}});
    const bool custom = o.ExamTimeSpan != 5 && o.ExamTimeSpan != 10 && o.ExamTimeSpan != 0;
    checkOnly({{m_ui->time5, o.ExamTimeSpan == 5},
               {m_ui->time10, o.ExamTimeSpan == 10},
               {m_ui->timeToEnd, o.ExamTimeSpan == 0},
               {m_ui->timeCustom, custom}});
    m_ui->customMinutes->setText(QString::number(o.CustomTime));
    checkOnly({{m_ui->showAll, o.ShowTextFlag == 1}, {m_ui->showHeads, o.ShowTextFlag == 2}});
    checkOnly({{m_ui->showTyped, o.ShowInputFlag == 1}, {m_ui->showMarks, o.ShowInputFlag != 1}});
    checkOnly({{m_ui->voiceMale, o.VoiceType == 'm'}, {m_ui->voiceFemale, o.VoiceType != 'm'}});
    checkOnly({{m_ui->waitEach, o.WaitUser}, {m_ui->waitNone, !o.WaitUser}});
}

void CLogin::ApplyMode()
{
    const TestOptions& o = testOptions();
    if (o.Mode == 2) {
        m_ui->nameEdit->setEnabled(false);
        m_ui->nameEdit->setText(platform::fromCp950(std::string_view(examineeInfo().Name)));
        m_ui->courtEdit->setText(platform::fromCp950(std::string_view(examineeInfo().CourtName)));
        m_ui->examMode->setEnabled(false);
        m_ui->practiceMode->hide();
    } else {
        m_ui->examMode->hide();
        m_ui->practiceMode->setEnabled(false);
    }
    const auto enable = [](int flag, std::initializer_list<QWidget*> controls) {
        if (flag != 0) {
            for (QWidget* control : controls) {
                control->setEnabled(true);
            }
        }
    };
    enable(o.TimeOpen, {m_ui->time5, m_ui->time10, m_ui->timeToEnd, m_ui->timeCustom, m_ui->customSpin});
    enable(o.ShowOpen, {m_ui->showAll, m_ui->showHeads});
    enable(o.ReportOpen, {m_ui->showTyped, m_ui->showMarks});
    enable(o.SpeedOpen, {m_ui->speedSlider});
    enable(o.VoiceTypeOpen, {m_ui->voiceMale, m_ui->voiceFemale});
    enable(o.WaitUserOpen, {m_ui->waitEach, m_ui->waitNone});
    enable(o.ExamFileOpen, {m_ui->drawButton, m_ui->chooseButton, m_ui->topicEdit});
    if (o.Mode != 2) {
        m_ui->clearButton->setEnabled(true);
    }
    m_ui->okButton->setEnabled(true);
}

void CLogin::OnPracticeMode()
{
    testOptions().Mode = 1;
    const QString trouble = LoadPracticeSettings();
    if (!trouble.isEmpty()) {
        showMessage(this, trouble, QStringLiteral("Vellora"), platform::MessageIcon::Exclamation);
    }
    m_ui->topicEdit->setText(testOptions().TopicPath);
    OnDrawTopic();
    RefreshControls();
    ApplyMode();
}

void CLogin::OnExamMode()
{
    const SetupExamServer::LoginOutcome login = setupExamServer().RunServerLogin(this);
    if (login.result == IDOK) {
        testOptions().ReportDir = withCurrentDirectory(QStringLiteral("Exam"));
        testOptions().Mode = 2;
        m_strServerTopic = login.topicText;
        RefreshControls();
        ApplyMode();
        setupExamServer().RunAnnouncements(this);
        return;
    }
    if (login.toPractice) {
        OnPracticeMode();
    } else if (login.quit) {
        done(IDCANCEL);
    } else {
        checkOnly({{m_ui->examMode, false}});
    }
}

void CLogin::OnDrawTopic()
{
    TestOptions& o = testOptions();
    o.TopicPath = DrawTopic(m_ui->topicEdit->text(), o.ExamTimeSpan, o.SpeechLevel);
    m_ui->topicEdit->setText(o.TopicPath);
}

void CLogin::OnChooseFile()
{
    CFileSelect chooser(this);
    chooser.SetDirectory(m_ui->topicEdit->text());
    if (chooser.exec() == IDOK) {
        m_ui->topicEdit->setText(testOptions().TopicPath);
    }
}

void CLogin::OnClear()
{
    examineeInfo().Name.clear();
    m_ui->nameEdit->clear();
    if (testOptions().ExamFileOpen != 0) {
        testOptions().TopicPath.clear();
        m_ui->topicEdit->clear();
    }
}

void CLogin::OnCustomTime()
{
    testOptions().ExamTimeSpan = m_ui->customMinutes->text().toInt();
}

void CLogin::OnSpin(int action)
{
    checkOnly(
        {{m_ui->time5, false}, {m_ui->time10, false}, {m_ui->timeToEnd, false}, {m_ui->timeCustom, true}});
    int minutes = m_ui->customMinutes->text().toInt();
    switch (action) {
        // On a vertical bar the upper arrow and page step towards the minimum.
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepSub:
            if (minutes < kCustomMax) {
                ++minutes;
            }
            break;
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderPageStepAdd:
            if (minutes > kCustomMin) {
                --minutes;
            }
            break;
        case QAbstractSlider::SliderToMinimum:
            minutes = kCustomMax;
            break;
        case QAbstractSlider::SliderToMaximum:
            minutes = kCustomMin;
            break;
        default:
            break;
    }
    testOptions().ExamTimeSpan = testOptions().CustomTime = minutes;
    m_ui->customMinutes->setText(QString::number(minutes));
    // The bar itself never moves: it only carries the up and down steps.
    const QSignalBlocker quiet(m_ui->customSpin);
    m_ui->customSpin->setSliderPosition(1);
    m_ui->customSpin->setValue(1);
}

void CLogin::OnSlider(int position)
{
    testOptions().SpeechLevel = 16 - position;
    ShowSpeed(position, true);
}

void CLogin::OnOK()
{
    if (testOptions().Mode == 2) {
        OnExamOK();
    } else {
        OnPracticeOK();
    }
}

void CLogin::OnPracticeOK()
{
    TestOptions& o = testOptions();
    examineeInfo().Name = platform::toCp950(m_ui->nameEdit->text()).toStdString();
    o.TopicPath = m_ui->topicEdit->text();
    QString path = o.TopicPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // The path is taken as written: a wildcard would match a file that the test window
    // then could not open.
    const QFileInfo topic(path);

    QString failure;
    if (examineeInfo().Name.empty()) {
        failure = QStringLiteral("您必須輸入您的姓名！");
    } else if (o.TopicPath.isEmpty()) {
        failure = QStringLiteral("您還沒選定測驗題目！");
    } else if (!topic.exists()) {
        failure = QStringLiteral("您選擇的題目檔並不存在！");
    } else if (!topic.isFile() || topic.fileName() == QLatin1String(".")
               || topic.fileName() == QLatin1String("..")) {
        // Folders, pipes and devices: only a regular file is read as a topic.
        failure = QStringLiteral("您選擇的題目檔並非一般檔案！");
    } else if (o.ExamTimeSpan != 0
               && !session::TopicLongEnough(static_cast<std::uintmax_t>(topic.size()), o.ExamTimeSpan,
                                            o.SpeechLevel)) {
        failure = QStringLiteral("您所選擇的題目檔內含字數不足！");
    } else if (static_cast<std::uintmax_t>(topic.size()) > session::kTopicMaxBytes) {
        failure = QStringLiteral("您選擇的題目檔過大（超過 %1 位元組），不能作為測驗題目！")
                      .arg(session::kTopicMaxBytes);
    }
    if (!failure.isEmpty()) {
        showMessage(this, failure);
        return;
    }
    const QString trouble = SavePracticeSettings(m_ui->topicEdit->text());
    if (!trouble.isEmpty()) {
        showMessage(this, trouble, QStringLiteral("Vellora"), platform::MessageIcon::Exclamation);
    }
    accept();
}

void CLogin::OnExamOK()
{
    ExamSession& session = examSession();
    session.RegId = 0;
    if (session.ExamsLeft <= 0) {
        showServerTrouble(this, QStringLiteral("您以達測驗次數上限，\n無法繼續進行測驗。"));
        return;
    }
    --session.ExamsLeft;

    SetupExamServer::RunRegistration run;
    run.UserId = examineeInfo().UserId;
    run.TopicNo = session.TopicNo;
    run.ExamDate = QDateTime::fromSecsSinceEpoch(session.ServerTime)
                       .toString(QStringLiteral("yyyy/MM/dd"))
                       .toStdString();
    run.ExamMonth = session.ExamMonth;
    run.CourtId = examineeInfo().CourtId;
    if (!setupExamServer().RegisterRun(run)) {
        showServerTrouble(this, QStringLiteral("伺服器端發生錯誤，\n無法進行測驗。"));
        done(IDCANCEL);
        return;
    }
    const SetupExamServer::RegisteredId registered = setupExamServer().QueryRegisteredId();
    switch (registered.status) {
        case SetupExamServer::RegisteredIdStatus::QueryFailed:
            showServerTrouble(
                this, QStringLiteral("伺服器端發生錯誤，您已被系統鎖定無法測驗，請回報系統管理員處理。"));
            done(IDCANCEL);
            return;
        case SetupExamServer::RegisteredIdStatus::NoRow:
            showServerTrouble(this, QStringLiteral("無法回報使用記錄，您無法開始測驗。"));
            return;
        case SetupExamServer::RegisteredIdStatus::Found:
            session.RegId = registered.regId;
            accept();
            return;
    }
}

void CLogin::OnHomePage(const char* valueName)
{
    platform::RegistryKey key;
    std::string address;
    platform::RegType type = platform::RegType::String;
    if (platform::RegistryKey::open(platform::Hive::CurrentUser, QStringLiteral("Software\\Morvane\\Vellora"),
                                    platform::RegistryKey::Access::Read, key)
            != platform::RegStatus::Ok
        || key.queryBytes(QString::fromLatin1(valueName), kPortalBuffer, address, &type)
            != platform::RegStatus::Ok
        || type != platform::RegType::String) {
        return;
    }
    if (const auto end = address.find('\0'); end != std::string::npos) {
        address.resize(end);
    }
    platform::shellOpen(platform::fromCp950(address));
}

void CLogin::OnHelp()
{
    platform::shellOpen(withCurrentDirectory(QStringLiteral("Doc/Help.htm")));
}

void CLogin::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CLogin::OnNotes()
{
    CWatchout notes(this);
    notes.exec();
}
