#include "cloud/cloud_test_support.h"

#include <cstdio>
#include <cstdlib>

namespace halvex::test {

ScopedEnv::~ScopedEnv() {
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

std::optional<TestCertificate> makeCertificate(const std::filesystem::path& folder,
                                               const std::string& name, std::string& reason,
                                               const std::string& altNames) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
        reason = "the openssl program is not installed (scripts/setup.sh installs it)";
        return std::nullopt;
    }
    TestCertificate made;
    made.certificate = (folder / (name + ".crt")).string();
    made.key = (folder / (name + ".key")).string();
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=halvex-test -addext subjectAltName=" +
        altNames + " -keyout '" + made.key + "' -out '" + made.certificate + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        reason = "openssl could not make a test certificate";
        return std::nullopt;
    }
    return made;
}

}  // namespace halvex::test
