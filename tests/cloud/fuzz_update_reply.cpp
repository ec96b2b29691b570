// libFuzzer entry: the input is an update reply as the service might send it, read for a
// device and for the application. Nothing may throw or crash, and what comes out must be
// an answer or clearly none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cloud/cloud_api.h"

namespace {

using namespace halvex::cloud;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void check(std::string_view reply, uint32_t installed, int32_t category) {
    const UpdateResult r = parseUpdateReply(reply, installed, category);
    require(r.state == kStateNoAnswer || r.state == kStateUpdateAvailable ||
            r.state == kStateUpToDate);
    if (r.state == kStateNoAnswer) {
        // No answer carries nothing the list could show as the service's.
        require(r.name.empty() && r.path.empty() && r.latestVersionText.empty());
        return;
    }
    require(!r.name.empty());
    require(r.currentVersionText == versionText(installed, category));
    // The text ends at its first zero byte: what follows changes nothing.
    if (reply.find('\0') == std::string_view::npos) {
        const std::string longer = std::string(reply) + std::string(1, '\0') + "{]";
        const UpdateResult same = parseUpdateReply(longer, installed, category);
        require(same.state == r.state && same.name == r.name && same.path == r.path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    check(reply, 0x0102, 1);
    check(reply, 10, 0);
    check(reply, 0, 2);
    check(reply, UINT32_MAX, 1);
    return 0;
}
