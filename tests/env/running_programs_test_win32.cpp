// A program is found running by its executable's name while it runs, and not after it
// ended. The program is this test's own executable under another name, started suspended.

#include "env/running_programs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace vellmorn {
namespace {

TEST(RunningPrograms, AProgramIsFoundByItsNameOnlyWhileItRuns) {
    testing::TempDir dir;
    const std::string name = "vmtest" + std::to_string(GetCurrentProcessId()) + ".exe";
    const Path program = dir / name;
    wchar_t self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    std::filesystem::copy_file(self, program);
    EXPECT_FALSE(program_running(name));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::wstring command = L"\"" + program.native() + L"\"";
    ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               nullptr, &startup, &started));
    EXPECT_TRUE(program_running(name));
    std::string upper = name;
    upper[0] = 'V';
    EXPECT_TRUE(program_running(upper));

    TerminateProcess(started.hProcess, 1);
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    EXPECT_FALSE(program_running(name));
}

}  // namespace
}  // namespace vellmorn
