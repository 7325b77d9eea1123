// Linked into every test program: the settings CTest gives a test also hold when the program
// is started by hand from the build tree (no display needed, test data found in the checkout).
// Values already in the environment win.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("VELLUM_SOURCE_DIR", VELLUM_TEST_SOURCE_DIR, 0);
        setenv("VELLUM_BINARY_DIR", VELLUM_TEST_BINARY_DIR, 0);
    }
};

const TestEnvironment environment;

}  // namespace
