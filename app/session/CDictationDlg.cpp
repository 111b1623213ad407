#include "session/CDictationDlg.h"

#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/WaveOut.h"
#include "platform/automation/Automation.h"
#include "platform/ui/ChineseFont.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBox.h"
#include "session/CAnsEdit.h"
#include "session/CExamEdit.h"
#include "session/ProgramExit.h"
#include "session/ScoreTally.h"
#include "session/ScoringClient.h"
#include "session/SpeechLibrary.h"
#include "session/TranscriptBlock.h"
#include "session/text/TextCleanup.h"
#include "session/text/TextNormaliser.h"
#include "session/text/TopicFile.h"
#include "session/text/TranscriptWrap.h"
#include "setup/SpeedTable.h"
#include "setup/TestOptions.h"
#include "ui_CDictationDlg.h"
#include "ui_CDictationDlgBig.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using session::DictationWindowKind;

// The program's resources live in a static library: they are registered on first use.
static void initSessionResources()
{
    Q_INIT_RESOURCE(session);
}

namespace {

constexpr int kTickMs = 500;
bool g_manualTicks = false;

// The texts in which the two windows differ.
struct WindowTexts
{
    QString hintA;
    QString timeWarning;
    QString waitHint;
    QString endOfText;
};

const WindowTexts& textsOf(DictationWindowKind kind)
{
    static const WindowTexts standard {
        QStringLiteral("每句結束請按Enter，不必輸入標點符號。"),
        QStringLiteral("測驗時間即將結束，請儘快輸入。"),
        QStringLiteral("打完請按Enter繼續朗讀下一句。"),
        QStringLiteral("測驗稿已唸完，請按評分結束測驗。"),
    };
    static const WindowTexts large {
        QStringLiteral("若前一句打不完整，換打新句時請按Enter。"),
        QStringLiteral("測驗時間即將結束，請盡快輸入。"),
        QStringLiteral("本句打完請按Enter以繼續下一句"),
        QStringLiteral("測驗搞已唸完，請按「評分」結束測驗。"),
    };
    return kind == DictationWindowKind::Large ? large : standard;
}

const QString kHintB = QStringLiteral("錯漏字後，需要至少輸入3個連續正確字。");

// Minutes and seconds of a span as two digits each, with an apostrophe and a double quote.
QString twoDigitSpan(std::int64_t seconds)
{
    return QString::asprintf("%02d'%02d\"", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

void fatal(const QString& text, const QString& caption = {})
{
    platform::messageBox(text, caption);
    session::TerminateProgram();
}

void scrollToEnd(QPlainTextEdit* edit)
{
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

} // namespace

// The automation layer in use on this thread for the window's life.
struct CDictationDlg::ComApartment
{
    bool initialised = platform::SUCCEEDED(platform::CoInitialize());
    ~ComApartment()
    {
        if (initialised)
            platform::CoUninitialize();
    }
};

void CDictationDlg::SetManualTicks(bool manual)
{
    g_manualTicks = manual;
}

CDictationDlg::CDictationDlg(QWidget* parent)
    : CDictationDlg(DictationWindowKind::Standard, parent)
{ }

CDictationDlg::CDictationDlg(DictationWindowKind kind, QWidget* parent)
    : ModalDialog(parent)
    , m_kind(kind)
{
    if (IsBig()) {
        Ui::CDictationDlgBig ui;
        ui.setupUi(this);
    } else {
        Ui::CDictationDlg ui;
        ui.setupUi(this);
    }
    setFont(platform::mingFont(IsBig() ? 21 : 16));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                   & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));
    m_ansEdit = platform::findControl<CAnsEdit>(this, 1001);
    m_examEdit = platform::findControl<CExamEdit>(this, 1049);
    m_timeLimit = platform::findControl<QLineEdit>(this, 1032);
    m_speed = platform::findControl<QLineEdit>(this, 1031);
    m_elapsed = platform::findControl<QLineEdit>(this, 1076);
    m_remaining = platform::findControl<QLineEdit>(this, 1074);
    m_hint = platform::findControl<QLineEdit>(this, 1060);
    m_results = platform::findControl<QPlainTextEdit>(this, 1050);
    m_start = platform::findControl<QPushButton>(this, 1002);
    m_score = platform::findControl<QPushButton>(this, 1003);
    QPalette red = m_hint->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    m_hint->setPalette(red);
    connect(m_start, &QPushButton::clicked, this, &CDictationDlg::OnStart);
    // The window opens with 開始 focused, so Enter starts the run: the topic box would
    // swallow the key, and the answer box is disabled until the start.
    m_start->setFocus();
    connect(m_score, &QPushButton::clicked, this, &CDictationDlg::OnScore);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CDictationDlg::OnTimer);

