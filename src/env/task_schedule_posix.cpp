#include "env/task_schedule.h"

#include "env/errors.h"
#include "env/file_in_place.h"
#include "env/fs_queries.h"
#include "env/platform.h"
#include "env/schedule_units_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace vellmorn {

namespace {

constexpr std::string_view WRITE_FAILED = "Could not write the scheduled backup";
constexpr std::string_view REMOVE_FAILED = "Could not remove the scheduled backup";

// Where systemd has started the system, its folder under /run exists (as sd_booted tells);
// elsewhere (a container, another init) there is no timer to start: cron keeps the task.
bool systemd_runs() { return is_folder(Path("/run/systemd/system")); }

// The folder of the user's own units, as systemd looks for them.
Path user_units_folder() {
    const std::optional<std::string> config = platform::get_env("XDG_CONFIG_HOME");
    // XDG's base directories take no relative or empty XDG_CONFIG_HOME.
    if (config && !config->empty() && config->front() == '/') return Path(*config) / "systemd" / "user";
    return platform::home_directory().value_or(Path("/")) / ".config" / "systemd" / "user";
}

struct Finished {
    int status = 0;
    std::string said;  // its output and its errors, as one text
};

// Runs the command (found on PATH, never through a shell) with input on its standard
// input. Raises OsError when it cannot be started at all.
Finished run(const std::vector<std::string>& command, const std::string& input) {
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) throw_last_os_error("Could not start", Path(command.front()));
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        const std::error_code code = last_os_error();
        close(to_child[0]);
        close(to_child[1]);
        throw_os_error(code, "Could not start", Path(command.front()));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 2);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failure = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    if (failure != 0) {
        close(to_child[1]);
        close(from_child[0]);
        throw_os_error(std::error_code(failure, std::generic_category()), "Could not start", Path(command.front()));
    }
    // What these programs are given and say is a few lines: the input fits the pipe, and
    // is written whole before the output is read.
    for (std::size_t written = 0; written < input.size();) {
        const ssize_t count = write(to_child[1], input.data() + written, input.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        written += static_cast<std::size_t>(count);
    }
    close(to_child[1]);
    Finished finished;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(from_child[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        finished.said.append(buffer, static_cast<std::size_t>(count));
    }
    close(from_child[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    while (!finished.said.empty() && (finished.said.back() == '\n' || finished.said.back() == ' ')) {
        finished.said.pop_back();
    }
    return finished;
}

std::string command_text(const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& word : command) text += (text.empty() ? "" : " ") + word;
    return text;
}

void run_or_raise(const std::vector<std::string>& command, const std::string& input = {}) {
    const Finished finished = run(command, input);
    if (finished.status != 0) throw SchedulerRefusal(command_text(command), finished.status, finished.said);
}

void write_unit(const Path& path, const std::string& text) {
    write_into_place(path, path.parent_path() / (path.filename().native() + ".new"), text, WRITE_FAILED);
}

std::optional<std::string> read_unit(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user's crontab; empty when there is none ("no crontab for root" and status 1), and
// nullopt where cron is not installed.
std::optional<std::string> current_crontab() {
    Finished listed;
    try {
        listed = run({"crontab", "-l"}, {});
    } catch (const OsError& error) {
        if (is_missing(error.code())) return std::nullopt;
        throw;
    }
    if (listed.status == 0) return listed.said + "\n";
    if (listed.said.find("no crontab") != std::string::npos) return std::string();
    throw SchedulerRefusal("crontab -l", listed.status, listed.said);
}

const std::string TIMER(platform::SCHEDULE_TIMER_NAME);
const std::vector<std::string> SYSTEMCTL{"systemctl", "--user"};

std::vector<std::string> systemctl(std::initializer_list<std::string> words) {
    std::vector<std::string> command = SYSTEMCTL;
    command.insert(command.end(), words);
    return command;
}

}  // namespace

void register_scheduled_task(const ScheduledTask& task) {
    if (!systemd_runs()) {
        const std::optional<std::string> crontab = current_crontab();
        if (!crontab) {
            throw std::runtime_error("This computer has no scheduler: systemd does not run here, and cron is not "
                                     "installed.");
        }
        // cron runs no start that was missed; the timer below does.
        run_or_raise({"crontab", "-"}, platform::crontab_with_task(*crontab, task));
        return;
    }
    const Path folder = user_units_folder();
    platform::create_folders(folder);
    const Path service = folder / std::string(platform::SCHEDULE_SERVICE_NAME);
    const Path timer = folder / TIMER;
    write_unit(service, platform::schedule_service_unit(task));
    write_unit(timer, platform::schedule_timer_unit(task));
    try {
        run_or_raise(systemctl({"daemon-reload"}));
        run_or_raise(systemctl({"enable", TIMER}));
        // A timer already running takes its new time from a restart.
        run_or_raise(systemctl({"restart", TIMER}));
    } catch (const std::exception&) {
        // No unit is left behind that looks scheduled but never runs.
        std::error_code ignored;
        std::filesystem::remove(timer, ignored);
        std::filesystem::remove(service, ignored);
        throw;
    }
}

std::optional<ScheduledTask> read_scheduled_task() {
    if (!systemd_runs()) {
        const std::optional<std::string> crontab = current_crontab();
        return crontab ? platform::task_of_crontab(*crontab) : std::nullopt;
    }
    const Path folder = user_units_folder();
    const auto service = read_unit(folder / std::string(platform::SCHEDULE_SERVICE_NAME));
    const auto timer = read_unit(folder / TIMER);
    if (!service || !timer) return std::nullopt;
    return platform::task_of_units(*service, *timer);
}

void remove_scheduled_task() {
    if (!systemd_runs()) {
        const std::optional<std::string> crontab = current_crontab();
        if (crontab && platform::task_of_crontab(*crontab)) {
            run_or_raise({"crontab", "-"}, platform::crontab_with_task(*crontab, {}));
        }
        return;
    }
    const Path folder = user_units_folder();
    const Path timer = folder / TIMER;
    if (!path_exists(timer)) return;
    run_or_raise(systemctl({"disable", "--now", TIMER}));
    for (const Path& unit : {timer, folder / std::string(platform::SCHEDULE_SERVICE_NAME)}) {
        std::error_code error;
        std::filesystem::remove(unit, error);
        if (error) throw_os_error(error, REMOVE_FAILED, unit);
    }
    run_or_raise(systemctl({"daemon-reload"}));
}

}  // namespace vellmorn
