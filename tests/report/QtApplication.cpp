// One offscreen QApplication for every test of this program.
#include "tests/shell/QtApp.h"

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
