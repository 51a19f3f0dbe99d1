#pragma once

// Runs a built program to its end and collects what it wrote.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tvktest {

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not end normally
    QByteArray output;
    QString errorOutput;
};

// Runs `program` with `arguments` in `folder` (the current one when empty), feeding it `input`
// on standard input.
inline ProgramRun RunProgram(
    const QString& program, const QStringList& arguments, const QString& folder = {},
    const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

}  // namespace tvktest
