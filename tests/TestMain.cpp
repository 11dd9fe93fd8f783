#include <gtest/gtest.h>
#include <QApplication>

#include <cstring>
#include <memory>

#ifdef RIDAROVI_TEST_VIRTUAL_DISPLAY
#include "tests/support/VirtualDisplay.h"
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
