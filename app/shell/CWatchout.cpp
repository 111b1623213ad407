#include "shell/CWatchout.h"

#include "platform/ui/ChineseFont.h"
#include "ui_CWatchout.h"

CWatchout::CWatchout(QWidget* parent)
    : ModalDialog(parent)
    , m_strNotes(NotesText())
    , m_ui(std::make_unique<Ui::CWatchout>())
{
    m_ui->setupUi(this);
    m_ui->notesText->setFont(platform::mingFont(16, 400));
    m_ui->notesText->setPlainText(m_strNotes);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CWatchout::accept);
}

CWatchout::~CWatchout() = default;

QString CWatchout::NotesText()
{
    static const char16_t* const lines[] = {
        u"「每句等待」方式測驗注意事項：",
        u"１、每句打完請按Enter，電腦才會朗讀下一句，同時將「輸入區」先行",
        u"　　計分。該句沒有朗讀完時，您如果先按Enter是無效的，必須朗讀完",
        u"　　按才有效。",
        u"２、「每句等待」模式，打字慢快都適用。如果您打字較慢，您仍然可",
        u"　　以將朗讀速度調快，若您選擇每分鐘160字朗讀速度，則您實際打字",
        u"　　速度每分鐘30～160字時都適用。",
        u"",
        u"「不等待」方式測驗請注意事項：",
        u"１、因為測驗題中重複出現的2字～4字詞彙數量頗多，如果您測驗時，",
        u"　　喜歡會跳字詞打字，或容易錯字或漏字，為了避免電腦誤判，我們",
        u"　　強烈建議您使用「每句等待」模式。如果您打字速度很快（每分",
        u"　　140字以上），測驗時錯字或漏字機率也很低，才建議您用「不等待",
        u"　　」模式，否則「每句等待」模式比較適合。",
        u"２、每句打完請按Enter，讓電腦將輸入區文字先行計分。",
        u"３、如果您打字跟不上朗讀速度，請儘量打完一整句，如果您一句打不",
        u"　　完整，請務必連續輸入三個以上的正確字，然後按Enter跳打新句",
        u"　　子。",
        u"４、如果您剛開始打字，或是您已經跳句，或是您有連續多個漏字或錯",
        u"　　字（超過9個以上），請務必連續輸入三個以上的正確字，讓電腦",
        u"　　知道您正在輸入哪一段。",
    };
    QString text;
    for (const char16_t* line : lines) {
        text += QString::fromUtf16(line) + QStringLiteral("\r\n");
    }
    return text;
}
