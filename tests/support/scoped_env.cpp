/*
 * Changes environment variables and undoes the changes when the object goes. set() records the
 * earlier value, or nullopt for a variable that was not set, before each change.
 */
#include "support/scoped_env.h"

#include <cstdlib>

namespace halvex::test {

ScopedEnv::~ScopedEnv() {
    // Undone from the back because a name may be set twice: 1 changed to 2 and then 3 saves 1 and
    // 2, and going backwards ends at 1.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) {
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
}

void ScopedEnv::set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

void clearProxies(ScopedEnv& env) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        env.set(name, std::nullopt);
    }
}

}  // namespace halvex::test
