#pragma once

#include <initializer_list>
#include <string>

// Ends the process after a failure the game cannot continue from: every line goes to
// standard output (flushed), then the ENTER prompt, one character is read from standard
// input (end of input counts, so a game started without a terminal never hangs) and the
// process exits with status -1.
[[noreturn]] void fatalError(std::initializer_list<std::string> lines);
[[noreturn]] void fatalError(const std::string& line);
