#pragma once
// The test window for screens wider than 800 pixels: the same run in a larger window with
// larger text, with its own hints, reading speeds, numerals and sentence trimming.

#include "session/CDictationDlg.h"

class CDictationDlgBig : public CDictationDlg
{
    Q_OBJECT

public:
    explicit CDictationDlgBig(QWidget* parent = nullptr);
};
