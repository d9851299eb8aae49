// The installed launcher (dist/duskhall.sh as configured by the build) against a stand-in
// game, one row of the table below per situation a player's machine can be in. Every row
// starts from a fresh home and a fresh install tree holding the launcher, a small data
// folder and the stand-in game (StandinGame.c), which reports the folder it runs in, what
// each assets/ entry links to and the settings it reads, and can end as the game does: a
// fatal message, or no sound device. A stand-in dialog command on the path records what
// the player would be shown. No row waits on time.
//
// Starting a process is the whole cost of such a test, and on a slow virtual machine a
// shell's fork costs milliseconds. So the table is a program: the rows run side by side in
// threads, every file is made and read by the program itself, and the launcher is started
// by posix_spawn, which does not copy this process. The processes left are the launcher's
// own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- files -------------------------------------------------------------------------------

// The whole file, or "" when there is none.
std::string textOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text without its last newline, as a message shows it.
std::string shown(const fs::path& path)
{
    std::string text = textOf(path);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::vector<std::string> linesOf(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream text(textOf(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

bool hasLine(const fs::path& path, const std::string& wanted)
{
    const std::vector<std::string> lines = linesOf(path);
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

bool hasText(const fs::path& path, const std::string& wanted)
{
    return textOf(path).find(wanted) != std::string::npos;
}

int countLines(const fs::path& path, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : linesOf(path))
        count += line.starts_with(prefix);
    return count;
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool present(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string linkTarget(const fs::path& path)
{
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

bool isEmptyFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_empty(path, error);
}

// The *.log files of FOLDER in name order, as the shell's glob gives them.
std::vector<fs::path> logsIn(const fs::path& folder)
{
    std::vector<fs::path> logs;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".log")
            logs.push_back(entry.path());
    std::sort(logs.begin(), logs.end());
    return logs;
}

// Every path below FOLDER with its type, mode and link target; a folder left as it was
// lists the same.
std::string listing(const fs::path& folder)
{
    std::vector<std::string> lines;
    auto describe = [&](const fs::path& path) {
        const fs::file_status status = fs::symlink_status(path);
        const char type = fs::is_symlink(status) ? 'l' : fs::is_directory(status) ? 'd' : 'f';
        std::ostringstream line;
        line << path.string() << ' ' << type << ' ' << std::oct << static_cast<unsigned>(status.permissions())
             << ' ' << linkTarget(path);
        lines.push_back(line.str());
    };
    describe(folder);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        describe(entry.path());
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

void setWritable(const fs::path& path, bool writable)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove);
}

// Every folder below PATH writable again, so that it can be removed.
void makeTreeWritable(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error)))
        return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
        makeTreeWritable(entry.path());
}

// --- the install every row copies ------------------------------------------------------

struct Table {
    fs::path scratch;
    fs::path system;       // links to the commands a launcher may use
    fs::path dialogBin;    // the usual dialog tool, zenity
    fs::path noDialogs;
    fs::path onlyKdialog;
    fs::path onlyXmessage;
    fs::path installTemplate;
    fs::path setpriv; // starts a command as another user; used when this program is root
};

void makeExecutable(const fs::path& path, const std::string& text)
{
    writeFile(path, text);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// The first PATH entry holding NAME.
fs::path onPath(const std::string& name)
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return fs::path(folder) / name;
    return {};
}

Table makeTable()
{
    Table table;
    std::string pattern = (fs::temp_directory_path() / "duskhall-launcher-table.XXXXXX").string();
    table.scratch = mkdtemp(pattern.data());
    table.system = table.scratch / "system";
    table.dialogBin = table.scratch / "dialog-bin";
    table.noDialogs = table.scratch / "no-dialogs";
    table.onlyKdialog = table.scratch / "only-kdialog";
    table.onlyXmessage = table.scratch / "only-xmessage";
    table.installTemplate = table.scratch / "template";
    table.setpriv = onPath("setpriv");
    // A row played by an unprivileged player reaches its own folder through this one.
    fs::permissions(table.scratch, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    const fs::path tools = table.scratch / "tools";
    for (const fs::path& folder : {tools, table.system, table.dialogBin, table.noDialogs, table.onlyKdialog,
                                   table.onlyXmessage})
        fs::create_directories(folder);

    // Each dialog tool records what it was asked to show.
    for (const std::string tool : {"zenity", "kdialog", "xmessage"})
        makeExecutable(tools / tool, "#!/bin/sh\n{ echo \"" + tool +
                                         "\"; printf \"%s\\n\" \"$@\"; echo \"--- end\"; } >>\"$DIALOG_RECORD\"\n");
    fs::create_symlink(tools / "zenity", table.dialogBin / "zenity");
    fs::create_symlink(tools / "kdialog", table.onlyKdialog / "kdialog");
    fs::create_symlink(tools / "xmessage", table.onlyXmessage / "xmessage");
    // The commands a launcher may use, and no dialog tool that the machine itself has.
    for (const char* command : {"sh", "cat", "cp", "sort", "chmod", "date", "dirname", "find", "flock", "ln", "ls",
                                "mkdir", "mktemp", "mv", "readlink", "rm", "rmdir", "sed", "tail", "tee"}) {
        const fs::path found = onPath(command);
        if (!found.empty())
            fs::create_symlink(found, table.system / command);
    }

    // The install: the launcher, the stand-in and a small data folder, laid out as the
    // build was configured (plain or games layout).
    const fs::path prefix = table.installTemplate / "prefix";
    const fs::path data = prefix / DUSKHALL_INSTALL_DATADIR / "assets";
    fs::create_directories(prefix / DUSKHALL_INSTALL_BINDIR);
    fs::create_directories(prefix / DUSKHALL_INSTALL_GAMEDIR);
    fs::create_directories(data / "shaders");
    fs::create_directories(data / "gui");
    fs::create_directories(table.installTemplate / "home");
    fs::create_directories(table.installTemplate / "tmp");
    fs::copy_file(DUSKHALL_STAGED_LAUNCHER, prefix / DUSKHALL_INSTALL_BINDIR / "duskhall");
    fs::copy_file(DUSKHALL_STANDIN_GAME, prefix / DUSKHALL_INSTALL_GAMEDIR / "duskhall");
    for (const char* program : {DUSKHALL_INSTALL_BINDIR, DUSKHALL_INSTALL_GAMEDIR})
        fs::permissions(prefix / program / "duskhall", fs::perms::owner_exec, fs::perm_options::add);
    writeFile(data / "settings.ini", "shipped\n");
    writeFile(data / "positions.ini", "level\n");
    writeFile(data / "shaders/scene.frag", "shader\n");
    writeFile(data / "gui/font.ttf", "font\n");
    return table;
}

// --- one row ---------------------------------------------------------------------------------

// The unprivileged player: Debian's nobody and nogroup.
constexpr uid_t nobody = 65534;

struct Row {
    const Table& table;
    std::string name;
    fs::path dir, prefix, data, home, run, report, dialogs, out, err;
    fs::path dialogPath;
    std::vector<std::string> extraEnvironment;
    // Where the launcher's standard output goes: /dev/null unless a row reads it (the
    // launcher copies nothing there).
    bool keepOutput = false;
    // Started by an unprivileged player (nobody) when this program runs as root, which
    // may write any file whatever its mode: only then does a read-only file show.
    bool unprivileged = false;
    int status = 0;
    std::vector<std::string> failures;

    // A fresh install, home and report.
    Row(const Table& table, std::string rowName) : table(table), name(std::move(rowName))
    {
        dir = table.scratch / name;
        fs::copy(table.installTemplate, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        prefix = dir / "prefix";
        data = prefix / DUSKHALL_INSTALL_DATADIR / "assets";
        home = dir / "home";
        run = home / ".cache/duskhall/run";
        report = dir / "report";
        dialogs = dir / "dialogs";
        out = dir / "out";
        err = dir / "err";
        dialogPath = table.dialogBin;
    }

    void fail(const std::string& why) { failures.push_back(why); }

    // From now on the row is an unprivileged player's: the whole row is theirs, and the
    // launcher is started as them.
    void playAsUnprivileged()
    {
        unprivileged = true;
        if (geteuid() != 0)
            return;
        if (table.setpriv.empty())
            fail("no setpriv to start the launcher as an unprivileged player");
        bool given = lchown(dir.c_str(), nobody, nobody) == 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
            given = lchown(entry.path().c_str(), nobody, nobody) == 0 && given;
        if (!given)
            fail("the row's folder could not be given to the unprivileged player");
    }

    // Starts the installed launcher as a menu would: no terminal, from an unrelated folder,
    // with nothing of this program's environment but what a menu would give it.
    pid_t start(const std::vector<std::string>& arguments = {}) const
    {
        const std::string launcher = (prefix / DUSKHALL_INSTALL_BINDIR / "duskhall").string();
        std::vector<std::string> environment = {
            "PATH=" + dialogPath.string() + ":" + table.system.string(),
            "HOME=" + home.string(),
            "TMPDIR=" + (dir / "tmp").string(),
            "DISPLAY=:0",
            "REPORT=" + report.string(),
            "DIALOG_RECORD=" + dialogs.string(),
        };
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<std::string> argumentStrings = {launcher};
        std::string program = launcher;
        if (unprivileged && geteuid() == 0) {
            program = table.setpriv.string();
            argumentStrings.insert(argumentStrings.begin(), {program, "--reuid=" + std::to_string(nobody),
                                                             "--regid=" + std::to_string(nobody), "--clear-groups"});
        }
        argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& argument : argumentStrings)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, (dir / "tmp").c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, keepOutput ? out.c_str() : "/dev/null",
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Files the other rows' threads hold open stay out of the launcher.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    int finish(pid_t pid)
    {
        int waitStatus = 0;
        if (pid < 0 || waitpid(pid, &waitStatus, 0) != pid)
            return -1;
        return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    }

    void launch(const std::vector<std::string>& arguments = {}) { status = finish(start(arguments)); }

    void expectStatus(int expected)
    {
        if (status != expected)
            fail("status " + std::to_string(status) + ", expected " + std::to_string(expected) +
                 "; stderr: " + shown(err));
    }

    // The stand-in's last run was in FOLDER and saw each installed entry and SETTINGS
    // through its links.
    void sawRightFolder(const fs::path& folder, const fs::path& settings, const std::string& content)
    {
        std::string seenFolder, seenSettings;
        std::vector<std::string> entries;
        for (const std::string& line : linesOf(report)) {
            if (line.starts_with("folder ")) {
                seenFolder = line.substr(7);
                entries.clear();
            } else if (line.starts_with("settings ")) {
                seenSettings = line.substr(9);
            } else if (!line.starts_with("sound ")) {
                entries.push_back(line);
            }
        }
        // In name order, as the expected ones are.
        std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.find(' ') + 1) < b.substr(b.find(' ') + 1);
        });
        std::error_code error;
        fs::path real = fs::canonical(folder, error);
        if (error)
            real = folder;
        std::string seen = "folder " + seenFolder + "\n";
        for (const std::string& entry : entries)
            seen += entry + "\n";
        seen += "settings " + seenSettings;
        const std::string want = "folder " + real.string() + "\nl gui " + (data / "gui").string() +
                                 "\nl positions.ini " + (data / "positions.ini").string() + "\nl settings.ini " +
                                 settings.string() + "\nl shaders " + (data / "shaders").string() +
                                 "\nsettings " + content;
        if (seen != want)
            fail("the game saw\n" + seen + "\ninstead of\n" + want);
    }
};

