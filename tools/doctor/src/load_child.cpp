// The child process of --load: loading the library runs its entry point and
// the base library's, and a failure there must end this process only.
#include <cstdio>

#include "NxAccountSdk.h"
#include "platform.h"

namespace nxdoctor {

int LoadChildMain(const std::string& library) {
    std::string error;
    const LibraryCalls calls = LoadForCheck(library, error);
    if (!error.empty()) {
        std::printf("nxdoctor.load-error=%s\n", error.c_str());
        return 3;
    }
    if (!calls.get_service_status || !calls.uninit) {
        std::printf("nxdoctor.load-error=GetServiceStatus or Uninit is not exported\n");
        return 3;
    }
    const int code = calls.get_service_status();
    std::printf("nxdoctor.status=%d\nnxdoctor.text=%s\n", code, NxAccountResultText(code));
    std::fflush(stdout);
    calls.uninit();
    return 0;
}

}  // namespace nxdoctor
