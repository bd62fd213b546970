#include "env/task_schedule.h"

#include "env/com_pointer_win32.h"
#include "env/errors.h"
#include "env/command_line_win32.h"
#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <taskschd.h>

#include <cwctype>
#include <new>
#include <string_view>
#include <utility>

namespace vellmorn {

namespace {

constexpr std::string_view REGISTER_FAILED = "Could not register the scheduled backup";
constexpr std::string_view READ_FAILED = "Could not read the scheduled backup";
constexpr std::string_view REMOVE_FAILED = "Could not remove the scheduled backup";
// The task has this program's name but not the form it writes: someone changed it in Task
// Scheduler to what ScheduledTask cannot hold.
constexpr std::string_view NOT_OURS = "The scheduled backup was changed outside this program and cannot be read";

// mingw-w64's taskschd.h has no weekly trigger: its interface as Windows' SDK declares it.
struct WeeklyTrigger : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* days) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short days) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WeeksInterval(short* weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WeeksInterval(short weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR delay) = 0;
};
constexpr IID IID_WEEKLY_TRIGGER = {0x5038fc98, 0x82ff, 0x436d, {0x87, 0x28, 0xa5, 0x12, 0xa5, 0x7c, 0x9d, 0xc1}};

template <class Interface>
using Com = platform::ComPointer<Interface>;

// An owned BSTR, freed when it goes.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::wstring& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
        if (text_ == nullptr) throw std::bad_alloc();
    }
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return text_; }
    BSTR* receive() { return &text_; }
    // A null BSTR is the empty text.
    std::wstring text() const { return text_ != nullptr ? std::wstring(text_, SysStringLen(text_)) : std::wstring(); }

private:
    BSTR text_ = nullptr;
};

// An HRESULT as the error OsError carries: a Win32 error as its own code, so that
// is_missing and the system's words apply; anything else as the HRESULT itself.
std::error_code error_of(HRESULT result) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return platform::windows_error(HRESULT_CODE(result));
    return {static_cast<int>(result), std::system_category()};
}

// The task's name in the root folder: one per account, so that two users of one PC never
// replace each other's. It stays this, whatever the program is called later, so that the
// task registered before is found.
std::wstring task_name(std::string_view action) {
    WCHAR user[257];
    DWORD size = 257;
    if (!GetUserNameW(user, &size)) throw_last_os_error(action, path_from_text("\\Vellmorn backup"));
    return L"Vellmorn backup (" + std::wstring(user) + L")";
}

// The task as errors name it, with the root folder's "\" before it.
Path shown_task(const std::wstring& name) {
    std::string text = "\\";
    text += utf16_to_text(name);
    return path_from_text(text);
}

// One call on the task: what it does, in errors, and the task it does it on.
class TaskCall {
public:
    explicit TaskCall(std::string_view action)
        : action_(action), name_(task_name(action)), shown_(shown_task(name_.text())) {}
    BSTR name() const { return name_.get(); }
    void check(HRESULT result) const {
        if (FAILED(result)) throw_os_error(error_of(result), action_, shown_);
    }
    [[noreturn]] void not_ours() const {
        throw_os_error(platform::windows_error(ERROR_INVALID_DATA), NOT_OURS, shown_);
    }

private:
    std::string_view action_;
    Bstr name_;
    Path shown_;
};