// --- the table -------------------------------------------------------------------------------

// An unprivileged player, and an installed data folder that is read-only as a system's is:
// their copy of the settings must still be theirs to write.
void firstStart(Row& row)
{
    row.keepOutput = true;
    fs::permissions(row.data / "settings.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    row.playAsUnprivileged();
    row.launch();
    row.expectStatus(0);
    const fs::path mine = row.home / ".config/duskhall/settings.ini";
    row.sawRightFolder(row.run, mine, "shipped");
    if (shown(mine) != "shipped")
        row.fail("the player's settings are not the shipped copy");
    struct stat info {};
    if (stat(mine.c_str(), &info) != 0 || (info.st_mode & S_IWUSR) == 0 ||
        (geteuid() == 0 && info.st_uid != nobody))
        row.fail("the player's settings are not writable by the player");
    if (!hasLine(row.out, "the game ran"))
        row.fail("the game's output did not pass through: " + shown(row.out));
    if (!textOf(row.err).empty())
        row.fail("a first start said something: " + shown(row.err));
    const std::vector<fs::path> logs = logsIn(row.home / ".local/state/duskhall");
    if (logs.size() != 1 || !hasLine(logs[0], "the game ran"))
        row.fail("no log of the run in ~/.local/state/duskhall");
    if (present(row.dialogs))
        row.fail("a dialog after a good run");
}

void runFolderIsALink(Row& row)
{
    // Another folder that looks like a run folder gone wrong: links only, one of them to a
    // folder of someone else's. Written through, its links would be "repaired".
    const fs::path other = row.dir / "other";
    const fs::path theirs = row.dir / "theirs";
    fs::create_directories(other / "assets");
    fs::create_directories(theirs);
    fs::create_directories(row.home / ".cache/duskhall");
    writeFile(theirs / "scene.frag", "theirs\n");
    fs::create_symlink(theirs, other / "assets/shaders");
    fs::create_symlink(row.dir / "tmp", other / "assets/gui");
    fs::create_symlink("/nonexistent", other / "assets/stale.obj");
    fs::create_symlink(other, row.run);
    const std::string before = listing(other) + listing(theirs);
    row.launch();
    row.expectStatus(0);
    if (listing(other) + listing(theirs) != before)
        row.fail("the folder the link named was changed");
    if (!fs::is_directory(fs::symlink_status(row.run)))
        row.fail("the run folder is still not a folder of its own");
    if (linkTarget(row.home / ".cache/duskhall/run.set-aside") != other.string())
        row.fail("the link was not set aside");
    row.sawRightFolder(row.run, row.home / ".config/duskhall/settings.ini", "shipped");
    if (!hasText(row.err, "set aside"))
        row.fail("setting the folder aside went unsaid");
}

void realFolderWhereALinkBelongs(Row& row)
{
    fs::create_directories(row.run / "assets/shaders");
    writeFile(row.run / "assets/shaders/scene.frag", "wrong\n");
    fs::create_symlink(row.data / "gui", row.run / "assets/gui");
    row.launch();
    row.expectStatus(0);
    row.sawRightFolder(row.run, row.home / ".config/duskhall/settings.ini", "shipped");
    if (shown(row.home / ".cache/duskhall/run.set-aside/assets/shaders/scene.frag") != "wrong")
        row.fail("the real folder was not set aside whole");
    if (present(row.data / "shaders/shaders"))
        row.fail("a link was written into the installed shaders");
}

void readOnlyRunFolder(Row& row)
{
    const fs::path mine = row.home / ".config/duskhall/settings.ini";
    const fs::path setAside = row.home / ".cache/duskhall/run.set-aside";
    row.launch();
    setWritable(row.run / "assets", false);
    setWritable(row.run, false);
    const std::string before = listing(row.run);
    row.launch();
    row.expectStatus(0);
    row.sawRightFolder(row.run, mine, "shipped");
    if (listing(row.run) != before)
        row.fail("a right read-only folder was changed");
    if (present(setAside))
        row.fail("a right read-only folder was set aside");
    // The same folder with a wrong link: repaired where it may be written (as root), set
    // aside and made again where it may not.
    setWritable(row.run / "assets", true);
    fs::remove(row.run / "assets/shaders");
    fs::create_symlink(row.dir / "tmp", row.run / "assets/shaders");
    setWritable(row.run / "assets", false);
    row.launch();
    row.expectStatus(0);
    row.sawRightFolder(row.run, mine, "shipped");
    if (geteuid() != 0 && linkTarget(setAside / "assets/shaders") != (row.dir / "tmp").string())
        row.fail("the read-only folder with a wrong link was not set aside");
    // A read-only folder set aside earlier is replaced by the next one set aside.
    makeTreeWritable(row.home / ".cache/duskhall");
    fs::remove_all(setAside);
    fs::create_directories(setAside / "assets/old");
    fs::create_directories(row.run / "junk");
    setWritable(setAside / "assets", false);
    setWritable(setAside, false);
    row.launch();
    row.expectStatus(0);
    if (!fs::is_directory(setAside / "junk"))
        row.fail("the read-only set-aside folder was not replaced");
    row.sawRightFolder(row.run, mine, "shipped");
}

void unusableCacheFolder(Row& row)
{
    fs::create_directories(row.home / ".config/duskhall");
    writeFile(row.home / ".config/duskhall/settings.ini", "mine\n");
    writeFile(row.dir / "cache-file", "not a folder\n");
    row.extraEnvironment = {"XDG_CACHE_HOME=" + (row.dir / "cache-file").string()};
    row.launch();
    row.expectStatus(0);
    std::string privateFolder;
    for (const std::string& line : linesOf(row.report))
        if (line.starts_with("folder "))
            privateFolder = line.substr(7);
    if (!privateFolder.starts_with((row.dir / "tmp/duskhall-run.").string()))
        row.fail("the game ran in " + privateFolder + ", not a private folder");
    if (!hasLine(row.report, "settings mine"))
        row.fail("the player's own settings were not used: " + shown(row.report));
    if (!hasLine(row.report, "l settings.ini " + (row.home / ".config/duskhall/settings.ini").string()))
        row.fail("the settings link is not the player's file");
    if (!isEmptyFolder(row.dir / "tmp"))
        row.fail("the private folder was left behind");
    if (shown(row.dir / "cache-file") != "not a folder")
        row.fail("the cache file was changed");
}

void xdgFolders(Row& row)
{
    const fs::path theirs = row.dir / "config/duskhall/settings.ini";
    fs::create_directories(theirs.parent_path());
    writeFile(theirs, "from XDG_CONFIG_HOME\n");
    row.extraEnvironment = {"XDG_CACHE_HOME=" + (row.dir / "cache").string(),
                            "XDG_CONFIG_HOME=" + (row.dir / "config").string(),
                            "XDG_STATE_HOME=" + (row.dir / "state").string()};
    row.launch();
    row.expectStatus(0);
    row.sawRightFolder(row.dir / "cache/duskhall/run", theirs, "from XDG_CONFIG_HOME");
    if (logsIn(row.dir / "state/duskhall").empty())
        row.fail("no log under XDG_STATE_HOME");
    if (!isEmptyFolder(row.home))
        row.fail("the home folder was used");
    // Relative values are not XDG folders; the home's are used.
    row.extraEnvironment = {"XDG_CACHE_HOME=cache", "XDG_CONFIG_HOME=config", "XDG_STATE_HOME=state"};
    row.launch();
    row.sawRightFolder(row.run, row.home / ".config/duskhall/settings.ini", "shipped");
    // The same run folder with the settings elsewhere now: its settings link follows them.
    row.extraEnvironment = {"XDG_CONFIG_HOME=" + (row.dir / "config").string()};
    row.launch();
    row.sawRightFolder(row.run, theirs, "from XDG_CONFIG_HOME");
}

void upgrade(Row& row)
{
    writeFile(row.data / "old.obj", "old\n");
    row.launch();
    if (!hasText(row.report, "\nl old.obj "))
        row.fail("the first install's entry was not linked");
    fs::remove(row.data / "old.obj");
    writeFile(row.data / "new.obj", "new\n");
    writeFile(row.report, "");
    row.launch();
    row.expectStatus(0);
    if (hasText(row.report, "\nl old.obj"))
        row.fail("the removed entry is still linked");
    if (!hasLine(row.report, "l new.obj " + (row.data / "new.obj").string()))
        row.fail("the added entry is not linked");
    if (present(row.home / ".cache/duskhall/run.set-aside"))
        row.fail("an upgrade set the folder aside");
}

// Two starts racing over one folder: without the lock one of them loses the race in most
// tries, not all, so the race is run several times over.
constexpr int raceTries = 4;

void twoStartsAtOnce(Row& row)
{
    fs::create_directories(row.home / ".cache/duskhall");
    for (int attempt = 0; attempt < raceTries; ++attempt) {
        const fs::path elsewhere = row.dir / ("elsewhere" + std::to_string(attempt));
        fs::create_directories(elsewhere);
        fs::remove_all(row.run);
        fs::remove_all(row.home / ".cache/duskhall/run.set-aside");
        fs::create_symlink(elsewhere, row.run);
        writeFile(row.report, "");
        const pid_t first = row.start();
        const pid_t second = row.start();
        row.finish(first);
        row.finish(second);
        if (countLines(row.report, "folder ") != 2)
            row.fail("not both games ran: " + shown(row.report));
        for (const std::string& line : linesOf(row.report)) {
            if (!line.starts_with("folder "))
                continue;
            const std::string folder = line.substr(7);
            if (folder != row.run.string() && folder != (row.home / ".cache/duskhall/run.set-aside").string())
                row.fail("a game ran in " + folder);
        }
        if (countLines(row.report, "l ") != 8)
            row.fail("a game did not see every link: " + shown(row.report));
        if (!isEmptyFolder(elsewhere))
            row.fail("something was written into the linked folder");
    }
    // Two first starts: both make the folders, one fills them, and neither sets aside
    // what the other made.
    for (int attempt = 0; attempt < raceTries; ++attempt) {
        const fs::path cache = row.dir / ("cache" + std::to_string(attempt));
        row.extraEnvironment = {"XDG_CACHE_HOME=" + cache.string()};
        writeFile(row.report, "");
        const pid_t third = row.start();
        const pid_t fourth = row.start();
        const int thirdStatus = row.finish(third);
        const int fourthStatus = row.finish(fourth);
        if (thirdStatus != 0 || fourthStatus != 0)
            row.fail("two first starts ended with " + std::to_string(thirdStatus) + " and " +
                     std::to_string(fourthStatus));
        if (countLines(row.report, "folder " + (cache / "duskhall/run").string()) != 2 ||
            countLines(row.report, "l ") != 8)
            row.fail("two first starts did not both run in the new folder with every link: " + shown(row.report));
        if (present(cache / "duskhall/run.set-aside"))
            row.fail("one of two first starts set the other's folder aside");
    }
}

void arguments(Row& row)
{
    const std::string usage = "usage: duskhall [--help | --version]";
    row.keepOutput = true;
    row.launch({"--help"});
    row.expectStatus(0);
    if (!hasLine(row.out, usage))
        row.fail("--help: " + shown(row.out));
    row.launch({"--version"});
    row.expectStatus(0);
    // "duskhall" and a version: a digit, then digits and dots.
    const std::string version = shown(row.out);
    const std::string number = version.starts_with("duskhall ") ? version.substr(9) : "";
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(number[0])) ||
        number.find_first_not_of("0123456789.") != std::string::npos)
        row.fail("--version: " + version);
    const std::vector<std::vector<std::string>> refused = {
        {"--fullscreen"}, {"-x"}, {""}, {"--help", "--version"}, {"--version", "now"}};
    for (const std::vector<std::string>& arguments : refused) {
        row.launch(arguments);
        row.expectStatus(2);
        if (!hasLine(row.err, usage))
            row.fail("'" + arguments[0] + "': no usage line: " + shown(row.err));
    }
    if (present(row.report))
        row.fail("the game was started with an argument");
    if (present(row.home / ".cache"))
        row.fail("an argument answered still made the run folder");
}

