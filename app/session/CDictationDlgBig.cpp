#include "session/CDictationDlgBig.h"

CDictationDlgBig::CDictationDlgBig(QWidget* parent)
    : CDictationDlg(16, parent)
{ }
