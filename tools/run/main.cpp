// vellmorn-run: runs one job without a window and prints every event it posts as one
// JSON object per line, in order. Exit status 0 when the job succeeded, 1 when it
// failed, 2 for a usage error. A developer tool for end-to-end tests and benchmarks.

#include "env/path.h"
#include "env/text.h"
#include "jobs/job_events.h"
#include "jobs/jobs.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace vellmorn {
namespace {

// A JSON string in ASCII, lone surrogates as their own \u escapes.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    std::size_t pos = 0;
    char buffer[16];
    const auto escape = [&](char32_t unit) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
        out += buffer;
    };
    while (pos < text.size()) {
        const char32_t cp = next_code_point(text, pos);
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (cp >= 0x20 && cp < 0x7F) {
                    out.push_back(static_cast<char>(cp));
                } else if (cp >= 0x10000) {
                    escape(0xD800 + ((cp - 0x10000) >> 10));
                    escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    escape(cp);
                }
        }
    }
    return out + "\"";
}

class PrintingEvents : public JobEvents {
public:
    void set_busy(bool busy) override { line("busy", "\"busy\":" + std::string(busy ? "true" : "false")); }
    void set_progress(double percent) override {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, percent).ptr;
        line("progress", "\"percent\":" + std::string(buffer, end));
    }
    void set_progress_text(const std::string& text) override { line("progress_text", "\"text\":" + json_string(text)); }
    void set_status(const std::string& text) override { line("status", "\"text\":" + json_string(text)); }
    void set_summary(const std::string& text) override { line("summary", "\"text\":" + json_string(text)); }
    void set_restore_source(const Path& set) override {
        line("restore_source", "\"path\":" + json_string(path_text(set)));
    }
    void show_info(const std::string& title, const std::string& text, const std::string& details) override {
        line("info", dialog_values(title, text, details));
    }
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override {
        line("warning", dialog_values(title, text, details));
    }
    void show_error(const std::string& title, const std::string& text) override {
        line("error", "\"title\":" + json_string(title) + ",\"text\":" + json_string(text));
    }

private:
    static std::string dialog_values(const std::string& title, const std::string& text, const std::string& details) {
        return "\"title\":" + json_string(title) + ",\"text\":" + json_string(text) +
               ",\"details\":" + json_string(details);
    }
    static void line(const char* event, const std::string& values) {
        std::string out = "{\"event\":\"" + std::string(event) + "\"," + values + "}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
};

int usage() {
    std::fputs(
        "usage:\n"
        "  vellmorn-run backup-profile --root DIR --profile DIR [--scope current|all]\n"
        "  vellmorn-run restore-profile --set DIR --profile DIR\n"
        "  vellmorn-run backup-chrome --root DIR --profile DIR\n"
        "  vellmorn-run restore-chrome --set DIR --profile DIR\n"
        "--profile stands for the logged-in user's profile folder.\n",
        stderr);
    return 2;
}

// Command-line arguments as text (UTF-16 on Windows, bytes elsewhere).
std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) args.push_back(utf16_to_text(wide[i]));
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i) args.push_back(bytes_to_text(argv[i]));
#endif
    return args;
}

int run(const std::vector<std::string>& args) {
    if (args.empty() || args.size() % 2 == 0) return usage();
    const std::string& command = args[0];
    std::map<std::string, std::string> options;
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) options[args[i]] = args[i + 1];
    const auto option = [&](const char* name) -> std::optional<Path> {
        const auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return path_from_text(it->second);
    };
    const auto profile = option("--profile");
    if (!profile) return usage();

    PrintingEvents events;
    bool ok = false;
    if (command == "backup-profile" && option("--root")) {
        const std::string scope = options.count("--scope") ? options["--scope"] : "current";
        if (scope != "current" && scope != "all") return usage();
        ok = run_backup_profile({*option("--root"), scope_from_text(scope), *profile}, events);
    } else if (command == "restore-profile" && option("--set")) {
        ok = run_restore_profile({*option("--set"), *profile}, events);
    } else if (command == "backup-chrome" && option("--root")) {
        ok = run_backup_chrome_only({*option("--root"), *profile}, events);
    } else if (command == "restore-chrome" && option("--set")) {
        ok = run_restore_chrome_only({*option("--set"), *profile}, events);
    } else {
        return usage();
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace vellmorn

int main(int argc, char** argv) { return vellmorn::run(vellmorn::arguments(argc, argv)); }
