/*
 * Builds level objects in forked child processes and turns what each child prints into one result
 * per job. The parent starts a child at a given job index; the child builds from there to the last
 * job, marking the start and end of each on its standard output, which is a pipe. If the child
 * ends inside a job, the parent marks that job fatal and forks another child from the job after
 * it. Results not reached this way keep checked false.
 */
#include "tools/levelcheck/ModelCheck.h"

#include "app/Globals.h"
#include "app/Physics.h"
#include "level/SceneAssembly.h"
#include "render/Shader.h"
#include "support/HiddenGlContext.h"
#include "world/ButtonPanel.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"
#include "world/NoCollision3D.h"

#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The child's report, one line each, between the game's own lines:
//   "#start N", the game's lines for job N, then "#done N" or "#bare N" (no collider).
//   "#nogl" when no context could be opened; "#programs" before the scene's programs.
constexpr const char* pressEnterLine = "Press ENTER to close this window.";

// Flushed line by line because the child can die in the next constructor, and a marker still in
// the buffer would be lost with it.
void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Only for these jobs is a null shape reported as "#bare"; other jobs end in "#done" whatever
// their shape.
bool scenery(const ModelJob& job)
{
    return job.kind == ModelJob::Kind::Generic && (job.type == 9 || job.type == 6);
}

[[noreturn]] void runJobs(const std::vector<ModelJob>& jobs, size_t first)
{
    if (openHiddenGlContext(64, 64, "duskhall_levelcheck") == nullptr) {
        say("#nogl");
        std::_Exit(0);
    }
    initPhysics();
    say("#programs");
    const auto shader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    say("#programs done");
    for (size_t i = first; i < jobs.size(); ++i) {
        const ModelJob& job = jobs[i];
        say("#start " + std::to_string(i));
        Object3D* made = nullptr;
        switch (job.kind) {
        case ModelJob::Kind::Generic:
            // Both globals are reset per job; otherwise, when createObject adds nothing,
            // objects.back() would be an earlier job's object.
            sectionPrototype = nullptr;
            objects.clear();
            createObject(job.paths[0], job.type, Pose(), shader);
            made = objects.empty() ? nullptr : objects.back();
            break;
        case ModelJob::Kind::PartCopy:
            made = new NoCollision3D(job.paths[0].c_str(), Pose(), shader);
            break;
        case ModelJob::Kind::ElectricBox:
            made = new ElectricBox(job.paths[0].c_str(), Pose(), shader);
            break;
        case ModelJob::Kind::ButtonPanel:
            made = new ButtonPanel(job.paths[0].c_str(), Pose(), shader);
            break;
        case ModelJob::Kind::ElevatorDoors:
            made = new ElevatorDoor(job.paths[0].c_str(), job.paths[1].c_str(), Pose(), shader);
            break;
        }
        const bool bare = scenery(job) && made != nullptr && made->shape == nullptr;
        say((bare ? "#bare " : "#done ") + std::to_string(i));
    }
    // _Exit skips the exit handlers and static destructors the child inherited through fork.
    std::_Exit(0);
}

struct ChildRun {
    std::string output;
    int status = 0;
};

// If pipe or fork fails, the output stays empty and the status 0, so the caller finds no markers
// and leaves the jobs unchecked.
ChildRun runChild(const std::vector<ModelJob>& jobs, size_t first)
{
    ChildRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    // Text still buffered here would be copied into the child and come out in its pipe.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // No terminal to wait on: the game's ENTER prompt reads end of input at once.
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDERR_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        runJobs(jobs, first);
    }
    // The parent must drop its own write end, or read would never see end of file.
    close(out[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    // Waiting comes after reading to the end: a child blocked on a full pipe would never exit.
    if (pid > 0)
        waitpid(pid, &run.status, 0);
    return run;
}

} // namespace

std::vector<ModelResult> buildModels(const std::vector<ModelJob>& jobs, std::string& scenePrograms)
{
    std::vector<ModelResult> results(jobs.size());
    size_t first = 0;
    while (first < jobs.size()) {
        const ChildRun run = runChild(jobs, first);
        std::istringstream lines(run.output);
        std::string line;
        long current = -1;
        bool inPrograms = false;
        std::vector<std::string> programLines;
        // Stays at the end unless a job was cut short. With 5 jobs and a child that dies in job 2,
        // next becomes 3 and the second child builds 3 and 4.
        size_t next = jobs.size(); // where the next child starts
        while (std::getline(lines, line)) {
            if (line == "#nogl")
                return results; // nothing checked
            if (line == "#programs") {
                inPrograms = true;
            } else if (line == "#programs done") {
                inPrograms = false;
            } else if (line.rfind("#start ", 0) == 0) {
                current = std::stol(line.substr(7));
            } else if (line.rfind("#done ", 0) == 0 || line.rfind("#bare ", 0) == 0) {
                ModelResult& r = results[size_t(current)];
                r.checked = true;
                r.withoutCollider = line[1] == 'b';
                current = -1;
            } else if (line != pressEnterLine) {
                if (inPrograms)
                    programLines.push_back(line);
                else if (current >= 0)
                    results[size_t(current)].messages.push_back(line);
            }
        }
        // The child ended while making the shader programs. Another child would meet the same
        // fault, so no more are started.
        if (inPrograms) {
            for (const std::string& l : programLines)
                scenePrograms += (scenePrograms.empty() ? "" : " ") + l;
            if (scenePrograms.empty())
                scenePrograms = "the scene's shader programs could not be made";
            return results;
        }
        if (current >= 0) {
            // The job the child was building when it ended: the game would have ended there.
            ModelResult& r = results[size_t(current)];
            r.checked = true;
            r.fatal = true;
            // A normal exit with status 255, which is what exit(-1) gives, counts as the game's
            // own fatal end; a signal or another status counts as a crash.
            r.crashed = !(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 255);
            next = size_t(current) + 1;
        }
        first = next;
    }
    return results;
}
