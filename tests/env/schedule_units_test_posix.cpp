// The systemd units and the crontab line of a scheduled backup: what is written reads back
// as the same task, other crontab lines stay, and systemd itself finds the units sound.
#include "env/schedule_units_posix.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vellmorn::platform {
namespace {

using vellmorn::testing::TempDir;

// A daily and a weekly task whose words hold what each format must escape.
std::vector<ScheduledTask> tasks() {
    // The location holds a space, a percent sign, both kinds of quote, a dollar sign and a
    // backslash. In a crontab an unescaped "%" ends the command, and in a unit it begins a
    // specifier.
    ScheduledTask daily{.repeat = Repeat::daily, .hour = 7, .minute = 5,
                        .program = Path("/opt/vell morn/vellmorn"),
                        .arguments = {"--backup-profile", "--location", "/media/ann/USB STICK/100% \"it's\" $HOME\\x",
                                      "--keep", "10", "--scheduled"}};
    ScheduledTask weekly = daily;
    weekly.repeat = Repeat::weekly;
    weekly.weekday = 6;
    weekly.hour = 23;
    weekly.minute = 59;
    // The empty last argument survives only if it is written as an explicit pair of quotes.
    weekly.arguments = {"--backup-profile", "--folders", "Documents,Pictures", ""};
    return {daily, weekly};
}

// Each format is checked by writing a task and parsing it back, so writer and reader must agree on
// every escape. The fixed texts at the end catch a mistake that both would share.
TEST(ScheduleUnits, ReadBackAsWritten) {
    for (const ScheduledTask& task : tasks()) {
        const std::string service = schedule_service_unit(task);
        const std::string timer = schedule_timer_unit(task);
        EXPECT_EQ(task_of_units(service, timer), task) << service << timer;
        EXPECT_NE(timer.find("Persistent=true\n"), std::string::npos);
        EXPECT_EQ(task_of_crontab(crontab_with_task("", task)), task) << crontab_with_task("", task);
    }
    // Weekday 6 is Sunday, as days count from Monday as 0. The timer names it "Sun", while cron
    // counts Sunday as 0.
    EXPECT_NE(schedule_timer_unit(tasks()[1]).find("OnCalendar=Sun *-*-* 23:59:00\n"), std::string::npos);
    EXPECT_EQ(crontab_with_task("", tasks()[1]).substr(0, 11), "59 23 * * 0");
}

TEST(ScheduleUnits, CrontabKeepsOtherLinesAndHoldsOneTask) {
    const std::string own = "MAILTO=ann\n\n# nightly\n0 3 * * * /usr/bin/true\n";
    const std::string with_first = crontab_with_task(own, tasks()[0]);
    // Adding a task to a crontab that already has one must replace it, so the marker's first and
    // last positions below are the same.
    const std::string with_second = crontab_with_task(with_first, tasks()[1]);
    EXPECT_EQ(with_second.substr(0, own.size()), own);
    EXPECT_EQ(task_of_crontab(with_second), tasks()[1]);
    EXPECT_EQ(with_second.find("vellmorn-backup"), with_second.rfind("vellmorn-backup"));
    // Passing no task removes the program's own entry and gives back the user's text byte for
    // byte, blank line and comment included.
    EXPECT_EQ(crontab_with_task(with_second, std::nullopt), own);
    EXPECT_EQ(task_of_crontab(own), std::nullopt);
}

// "daily" is valid for systemd but is not the form written here, hour 25 is out of range, and
// OnBootSec gives no time of day. The service is a good one, so the timer alone causes the
// refusal.
TEST(ScheduleUnits, OtherFormsAreNotRead) {
    const std::string service = schedule_service_unit(tasks()[0]);
    for (const std::string_view timer : {"[Timer]\nOnCalendar=daily\n", "[Timer]\nOnCalendar=Fri *-*-* 25:00:00\n",
                                         "[Timer]\nOnBootSec=5min\n"}) {
        EXPECT_EQ(task_of_units(service, timer), std::nullopt) << timer;
    }
    // The other way round: a good timer does not make up for a service of another form.
    EXPECT_EQ(task_of_units("[Service]\nExecStart=/bin/vellmorn --x\n", schedule_timer_unit(tasks()[0])),
              std::nullopt);
}

// systemd's own check of the units, with the program they start present.
TEST(ScheduleUnits, SystemdFindsTheUnitsSound) {
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    TempDir dir;
    ScheduledTask task = tasks()[1];
    // The space in the program's name makes systemd check the quoting of ExecStart as well.
    task.program = dir.path() / "vell morn";
    std::ofstream(task.program) << "#!/bin/sh\n";
    // The check also wants the program to be executable, which a newly written file is not.
    std::filesystem::permissions(task.program, std::filesystem::perms::owner_all);
    std::ofstream(dir.path() / std::string(SCHEDULE_SERVICE_NAME)) << schedule_service_unit(task);
    std::ofstream(dir.path() / std::string(SCHEDULE_TIMER_NAME)) << schedule_timer_unit(task);
    const std::string command = "cd '" + dir.path().native() + "' && systemd-analyze verify " +
                                std::string(SCHEDULE_TIMER_NAME) + " " + std::string(SCHEDULE_SERVICE_NAME) +
                                " > verify.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream said(dir.path() / "verify.txt");
    const std::string output(std::istreambuf_iterator<char>(said), {});
    EXPECT_EQ(status, 0) << output;
    // Warnings can leave the exit status at zero, so the output must be empty too.
    EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace vellmorn::platform
