#pragma once

// Runs a built program to its end and collects what it wrote, for the tests that speak Qt's
// strings; the program runs as a ChildProcess like every other the tests start.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tvktest/child_process.h"

namespace tvktest {

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not end normally within 30 seconds
    QByteArray output;
    QString errorOutput;
};

// This program's environment without what would give a child a display: no DISPLAY, no
// WAYLAND_DISPLAY, no QT_QPA_PLATFORM.
inline QProcessEnvironment EnvironmentWithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

// Runs `program` with `arguments` in `folder` (the current one when empty), feeding it `input`
// on standard input.
inline ProgramRun RunProgram(
    const QString& program, const QStringList& arguments, const QString& folder = {},
    const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    std::vector<std::string> command{program.toStdString()};
    for (const QString& argument : arguments) command.push_back(argument.toStdString());
    ChildOptions options;
    options.folder = folder.toStdString();
    options.input = input.toStdString();
    options.environment.emplace();
    for (const QString& variable : environment.toStringList()) {
        options.environment->push_back(variable.toStdString());
    }

    ChildProcess child(command, options);
    if (!child.Started()) return {};
    const std::optional<int> exitCode = child.RunToEnd(std::chrono::seconds(30));
    return {exitCode.value_or(-1), QByteArray::fromStdString(child.Output()),
            QString::fromLocal8Bit(child.Errors())};
}

}  // namespace tvktest
