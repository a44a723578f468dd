// The web page's files, built into the emulator (web_assets.cpp is made from
// emulator/web/ when the build is configured).
#ifndef NX_EMULATOR_WEB_ASSETS_H
#define NX_EMULATOR_WEB_ASSETS_H

#include <string>
#include <vector>

namespace nxemulator {

struct WebAsset {
    const char* path;  // "/", "/app.js", ...
    const char* type;
    std::string content;
};

const std::vector<WebAsset>& WebAssets();

}  // namespace nxemulator

#endif  // NX_EMULATOR_WEB_ASSETS_H
