#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    int exitCode = 0;     // the status as the shell sees it (0..255), or -signal
    std::string output;   // everything written to standard output
    std::string errors;   // everything written to standard error
};

// Runs body in a forked child with the given standard input, captures its output and
// exit status. A body that returns normally exits with 0.
ChildResult runInChild(const std::function<void()>& body, const std::string& input = "");

// Runs a program (argv[0] is the path) in a child with the given working directory,
// standard input and extra environment entries ("NAME=value").
ChildResult runProgram(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::string& input = "", const std::vector<std::string>& environment = {},
                       int timeoutSeconds = 60);
