// The scheduled backup in the system's own Task Scheduler: a task reads back as it was
// registered, and Task Scheduler itself would start it on its weekday at its time; a second
// registration replaces the first; removal leaves none, and removing none is no failure.
// Wine's Task Scheduler sets no logon type nor run level and makes no weekly trigger
// (E_NOTIMPL), and it stores no trigger nor action: there registration is skipped, and
// removal is tried on a task put in place through the system's own XML call. The command
// line's quoting is tried everywhere.

#include "env/errors.h"
#include "env/command_line_win32.h"
#include "env/task_schedule.h"
#include "env/text.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <taskschd.h>
#include <wrl/client.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vellmorn {

// How a failed comparison shows a task.
static void PrintTo(const ScheduledTask& task, std::ostream* out) {
    *out << (task.repeat == Repeat::weekly ? "weekly on day " + std::to_string(task.weekday) : "daily") << " at "
         << task.hour << ":" << task.minute << ", " << task.program;
    for (const std::string& argument : task.arguments) *out << " [" << argument << "]";
    if (task.highest_privileges) *out << ", elevated";
}

namespace {

using Microsoft::WRL::ComPtr;

const std::error_code NOT_IMPLEMENTED(static_cast<int>(E_NOTIMPL), std::system_category());

using Bstr = std::unique_ptr<OLECHAR, decltype(&SysFreeString)>;
Bstr bstr(const std::wstring& text) { return Bstr(SysAllocString(text.c_str()), &SysFreeString); }

// The name of this user's task, one per account.
std::wstring this_users_task() {
    WCHAR user[257];
    DWORD size = 257;
    EXPECT_TRUE(GetUserNameW(user, &size));
    return L"Vellmorn backup (" + std::wstring(user) + L")";
}

// Task Scheduler's root folder, for what a test asks or does there itself.
class RootFolder {
public:
    RootFolder() : joined_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
        VARIANT none;
        VariantInit(&none);
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                       reinterpret_cast<void**>(service_.GetAddressOf()))) &&
            SUCCEEDED(service_->Connect(none, none, none, none))) {
            service_->GetFolder(bstr(L"\\").get(), folder_.GetAddressOf());
        }
    }
    ~RootFolder() {
        folder_.Reset();
        service_.Reset();
        if (SUCCEEDED(joined_)) CoUninitialize();
    }
    ITaskFolder* operator->() const { return folder_.Get(); }
    bool connected() const { return folder_ != nullptr; }

    ComPtr<IRegisteredTask> task(const std::wstring& name) const {
        ComPtr<IRegisteredTask> task;
        folder_->GetTask(bstr(name).get(), task.GetAddressOf());
        return task;
    }

private:
    HRESULT joined_;
    ComPtr<ITaskService> service_;
    ComPtr<ITaskFolder> folder_;
};

// On a real PC the tests take the place of the user's own scheduled backup: it is put back
// afterwards. Wine's prefix is this build's own.
class TaskSchedule : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::running_under_wine()) kept_ = read_scheduled_task();
    }
    void TearDown() override {
        if (kept_) {
            register_scheduled_task(*kept_);
        } else {
            remove_scheduled_task();
        }
    }

private:
    std::optional<ScheduledTask> kept_;
};

TEST_F(TaskSchedule, ATaskReadsBackAsRegisteredAndTaskSchedulerStartsItThen) {
    const Path program = path_from_text("C:\\Program Files\\Vellmorn\\vellmorn.exe");
    struct Case {
        ScheduledTask task;
        int day_of_week;  // of its next start, 0 Sunday as SYSTEMTIME counts; -1 any day
    };
    // At times that no change to or from summer time skips or repeats.
    const Case cases[] = {
        {{Repeat::daily, 0, 5, 30, program, {"--backup", "E:\\My Backups\\", "--quiet"}, false}, -1},
        {{Repeat::weekly, 6, 22, 5, program, {"--backup", "E:\\Backups\\", "--set", "say \"hi\""}, false}, 0},
        {{Repeat::weekly, 0, 12, 0, program, {}, false}, 1},
    };
    RootFolder root;
    ASSERT_TRUE(root.connected());
    for (const Case& c : cases) {
        try {
            register_scheduled_task(c.task);
        } catch (const OsError& error) {
            if (error.code() != NOT_IMPLEMENTED) throw;
            GTEST_SKIP() << "Task Scheduler does not implement a call the task needs (Wine 8: IPrincipal's "
                            "put_LogonType and put_RunLevel, weekly triggers): "
                         << error.what();
        }
        EXPECT_EQ(c.task, read_scheduled_task());

        const ComPtr<IRegisteredTask> registered = root.task(this_users_task());
        ASSERT_NE(nullptr, registered);
        DATE next = 0;
        ASSERT_EQ(S_OK, registered->get_NextRunTime(&next));
        SYSTEMTIME start{};
        ASSERT_TRUE(VariantTimeToSystemTime(next, &start));
        EXPECT_EQ(c.task.hour, start.wHour);
        EXPECT_EQ(c.task.minute, start.wMinute);
        if (c.day_of_week >= 0) {
            EXPECT_EQ(c.day_of_week, start.wDayOfWeek);
        }
    }
    remove_scheduled_task();
    EXPECT_EQ(std::nullopt, read_scheduled_task());
}

TEST_F(TaskSchedule, RemovalTakesThisUsersTaskAndFindsNothingToDoAfter) {
    RootFolder root;
    ASSERT_TRUE(root.connected());
    const std::wstring name = this_users_task();
    // As a run of the program before would have left it; only its name matters here.
    const std::wstring xml = L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
                             L"<Actions><Exec><Command>cmd.exe</Command></Exec></Actions></Task>";
    VARIANT none;
    VariantInit(&none);
    ComPtr<IRegisteredTask> registered;
    ASSERT_EQ(S_OK, root->RegisterTask(bstr(name).get(), bstr(xml).get(), TASK_CREATE_OR_UPDATE, none, none,
                                       TASK_LOGON_INTERACTIVE_TOKEN, none, registered.GetAddressOf()));
    ASSERT_NE(nullptr, root.task(name));

    remove_scheduled_task();
    EXPECT_EQ(nullptr, root.task(name));
    EXPECT_EQ(std::nullopt, read_scheduled_task());
    EXPECT_NO_THROW(remove_scheduled_task());
}

TEST(TaskScheduleArguments, EveryArgumentComesBackFromTheCommandLineAsItWas) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"--backup", "E:\\Backups\\"},
        {"E:\\My Backups\\", "C:\\a b\\\\"},
        {"say \"hi\"", "\"", "a\\\"b", "a\\\\\"b"},
        {"", "tab\there", "", "two  spaces", ""},
        {"\\\\server\\share\\", "trailing\\\\", "\\"},
        {"Zürich ✓", "--name=\"Ärger\\\""},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const std::wstring line = platform::command_line_of(arguments);
        EXPECT_EQ(arguments, platform::arguments_of(line)) << utf16_to_text(line);
    }
}

}  // namespace
}  // namespace vellmorn
