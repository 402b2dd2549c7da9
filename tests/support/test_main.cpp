// Test entry point: a QApplication exists for every test (offscreen in CTest).
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>

int main(int argc, char** argv)
{
    // Tests never need a screen; also covers test discovery, which runs without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As in the program: a write beyond the file-size limit fails with EFBIG instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt takes LC_NUMERIC from the environment; numbers are always read and written with ".".
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