// COM for the calling thread while the call lasts. The window's thread has joined an
// apartment of the other kind already (RPC_E_CHANGED_MODE); Task Scheduler serves that one
// just as well, and the thread stays in it.
class ComApartment {
public:
    explicit ComApartment(const TaskCall& call) {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (result == RPC_E_CHANGED_MODE) return;
        call.check(result);
        joined_ = true;
    }
    ~ComApartment() {
        if (joined_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool joined_ = false;
};

// Task Scheduler on this computer and its root folder, where the task lies.
struct Scheduler {
    Com<ITaskService> service;
    Com<ITaskFolder> root;
};

Scheduler connect(const TaskCall& call) {
    Scheduler scheduler;
    call.check(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                scheduler.service.receive_any()));
    // Empty: this computer, as the calling user.
    VARIANT none;
    VariantInit(&none);
    call.check(scheduler.service->Connect(none, none, none, none));
    call.check(scheduler.service->GetFolder(Bstr(L"\\").get(), scheduler.root.receive()));
    return scheduler;
}

std::wstring zero_padded(unsigned value, std::size_t width) {
    std::wstring text = std::to_wstring(value);
    if (text.size() < width) text.insert(0, width - text.size(), L'0');
    return text;
}

// Today at hour:minute, local time: without a time zone Task Scheduler keeps the time where
// the computer is, also after a change to or from summer time.
std::wstring start_boundary(int hour, int minute) {
    SYSTEMTIME today;
    GetLocalTime(&today);
    return zero_padded(today.wYear, 4) + L"-" + zero_padded(today.wMonth, 2) + L"-" + zero_padded(today.wDay, 2) +
           L"T" + zero_padded(static_cast<unsigned>(hour), 2) + L":" + zero_padded(static_cast<unsigned>(minute), 2) +
           L":00";
}

// The hour and minute of a start boundary ("2024-05-01T03:30:00", perhaps with a zone after).
std::optional<std::pair<int, int>> time_of(std::wstring_view boundary) {
    const std::size_t t = boundary.find(L'T');
    if (t == std::wstring_view::npos || boundary.size() < t + 6 || boundary[t + 3] != L':') return std::nullopt;
    const auto two_digits = [&](std::size_t at) {
        const bool digits = iswdigit(boundary[at]) && iswdigit(boundary[at + 1]);
        return digits ? (boundary[at] - L'0') * 10 + (boundary[at + 1] - L'0') : -1;
    };
    const int hour = two_digits(t + 1);
    const int minute = two_digits(t + 4);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    return std::pair(hour, minute);
}

// Task Scheduler's days of the week are bits from Sunday (1) to Saturday (64); the
// program's weekdays count from Monday (0).
short day_bit(int weekday) { return static_cast<short>(1 << ((weekday + 1) % 7)); }

std::optional<int> weekday_of(short days) {
    for (int weekday = 0; weekday < 7; ++weekday) {
        if (days == day_bit(weekday)) return weekday;
    }
    return std::nullopt;
}

// The program as Task Scheduler starts it: it splits an unquoted path at its first space
// ("C:\Program" of "C:\Program Files\...").
std::wstring program_text(const Path& program) { return platform::quoted_argument(program.native()); }

Path program_of(std::wstring text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    return Path(text);
}

ScheduledTask task_of(const TaskCall& call, ITaskDefinition* definition) {
    ScheduledTask task;

    Com<ITriggerCollection> triggers;
    call.check(definition->get_Triggers(triggers.receive()));
    LONG trigger_count = 0;
    call.check(triggers->get_Count(&trigger_count));
    if (trigger_count < 1) call.not_ours();
    // Task Scheduler's collections count from 1.
    Com<ITrigger> trigger;
    call.check(triggers->get_Item(1, trigger.receive()));
    TASK_TRIGGER_TYPE2 type{};
    call.check(trigger->get_Type(&type));
    if (type == TASK_TRIGGER_DAILY) {
        task.repeat = Repeat::daily;
    } else if (type == TASK_TRIGGER_WEEKLY) {
        Com<WeeklyTrigger> weekly;
        call.check(trigger->QueryInterface(IID_WEEKLY_TRIGGER, weekly.receive_any()));
        short days = 0;
        call.check(weekly->get_DaysOfWeek(&days));
        const std::optional<int> weekday = weekday_of(days);
        if (!weekday) call.not_ours();
        task.repeat = Repeat::weekly;
        task.weekday = *weekday;
    } else {
        call.not_ours();
    }
    Bstr start;
    call.check(trigger->get_StartBoundary(start.receive()));
    const auto time = time_of(start.text());
    if (!time) call.not_ours();
    task.hour = time->first;
    task.minute = time->second;

    Com<IActionCollection> actions;
    call.check(definition->get_Actions(actions.receive()));
    LONG action_count = 0;
    call.check(actions->get_Count(&action_count));
    Com<IExecAction> exec;
    for (LONG item = 1; item <= action_count && exec.get() == nullptr; ++item) {
        Com<IAction> action;
        call.check(actions->get_Item(item, action.receive()));
        TASK_ACTION_TYPE action_type{};
        call.check(action->get_Type(&action_type));
        if (action_type == TASK_ACTION_EXEC) call.check(action->QueryInterface(IID_IExecAction, exec.receive_any()));
    }
    if (exec.get() == nullptr) call.not_ours();
    Bstr program;
    call.check(exec->get_Path(program.receive()));
    task.program = program_of(program.text());
    Bstr arguments;
    call.check(exec->get_Arguments(arguments.receive()));
    task.arguments = platform::arguments_of(arguments.text());

    Com<IPrincipal> principal;
    call.check(definition->get_Principal(principal.receive()));
    TASK_RUNLEVEL_TYPE level{};
    call.check(principal->get_RunLevel(&level));
    task.highest_privileges = level == TASK_RUNLEVEL_HIGHEST;
    return task;
}

}  // namespace