    initSessionResources();
    m_apartment = std::make_unique<ComApartment>();
    if (!m_apartment->initialised)
        fatal(QStringLiteral("COM 元件初始化錯誤！"));
    m_speech = SpeechLibrary::load();
    if (!m_speech)
        fatal(QStringLiteral("無法載入tvspeech.dll\n請察看檔案路徑"));
    char noPath[] = "";
    m_speech->setPath(noPath);
    m_scoring = ScoringClient::create();
    if (!m_scoring)
        fatal(QStringLiteral("COM 元件載入錯誤！"));

    runState().Reset();
    m_ansEdit->SetScoringClient(m_scoring.get());
}

CDictationDlg::~CDictationDlg()
{
    m_timer.stop();
    if (m_speech)
        m_speech->breakSpeech();
    m_ansEdit->SetScoringClient(nullptr);
    m_scoring.reset();
    m_speech.reset();
    m_apartment.reset();
}

void CDictationDlg::SetExamText(const std::string& text)
{
    m_strExamText = text;
}

void CDictationDlg::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
}

void CDictationDlg::closeEvent(QCloseEvent* event)
{
    // Closing is only done by done() after Score; the close box is refused.
    event->ignore();
}

void CDictationDlg::OnInitDialog()
{
    TestOptions& options = testOptions();
    if (options.Mode == 1) {
        const session::TopicFileContent topic
            = session::ReadTopicFile(QFile::encodeName(options.TopicPath).toStdString());
        if (!topic.ok)
            fatal(QStringLiteral("無法開啟測驗題目檔！"), QStringLiteral("Vellora"));
        m_strExamText = topic.text;
    }
    if (IsBig() && !options.ShowSpeed) {
        for (const int id : {1025, 1031, 1026}) {
            if (QWidget* control = platform::findControl(this, id))
                control->hide();
        }
    }

    std::string test = platform::utf8ToCp950("測試");
    if (m_speech->textOut(test.data()) < 0) {
        m_speech->breakSpeech();
        platform::messageBox(QStringLiteral("抱歉，您的電腦語音功能無法啟動，\r\n您必須以靜音加上「全部顯示」"
                                            "與「每句等待」模式進行測驗。"),
                             QStringLiteral("Vellora"));
        m_bSilent = true;
        options.ShowTextFlag = 1;
        options.WaitUser = true;
    } else {
        m_speech->breakSpeech();
        m_bSilent = false;
    }

    if (options.ExamTimeSpan != 0) {
        m_timeLimit->setText(QString::asprintf(" %d 分鐘", options.ExamTimeSpan));
        m_remaining->setText(twoDigitSpan(std::int64_t {options.ExamTimeSpan} * 60));
    } else {
        m_timeLimit->setText(QStringLiteral("不限"));
    }
    m_elapsed->setText(QStringLiteral("00'00\""));
}

void CDictationDlg::OnStart()
{
    TestOptions& options = testOptions();
    if (const auto row
        = SpeedTableRow(options.SpeechLevel, IsBig() ? TestWindowSize::Big : TestWindowSize::Standard)) {
        options.SpeechRest = row->SpeechRest;
        options.SpeechPercent = row->SpeechPercent;
    }
    m_speech->setVolume(options.SpeechVolume);
    m_speech->setVoiceType(options.VoiceType);
    m_speech->setParam(options.SpeechRest, options.SpeechFreq, options.SpeechEcho);
    m_speech->setPercentOfWavLen(options.SpeechPercent);

    m_start->setEnabled(false);
    if (options.Mode != 2)
        m_score->setEnabled(true);
    m_ansEdit->setEnabled(true);
    m_ansEdit->setFocus();
    if (!g_manualTicks)
        m_timer.start();

    ScoreTally& tally = scoreTally();
    const platform::Clock& clock = platform::currentClock();
    tally.StartTime = tally.LastMarkTime = clock.time();
    tally.StartTick = clock.tickCount();
}

