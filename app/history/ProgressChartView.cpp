#include "history/ProgressChartView.h"

#include "platform/OptionalModule.h"

ProgressChartView* CreateProgressChart(QWidget* parent, QString& error)
{
    static platform::OptionalModule module {QString::fromLatin1(kChartModuleFile)};
    const auto create
        = reinterpret_cast<CreateProgressChartFunction>(module.resolve(kCreateProgressChartEntry));
    if (!create) {
        error = QStringLiteral("無法載入圖表模組 %1，不顯示練習進度圖。\n%2")
                    .arg(module.fileName(), module.errorText());
        return nullptr;
    }
    error.clear();
    return create(parent);
}
