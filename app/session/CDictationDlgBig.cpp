#include "session/CDictationDlgBig.h"

CDictationDlgBig::CDictationDlgBig(QWidget* parent)
    : CDictationDlg(session::DictationWindowKind::Large, parent)
{ }
