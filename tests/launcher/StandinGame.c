/*
 * A stand-in for the game in the launcher's test: it reports the folder it runs in, what
 * each assets/ entry is (and links to) and the first line of the settings it reads, then
 * ends as the game can: normally, with a fatal message, without a sound device, or closed by
 * the window system (status 1 too, without the sound library's line).
 *
 * One small program rather than a script: the launcher's test starts the game a few dozen
 * times, and a script that lists a folder is two processes where this is one.
 *
 * Environment: REPORT (the file the report is appended to), STANDIN (ok, fatal, nosound or
 * killed) and ALSOFT_DRIVERS (null means the game was started without sound).
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { reportCapacity = 64 * 1024 };

typedef struct {
    char text[reportCapacity];
    size_t length;
} Report;

__attribute__((format(printf, 2, 3))) static void append(Report *report, const char *format, ...)
{
    size_t room = sizeof report->text - report->length;
    va_list values;
    va_start(values, format);
    int written = vsnprintf(report->text + report->length, room, format, values);
    va_end(values);
    if (written > 0) {
        report->length += (size_t)written < room ? (size_t)written : room - 1;
    }
}

/* One line per entry, in the folder's own order: "l name target", "d name " or "f name ". */
static void listAssets(Report *report)
{
    DIR *assets = opendir("assets");
    if (!assets) {
        return;
    }
    for (struct dirent *entry; (entry = readdir(assets)) != NULL;) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        char path[4096];
        snprintf(path, sizeof path, "assets/%s", entry->d_name);
        struct stat info;
        if (lstat(path, &info) != 0) {
            continue;
        }
        char target[4096] = "";
        const char *type = "f";
        if (S_ISLNK(info.st_mode)) {
            type = "l";
            ssize_t length = readlink(path, target, sizeof target - 1);
            target[length > 0 ? length : 0] = '\0';
        } else if (S_ISDIR(info.st_mode)) {
            type = "d";
        }
        append(report, "%s %s %s\n", type, entry->d_name, target);
    }
    closedir(assets);
}

static void firstLineOfSettings(char *line, size_t size)
{
    line[0] = '\0';
    FILE *settings = fopen("assets/settings.ini", "r");
    if (!settings) {
        return;
    }
    if (fgets(line, (int)size, settings)) {
        line[strcspn(line, "\r\n")] = '\0';
    }
    fclose(settings);
}

static void writeReport(const Report *report)
{
    const char *path = getenv("REPORT");
    if (!path) {
        return;
    }
    // One write: two games started at once append whole reports, never mixed lines.
    int file = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file < 0) {
        return;
    }
    ssize_t written = write(file, report->text, report->length);
    (void)written;
    close(file);
}

int main(void)
{
    static Report report;
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) {
        strcpy(folder, "?");
    }
    append(&report, "folder %s\n", folder);
    listAssets(&report);
    char settings[1024];
    firstLineOfSettings(settings, sizeof settings);
    append(&report, "settings %s\n", settings);
    const char *drivers = getenv("ALSOFT_DRIVERS");
    append(&report, "sound %s\n", drivers && *drivers ? drivers : "default");
    writeReport(&report);

    const char *ending = getenv("STANDIN");
    if (ending && strcmp(ending, "fatal") == 0) {
        printf("Failed to compile shader assets/shaders/scene.frag:\n");
        printf("Press ENTER to close this window.\n");
        fflush(stdout);
        for (int c = getchar(); c != EOF && c != '\n'; c = getchar()) {
        }
        return 255;
    }
    if (ending && strcmp(ending, "nosound") == 0 && !(drivers && strcmp(drivers, "null") == 0)) {
        fprintf(stderr, "There was an error opening the ALC device\n");
        return 1;
    }
    if (ending && strcmp(ending, "killed") == 0) {
        // What Xlib says, and its status, when the window manager closes the connection.
        printf("the game ran\n");
        fflush(stdout);
        fprintf(stderr, "X connection to :0 broken (explicit kill or server shutdown).\n");
        return 1;
    }
    printf("the game ran\n");
    return 0;
}
