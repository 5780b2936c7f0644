#pragma once

// Runs the built varcanza-render (VARCANZA_RENDER) and keeps what it says.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace varcanza::testing {

struct ToolRun {
    int exitCode = -1; // -1: it did not finish, or crashed
    QByteArray out;
    QString err;
};

// `folder`, if given, is the working folder the tool runs in.
inline ToolRun RunRender(const QStringList& arguments, const QByteArray& input = {}, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VARCANZA_RENDER), arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    ToolRun run;
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// varcanza-render slideshow ARGUMENTS, run in `folder`.
inline ToolRun RunSlideshow(const QStringList& arguments, const QString& folder)
{
    return RunRender(QStringList{QStringLiteral("slideshow")} + arguments, {}, folder);
}

} // namespace varcanza::testing