void fatalErrorWithoutTerminal(Row& row)
{
    const std::string message = "Failed to compile shader assets/shaders/scene.frag:";
    const fs::path state = row.home / ".local/state/duskhall";
    row.extraEnvironment = {"STANDIN=fatal"};
    row.launch();
    row.expectStatus(255);
    std::vector<fs::path> logs = logsIn(state);
    const fs::path log = logs.empty() ? fs::path() : logs[0];
    if (!hasLine(log, message))
        row.fail("the log lacks the message: " + shown(log));
    const std::vector<std::string> shownDialog = linesOf(row.dialogs);
    if (shownDialog.empty() || shownDialog[0] != "zenity")
        row.fail("no dialog: " + shown(row.dialogs));
    if (!hasLine(row.dialogs, "--error"))
        row.fail("not an error dialog");
    if (!hasLine(row.dialogs, message))
        row.fail("the dialog lacks the message");
    if (hasText(row.dialogs, "Press ENTER"))
        row.fail("the dialog asks for ENTER");
    if (log.empty() || !hasText(row.dialogs, log.string()))
        row.fail("the dialog does not name the log");
    // The message names the shader as the game opened it; the dialog says where that is.
    if (!hasLine(row.dialogs, "Files named assets/... are in " + row.data.string() + "; assets/settings.ini is " +
                                  (row.home / ".config/duskhall/settings.ini").string() + "."))
        row.fail("the dialog does not say where the game's files are: " + shown(row.dialogs));
    // Without any dialog tool the log is left and the status stays.
    fs::remove(row.dialogs);
    row.dialogPath = row.table.noDialogs;
    row.launch();
    row.expectStatus(255);
    if (present(row.dialogs))
        row.fail("a dialog tool was found where there is none");
    if (logsIn(state).size() != 2)
        row.fail("the second run left no log");
    // Each tool as the only one there.
    for (const auto& [tool, folder] : {std::pair{"kdialog", row.table.onlyKdialog},
                                       std::pair{"xmessage", row.table.onlyXmessage}}) {
        fs::remove(row.dialogs);
        row.dialogPath = folder;
        row.launch();
        const std::vector<std::string> record = linesOf(row.dialogs);
        if (record.empty() || record[0] != tool)
            row.fail(std::string(tool) + " was not used");
    }
}

