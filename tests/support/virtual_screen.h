#pragma once
// Starting a program on a virtual X server (xvfb-run) from a test, wherever the test runs.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace test_support {

// Starts command under xvfb-run with a screen of the given geometry ("1280x1024x24"), in
// folder, which becomes the working folder of xvfb-run and the program. xvfb-run hands the
// path of its authority file to the X server unquoted, so a path with a blank (a temporary
// folder named so) leaves the program without a display; the file is therefore named
// relative to folder, where it stays until the folder goes.
inline void StartOnVirtualScreen(QProcess& process, const QString& xvfbRun, const QString& folder,
                                 const QString& screen, const QStringList& command)
{
    process.setWorkingDirectory(folder);
    process.start(xvfbRun, QStringList{QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("Xauthority"),
                                       QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen}
                               + command);
}

} // namespace test_support
