#pragma once
// Why a file could not be copied: kept as a value (the error, and what else names the
// cause) from where the copy failed to the one place that writes a job's details, and
// there put in the words a person reads.

#include "env/path.h"

#include <exception>
#include <string>
#include <system_error>

namespace vellmorn {

// Why a file or folder was not copied, written, read or removed: the system's error or one
// of the program's own (env/errors.h), the folder link met on the way when a whole profile
// was passed over below one, and the programs holding a file in use where Windows can say.
struct FailureCause {
    std::error_code error;
    Path below_link = {};
    std::string holders = {};

    friend bool operator==(const FailureCause&, const FailureCause&) = default;
};

// True for every operating-system error (std::system_error and what derives from it) but
// running out of space: such an error fails one file and the copy goes on. A full
// destination is no fault of one file: every file after it would fail the same way.
bool fails_one_file(const std::exception& error);

// The cause that error, which fails_one_file, stands for.
FailureCause failure_cause(const std::system_error& error);

// The short phrase for a cause: "in use by another program", "access denied", "a link; not
// followed", "below a link (/home/x); not followed", the program's own phrase for its own
// errors, and the system's own description for anything else.
std::string failure_reason(const FailureCause& cause);

// The same for an exception; its own message for one that is no operating-system error.
std::string failure_reason(const std::exception& error);

}  // namespace vellmorn