void noSoundDevice(Row& row)
{
    row.extraEnvironment = {"STANDIN=nosound"};
    row.launch();
    row.expectStatus(0);
    if (countLines(row.report, "sound ") != 2 || !hasLine(row.report, "sound null"))
        row.fail("not started again with the null back end: " + shown(row.report));
    if (!hasText(row.err, "without sound"))
        row.fail("no notice on standard error");
    // The notice's dialog does not hold up the game; it comes up beside it, so it may still
    // be on its way. Only a guard: the dialog is there at once unless the machine stalls.
    for (int tries = 0; tries < 3000 && !hasText(row.dialogs, "--- end"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!hasLine(row.dialogs, "--info") || !hasText(row.dialogs, "without sound"))
        row.fail("no notice dialog: " + shown(row.dialogs));
    // Told to use the null back end and still failing, it is not started a third time.
    writeFile(row.report, "");
    row.extraEnvironment = {"STANDIN=nosound", "ALSOFT_DRIVERS=null"};
    row.launch();
    if (countLines(row.report, "sound ") != 1)
        row.fail("started again though the null back end was asked for");
}

// A game that ends with status 1 for another reason than the sound (Xlib's status when
// the window manager kills the window) is not started again, silent, as if it had no
// sound device; it ended with an error, and the player is told so.
void killedByTheWindowManager(Row& row)
{
    row.extraEnvironment = {"STANDIN=killed"};
    row.launch();
    row.expectStatus(1);
    if (countLines(row.report, "sound ") != 1)
        row.fail("started again: " + shown(row.report));
    if (hasText(row.err, "without sound") || hasText(row.dialogs, "without sound"))
        row.fail("told about a sound device: " + shown(row.err) + shown(row.dialogs));
    if (!hasLine(row.dialogs, "--error") || !hasText(row.dialogs, "X connection to :0 broken"))
        row.fail("no error dialog with the game's message: " + shown(row.dialogs));
}

void playersGamepadMappings(Row& row)
{
    // The install ships mappings, and the player has their own beside their settings.
    writeFile(row.data / "gamecontrollerdb.txt", "installed\n");
    const fs::path mine = row.home / ".config/duskhall/gamecontrollerdb.txt";
    fs::create_directories(mine.parent_path());
    writeFile(mine, "mine\n");
    row.launch();
    row.expectStatus(0);
    if (!hasLine(row.report, "l gamecontrollerdb.txt " + mine.string()))
        row.fail("the player's mappings are not linked: " + shown(row.report));
    // Right as it is: a read-only run folder is used unchanged on the next start.
    setWritable(row.run / "assets", false);
    setWritable(row.run, false);
    const std::string before = listing(row.run);
    writeFile(row.report, "");
    row.launch();
    row.expectStatus(0);
    if (listing(row.run) != before || present(row.home / ".cache/duskhall/run.set-aside"))
        row.fail("a run folder with the player's mappings was not taken as right");
    if (!hasLine(row.report, "l gamecontrollerdb.txt " + mine.string()))
        row.fail("the player's mappings are not linked on the next start");
}

void lastRunsKept(Row& row)
{
    const fs::path state = row.home / ".local/state/duskhall";
    fs::create_directories(state);
    for (int i = 1; i <= 6; ++i)
        writeFile(state / ("20260101-00000" + std::to_string(i) + "-000000000-1" + std::to_string(i) + ".log"),
              "run " + std::to_string(i) + "\n");
    row.launch();
    const std::vector<fs::path> logs = logsIn(state);
    if (logs.size() != 5)
        row.fail(std::to_string(logs.size()) + " logs kept, expected 5");
    if (present(state / "20260101-000001-000000000-11.log") || present(state / "20260101-000002-000000000-12.log") ||
        !present(state / "20260101-000003-000000000-13.log"))
        row.fail("not the newest runs kept");
    if (logs.size() != 5 || !hasLine(logs[4], "the game ran"))
        row.fail("this run's log is not the newest");
}

struct Case {
    const char* name;
    void (*body)(Row&);
};

const Case situations[] = {
    {"first-start", firstStart},
    {"run-folder-is-a-link", runFolderIsALink},
    {"real-folder-where-a-link-belongs", realFolderWhereALinkBelongs},
    {"read-only-run-folder", readOnlyRunFolder},
    {"unusable-cache-folder", unusableCacheFolder},
    {"xdg-folders", xdgFolders},
    {"upgrade", upgrade},
    {"two-starts-at-once", twoStartsAtOnce},
    {"arguments", arguments},
    {"fatal-error-without-terminal", fatalErrorWithoutTerminal},
    {"no-sound-device", noSoundDevice},
    {"killed-by-the-window-manager", killedByTheWindowManager},
    {"last-runs-kept", lastRunsKept},
    {"players-gamepad-mappings", playersGamepadMappings},
};

} // namespace

// Every row at once: each has its own tree, and none waits on another.
TEST(Launcher, EverySituationOfAPlayersFolders)
{
    const Table folders = makeTable();
    std::vector<Row> rows;
    rows.reserve(std::size(situations));
    for (const Case& situation : situations)
        rows.emplace_back(folders, situation.name);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < rows.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                situations[i].body(rows[i]);
            } catch (const std::exception& error) {
                rows[i].fail(std::string("stopped: ") + error.what());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const Row& row : rows)
        for (const std::string& failure : row.failures)
            ADD_FAILURE() << "[" << row.name << "] " << failure;
    makeTreeWritable(folders.scratch);
    fs::remove_all(folders.scratch);
}