// Nothing handed to the engine (silent run, or a sentence it refused) counts as stopped
// whatever its stop flag says, so a refused text cannot hold the run until its time limit.
bool CDictationDlg::EngineStopped() const
{
    return m_bSilent || m_bTextRefused || (m_speech->isStop() & 0xFF) != 0;
}

void CDictationDlg::SetHint(const QString& text)
{
    if (m_hint->text() != text)
        m_hint->setText(text);
}

void CDictationDlg::OnTimer()
{
    const TestOptions& options = testOptions();
    ScoreTally& tally = scoreTally();
    RunState& run = runState();
    const platform::Clock& clock = platform::currentClock();

    tally.ElapsedMs = clock.tickCount() - tally.StartTick;
    const std::int64_t elapsedSeconds = clock.time() - tally.StartTime;
    const std::int64_t remainingMs = std::int64_t {options.ExamTimeSpan} * 60000 - tally.ElapsedMs;
    const std::int64_t remainingSeconds = std::int64_t {options.ExamTimeSpan} * 60 - elapsedSeconds;

    m_scoring->OnTextScore(run.Pending, m_ansEdit->TypedText());
    if (tally.ElapsedMs == 0) {
        m_strSpeed = QStringLiteral("0.00");
    } else {
        const double speed = (m_scoring->OnGetScore() + tally.Correct) / (tally.ElapsedMs * 0.001) * 60;
        m_strSpeed = QString::asprintf("%3.2f", speed);
    }
    const QString speedShown = options.ShowSpeed ? m_strSpeed : QString();
    if (m_speed->text() != speedShown)
        m_speed->setText(speedShown);

    m_elapsed->setText(QString::asprintf("%02d'%02d\"", static_cast<int>(tally.ElapsedMs / 60000 % 60),
                                         static_cast<int>(tally.ElapsedMs / 1000 % 60)));
    if (options.ExamTimeSpan > 0)
        m_remaining->setText(QString::asprintf("%02d'%02d\"", static_cast<int>(remainingMs / 60000 % 60),
                                               static_cast<int>(remainingMs / 1000 % 60)));

    if (run.Scored && m_ansEdit->ResultText() != m_strShownResult) {
        m_strShownResult = m_ansEdit->ResultText();
        m_results->setPlainText(platform::fromCp950(std::string_view(m_strShownResult)));
        scrollToEnd(m_results);
    }
    if (!options.WaitUser) {
        const std::int64_t s = elapsedSeconds % 60;
        SetHint(s / 5 % 2 == 0 ? textsOf(m_kind).hintA : kHintB);
    }
    if (options.ExamTimeSpan != 0 && remainingSeconds < 16)
        SetHint(textsOf(m_kind).timeWarning);

    const bool stopped = EngineStopped();
    if (run.Reading && stopped) {
        if (options.WaitUser)
            SetHint(textsOf(m_kind).waitHint);
        m_strCurrentSentence.clear();
        if (options.Ding) {
            QFile ding(QStringLiteral(":/session/ding.wav"));
            if (ding.open(QIODevice::ReadOnly))
                platform::playSoundAsync(ding.readAll());
        }
        run.Reading = false;
    }

    if (options.ExamTimeSpan != 0
        && tally.ElapsedMs >= static_cast<std::uint32_t>(options.ExamTimeSpan) * 60000u) {
        if (!EngineStopped())
            m_speech->breakSpeech();
        OnScore();
        return;
    }

    if (EngineStopped() && m_nPauseTicks > 0) {
        --m_nPauseTicks;
        return;
    }

    const bool mayRead = !(!run.Scored && options.WaitUser) && EngineStopped();
    if (mayRead && m_cursor.position < m_strExamText.size()) {
        ReadNextSentence();
        return;
    }

    if (!m_bFinished && m_cursor.position >= m_strExamText.size() && EngineStopped()) {
        SetHint(textsOf(m_kind).endOfText);
        m_score->setEnabled(true);
        m_bFinished = true;
    }
}

