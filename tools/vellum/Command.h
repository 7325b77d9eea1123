#pragma once

#include <QStringList>

#include <functional>

// A subcommand of the `vellum` tool. Each lives in its own source file and registers itself
// with a static VellumCommand object, so adding one touches nothing else but CMakeLists.txt.
struct VellumCommand {
    using Run = std::function<int(const QStringList& args)>;
    VellumCommand(const char* name, const char* usage, Run run);
};

// Prints to standard error and returns 2 (the usage exit code).
int UsageError(const QString& message);
