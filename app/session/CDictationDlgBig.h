#pragma once
// The test window for screens wider than 800 pixels: the same window with larger text.
//
// Minimal test step like CDictationDlg; replaced in place by the complete large window.

#include "session/CDictationDlg.h"

class CDictationDlgBig : public CDictationDlg
{
    Q_OBJECT

public:
    explicit CDictationDlgBig(QWidget* parent = nullptr);
};
