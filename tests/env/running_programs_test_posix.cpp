// A program is found running by its command name while it runs, and not after it ended.

#include "env/running_programs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vellmorn {
namespace {

TEST(RunningPrograms, AProgramIsFoundByItsNameOnlyWhileItRuns) {
    testing::TempDir dir;
    // A name no other program has; the system keeps 15 characters of it.
    const std::string name = "vmtest" + std::to_string(getpid());
    const Path program = dir / name;
    std::filesystem::copy_file("/bin/sleep", program);
    EXPECT_FALSE(program_running(name));

    pid_t child = 0;
    std::string path = program.string();
    std::string seconds = "600";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    // posix_spawn returns once the program runs under its own name.
    ASSERT_EQ(0, posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ));
    EXPECT_TRUE(program_running(name));
    std::string upper = name;
    upper[0] = 'V';
    EXPECT_TRUE(program_running(upper));

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(program_running(name));
}

}  // namespace
}  // namespace vellmorn
