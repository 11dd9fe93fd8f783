#include <gtest/gtest.h>
#include <QApplication>

#include <cstring>
#include <memory>

#ifdef RIDAROVI_TEST_VIRTUAL_DISPLAY
#include "tests/support/VirtualDisplay.h"

#if defined(__SANITIZE_ADDRESS__)
// Mesa's drivers are unloaded as the X display closes, before the leak check
// at exit: what they keep then shows without a module name, which no
// suppression can name. OpenGL test programs keep every other check of the
// address sanitizer; the code they test is the panel's, whose lists and
// buffers are freed through the context, not the heap.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif
#endif

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
#ifdef RIDAROVI_TEST_VIRTUAL_DISPLAY
    // OpenGL tests: their own X server, whatever platform the caller chose.
    std::unique_ptr<VirtualDisplay> display;
    if (!listing) {
        display = std::make_unique<VirtualDisplay>();
        if (!display->Started())
            return 1;
    }
#endif
    // Widgets run headless unless a test asks for a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
