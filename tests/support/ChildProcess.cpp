/*
 * Forks a child whose standard streams are three pipes, then gathers what it prints and how it
 * ends into one result. The two public functions differ only in what the child does after the
 * fork: call a function, or exec a program. Meanwhile the parent writes the input, polls both
 * outputs until they close or the deadline passes, and reaps the child.
 */
#include "support/ChildProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

struct Pipes {
    int in[2];
    int out[2];
    int err[2];
};

void wireChild(Pipes& p)
{
    dup2(p.in[0], STDIN_FILENO);
    dup2(p.out[1], STDOUT_FILENO);
    dup2(p.err[1], STDERR_FILENO);
    // The originals must go once copied: a child still holding p.in[1] would never see the end of
    // its own input.
    for (int fd : {p.in[0], p.in[1], p.out[0], p.out[1], p.err[0], p.err[1]})
        close(fd);
}

ChildResult collect(pid_t pid, Pipes& p, const std::string& input, int timeoutSeconds)
{
    // While the parent held a write end of out or err, reading that pipe would never reach end of
    // file.
    close(p.in[0]);
    close(p.out[1]);
    close(p.err[1]);
    if (!input.empty())
        [[maybe_unused]] auto written = write(p.in[1], input.data(), input.size());
    close(p.in[1]);

    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool outOpen = true, errOpen = true;
    char buffer[4096];
    while (outOpen || errOpen) {
        pollfd fds[2] = {{p.out[0], POLLIN, 0}, {p.err[0], POLLIN, 0}};
        // Waking every 200 ms lets the deadline be checked even when the child stays silent.
        const int ready = poll(fds, 2, 200);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        if (ready <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            bool& open = i == 0 ? outOpen : errOpen;
            // A closed, drained pipe may report POLLHUP alone; read then returns 0 and marks the
            // stream finished.
            if (!open || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0)
                open = false;
            else
                (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(n));
        }
    }
    close(p.out[0]);
    close(p.err[0]);

    int status = 0;
    waitpid(pid, &status, 0);
    // Exit status 3 gives 3; a child killed at the deadline by SIGKILL (9) gives -9.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

// Forks a child wired to fresh pipes; the child runs childBody and never returns.
ChildResult spawn(const std::function<void()>& childBody, const std::string& input, int timeoutSeconds)
{
    Pipes p{};
    if (pipe(p.in) != 0 || pipe(p.out) != 0 || pipe(p.err) != 0)
        return {-1, "", "pipe failed"};
    // Text still buffered here would be copied by fork and show up in the child's captured output.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        wireChild(p);
        childBody();
        std::fflush(stdout);
        std::fflush(stderr);
        // Skips the exit handlers and static destructors inherited from the parent; it need not
        // flush stdio, hence the flushes before it.
        std::_Exit(0);
    }
    return collect(pid, p, input, timeoutSeconds);
}

} // namespace

ChildResult runInChild(const std::function<void()>& body, const std::string& input)
{
    return spawn(body, input, hungChildSeconds);
}

ChildResult runProgram(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::string& input, const std::vector<std::string>& environment, int timeoutSeconds)
{
    return spawn(
        [&] {
            if (chdir(workingDirectory.c_str()) != 0)
                std::_Exit(127);
            // putenv keeps the pointer itself, so the strings must live until execv.
            for (const std::string& entry : environment)
                putenv(const_cast<char*>(entry.c_str()));
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            std::_Exit(127);
        },
        input, timeoutSeconds);
}
