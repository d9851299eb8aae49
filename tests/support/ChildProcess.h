#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    int exitCode = 0;     // the status as the shell sees it (0..255), or -signal
    std::string output;   // everything written to standard output
    std::string errors;   // everything written to standard error
};

// A child still running after this long is taken for hung and killed. Only a guard
// against hangs, never a speed limit: on a machine busy with parallel builds a child that
// opens a GL context in the sanitizer build may take many times its usual second.
inline constexpr int hungChildSeconds = 300;

// Runs body in a forked child with the given standard input, captures its output and
// exit status. A body that returns normally exits with 0. The child inherits this
// process's memory: when this process already holds a GLFW window, GLFW in the child is
// the parent's, on the parent's X connection, and the two corrupt each other's protocol
// stream (hangs, "XIO" errors). Tests whose children open windows therefore run in
// processes of their own, as ctest runs every test.
ChildResult runInChild(const std::function<void()>& body, const std::string& input = "");

// Runs a program (argv[0] is the path) in a child with the given working directory,
// standard input and extra environment entries ("NAME=value").
ChildResult runProgram(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::string& input = "", const std::vector<std::string>& environment = {},
                       int timeoutSeconds = hungChildSeconds);