void register_scheduled_task(const ScheduledTask& task) {
    const TaskCall call(REGISTER_FAILED);
    const ComApartment apartment(call);
    const Scheduler scheduler = connect(call);
    Com<ITaskDefinition> definition;
    call.check(scheduler.service->NewTask(0, definition.receive()));

    Com<IRegistrationInfo> info;
    call.check(definition->get_RegistrationInfo(info.receive()));
    call.check(info->put_Description(Bstr(L"Starts the backup set up in Vellmorn.").get()));

    // As the signed-in user, in the session of the user signed in; elevated only when asked,
    // which the system grants an administrator only.
    Com<IPrincipal> principal;
    call.check(definition->get_Principal(principal.receive()));
    call.check(principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN));
    call.check(principal->put_RunLevel(task.highest_privileges ? TASK_RUNLEVEL_HIGHEST : TASK_RUNLEVEL_LUA));

    // A start missed while the computer was off comes when it can next run; a laptop on
    // battery backs up as well, and goes on when unplugged.
    Com<ITaskSettings> settings;
    call.check(definition->get_Settings(settings.receive()));
    call.check(settings->put_StartWhenAvailable(VARIANT_TRUE));
    call.check(settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE));
    call.check(settings->put_StopIfGoingOnBatteries(VARIANT_FALSE));

    Com<ITriggerCollection> triggers;
    call.check(definition->get_Triggers(triggers.receive()));
    Com<ITrigger> trigger;
    const bool weekly = task.repeat == Repeat::weekly;
    call.check(triggers->Create(weekly ? TASK_TRIGGER_WEEKLY : TASK_TRIGGER_DAILY, trigger.receive()));
    call.check(trigger->put_StartBoundary(Bstr(start_boundary(task.hour, task.minute)).get()));
    if (weekly) {
        Com<WeeklyTrigger> each_week;
        call.check(trigger->QueryInterface(IID_WEEKLY_TRIGGER, each_week.receive_any()));
        call.check(each_week->put_WeeksInterval(1));
        call.check(each_week->put_DaysOfWeek(day_bit(task.weekday)));
    } else {
        Com<IDailyTrigger> each_day;
        call.check(trigger->QueryInterface(IID_IDailyTrigger, each_day.receive_any()));
        call.check(each_day->put_DaysInterval(1));
    }

    Com<IActionCollection> actions;
    call.check(definition->get_Actions(actions.receive()));
    Com<IAction> action;
    call.check(actions->Create(TASK_ACTION_EXEC, action.receive()));
    Com<IExecAction> exec;
    call.check(action->QueryInterface(IID_IExecAction, exec.receive_any()));
    call.check(exec->put_Path(Bstr(program_text(task.program)).get()));
    call.check(exec->put_Arguments(Bstr(platform::command_line_of(task.arguments)).get()));

    // No account and no password: the calling user's, while signed in.
    VARIANT none;
    VariantInit(&none);
    Com<IRegisteredTask> registered;
    call.check(scheduler.root->RegisterTaskDefinition(call.name(), definition.get(), TASK_CREATE_OR_UPDATE, none,
                                                      none, TASK_LOGON_INTERACTIVE_TOKEN, none, registered.receive()));
}

std::optional<ScheduledTask> read_scheduled_task() {
    const TaskCall call(READ_FAILED);
    const ComApartment apartment(call);
    const Scheduler scheduler = connect(call);
    Com<IRegisteredTask> registered;
    const HRESULT found = scheduler.root->GetTask(call.name(), registered.receive());
    if (is_missing(error_of(found))) return std::nullopt;
    call.check(found);
    Com<ITaskDefinition> definition;
    call.check(registered->get_Definition(definition.receive()));
    return task_of(call, definition.get());
}

void remove_scheduled_task() {
    const TaskCall call(REMOVE_FAILED);
    const ComApartment apartment(call);
    const Scheduler scheduler = connect(call);
    const HRESULT removed = scheduler.root->DeleteTask(call.name(), 0);
    if (is_missing(error_of(removed))) return;
    call.check(removed);
}

}  // namespace vellmorn
