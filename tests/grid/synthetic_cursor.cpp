// Installs the synthetic cursor for the whole test program, once the application exists.
#include "grid/synthetic_cursor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<SyntheticCursor> syntheticCursor;

class SyntheticCursorEnvironment : public ::testing::Environment {
public:
    void SetUp() override { syntheticCursor = std::make_unique<SyntheticCursor>(); }
    void TearDown() override { syntheticCursor.reset(); }
};

::testing::Environment* const syntheticCursorEnvironment = ::testing::AddGlobalTestEnvironment(new SyntheticCursorEnvironment);

} // namespace

SyntheticCursor* SyntheticCursor::Instance() { return syntheticCursor.get(); }

// Where every control of the test program finds the mouse: the synthetic cursor while it is
// installed, the window system's otherwise.
QPoint TCustomControl::ScreenCursorPos()
{
    const SyntheticCursor* cursor = syntheticCursor.get();
    return cursor ? cursor->Pos() : QCursor::pos();
}
