#pragma once
// The history list as CSV (RFC 4180: comma separated, CR LF, quoted where needed), UTF-8
// with a byte-order mark so that spreadsheets read the Chinese text right. Pure logic.

#include "history/PracticeRun.h"

#include <QByteArray>
#include <vector>

QByteArray HistoryCsv(const std::vector<PracticeRun>& runs);
