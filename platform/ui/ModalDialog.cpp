#include "platform/ui/ModalDialog.h"

namespace platform {

ModalDialog::ModalDialog(QWidget* parent)
    : QDialog(parent)
{ }

} // namespace platform
