// Every export of the library, defined from its row of the export list
// (base_link/export_list.h): whether its "enter" line is logged, its start
// rule, whether it logs "exit" after its body, and the body. Each runs under
// the export guard (Guarded), so nothing leaves an export as an exception
// (SDK_ERR_INTERNAL instead). OpenAccountCenter's body is the export
// OpenAccountCenterEx, with that export's own lines and start.
#include "NxAccountSdk.h"
#include "api/lifecycle.h"
#include "base_link/export_list.h"
#include "frame/context.h"
#include "frame/guard.h"
#include "frame/log.h"
#include "frame/log_sites.h"
#include "frame/notify.h"
#include "operations/operations.h"

namespace nx::api {
namespace {

enum class Start {
    OnDemand,          // starts the library unless it runs; a failed start's result is returned
    OnDemandOrFailed,  // the same, but a failed start returns SDK_ERR_FAILED
    NeverOrFailed,     // never starts it: SDK_ERR_FAILED unless it runs
    InBody,            // the body is the start or the stop, or starts it after its own checks
    Never,             // needs no running library
};

enum class Exit {
    AfterBody,  // "exit" once the body has returned, whatever its result
    InBody,     // the body logs "exit" where it ends normally
};

// A row's start and exit rules; Guarded's template arguments name its site and "enter".
struct ExportRule {
    Start start;
    Exit exit;
};

// SDK_OK when the body may run; otherwise the export's result. InitSdk
// returns at once while the library runs.
int StartResult(Start start) {
    switch (start) {
        case Start::OnDemand:
            return InitSdk();
        case Start::OnDemandOrFailed:
            return InitSdk() == SDK_OK ? SDK_OK : SDK_ERR_FAILED;
        case Start::NeverOrFailed:
            return frame::TheContext().IsRunning() ? SDK_OK : SDK_ERR_FAILED;
        case Start::InBody:
        case Start::Never:
            break;
    }
    return SDK_OK;
}

// The row of one export under the export guard: any exception is SDK_ERR_INTERNAL.
template <const auto& Site, bool EnterLogged, typename Body>
int Guarded(const ExportRule& rule, Body&& body) noexcept {
    return frame::GuardedCall([&]() -> int {
        if constexpr (EnterLogged) NX_LOGI(Site, "enter");
        const int started = StartResult(rule.start);
        if (started != SDK_OK) return started;
        const int result = body();
        if (rule.exit == Exit::AfterBody) NX_LOGI(Site, "exit");
        return result;
    });
}

}  // namespace
}  // namespace nx::api

// Whether a row logs "enter".
#define NX_ENTER_LOGGED_Logged true
#define NX_ENTER_LOGGED_Unlogged false

#define NX_DEFINE_EXPORT(name, params, request, log, start, exit, body)           \
    NXACCOUNT_API int name params {                                               \
        return nx::api::Guarded<nx::frame::site::k##name, NX_ENTER_LOGGED_##log>( \
            {nx::api::Start::start, nx::api::Exit::exit}, [&] { return body; });  \
    }

extern "C" {

NX_EXPORT_LIST(NX_DEFINE_EXPORT)

}  // extern "C"
