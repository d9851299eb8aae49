#include "FuzzInput.h"

#include "app/Fatal.h"

// The fatal-error convention's end of the process, as an exception the targets catch:
// the message and the prompt are the tests' concern (tests/test_fatal.cpp); here only
// reaching it counts, and the fuzzer goes on with the next input.
void fatalError(std::initializer_list<std::string> /*lines*/)
{
    throw FatalExit{};
}

void fatalError(const std::string& line)
{
    fatalError({line});
}
