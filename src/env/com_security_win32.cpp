#include "env/com_security_win32.h"

#include <objbase.h>

#include <mutex>

namespace vellmorn::platform {

HRESULT secure_com_calls() {
    static std::once_flag once;
    static HRESULT result = S_OK;
    std::call_once(once, [] {
        result = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_DYNAMIC_CLOAKING, nullptr);
    });
    // RPC_E_TOO_LATE: set already, by COM's defaults at a first call.
    return result == RPC_E_TOO_LATE ? S_OK : result;
}

}  // namespace vellmorn::platform