void CDictationDlg::ReadNextSentence()
{
    const TestOptions& options = testOptions();
    RunState& run = runState();
    m_speech->breakSpeech();
    if (!run.Reading) {
        if (options.WaitUser)
            SetHint(QString());
        run.Reading = true;
        m_nPauseTicks = options.SpeechLevel <= 4 ? 2 : 1;
    }
    m_strCurrentSentence = session::NextSentence(m_cursor, m_strExamText, m_kind, options.ShowTextFlag);
    m_strCurrentSentence
        = session::NormaliseExamSentence(m_strCurrentSentence, session::NumeralSetOf(m_kind));
    run.Pending += m_strCurrentSentence;

    std::string speech = session::TrimForSpeech(m_strCurrentSentence, m_kind);
    if (IsBig() && speech.empty())
        return; // nothing to say: the display and Scored stay as they are
    if (!m_bSilent) {
        const int result = m_speech->textOut(speech.data());
        m_bTextRefused = result < 0;
        m_speech->showLastError(result);
    }
    ShowTopicText();
    run.Scored = false;
}

void CDictationDlg::ShowTopicText()
{
    switch (testOptions().ShowTextFlag) {
        case 1:
            m_examEdit->setPlainText(
                platform::fromCp950(std::string_view(scoreTally().SpokenText + runState().Pending)));
            break;
        case 2: {
            m_cursor.heads += platform::utf8ToCp950("…\r\n");
            m_examEdit->setPlainText(platform::fromCp950(std::string_view(m_cursor.heads)));
            break;
        }
        default:
            return;
    }
    scrollToEnd(m_examEdit);
}

void CDictationDlg::OnScore()
{
    const TestOptions& options = testOptions();
    ScoreTally& tally = scoreTally();
    RunState& run = runState();
    const platform::Clock& clock = platform::currentClock();

    const std::int64_t now = clock.time();
    m_ansEdit->setEnabled(false);
    m_timer.stop();
    if (EngineStopped() || !options.WaitUser)
        m_ansEdit->PressEnter();
    if (!options.WaitUser && !run.Pending.empty())
        ScoreRemainder(now);

    const std::int64_t elapsedSeconds = now - tally.StartTime;
    if (IsBig()) {
        m_elapsed->setText(twoDigitSpan(elapsedSeconds));
    } else {
        const std::uint32_t ms = clock.tickCount() - tally.StartTick;
        m_elapsed->setText(QString::asprintf("%d'%d\"", static_cast<int>(ms / 60000 % 60),
                                             static_cast<int>(ms / 1000 % 60)));
    }
    // With no time limit there is nothing left to count down.
    if (options.ExamTimeSpan != 0)
        m_remaining->setText(twoDigitSpan(
            std::max<std::int64_t>(0, std::int64_t {options.ExamTimeSpan} * 60 - elapsedSeconds)));
    m_speech->breakSpeech();
    if (options.ExamTimeSpan != 0 && elapsedSeconds / 60 == options.ExamTimeSpan)
        platform::messageBox(QStringLiteral("您的測驗時間結束。"), QStringLiteral("Vellora"));
    done(IDOK);
}

// The text read in a no-wait run and never typed: all of it counts as read and missing,
// except the sentence still being read, which counts as neither.
void CDictationDlg::ScoreRemainder(std::int64_t now)
{
    ScoreTally& tally = scoreTally();
    std::string& pending = runState().Pending;
    std::string current = m_strCurrentSentence;
    while (!pending.empty() && !current.empty() && pending.back() == current.back()) {
        pending.pop_back();
        current.pop_back();
    }
    const int missing = m_scoring->OnGetWordCount(pending);
    if (missing == 0)
        return;
    pending = session::WrapTranscript(session::StripControls(pending), 8);
    tally.Read += missing;
    tally.Missing += missing;
    const std::int64_t elapsed = now - tally.LastMarkTime;
    tally.LastMarkTime = now;
    tally.Detail += RemainderBlock(pending, missing, elapsed);
}
