#pragma once
// The security of COM's calls, for the whole process and once: the shadow copy service calls
// back into its requester, which it must be able to identify, over encrypted calls; Task
// Scheduler's calls take impersonation. It holds only when set before the first call leaves
// the process, which is why the program sets it as it starts (program_start.h).

#include <windows.h>

namespace vellmorn::platform {

// S_OK once set, by this call or an earlier one; the system's failure otherwise. Set
// already by COM's defaults at a first call, it stays as they set it: S_OK all the same.
HRESULT secure_com_calls();

}  // namespace vellmorn::platform
