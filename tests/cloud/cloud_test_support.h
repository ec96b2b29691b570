// Helpers of the cloud tests: environment variables set for one test, and a certificate
// made at test time with the openssl program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvex::test {

// Sets (or, with nullopt, removes) environment variables and puts them back when it goes.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& name, const std::optional<std::string>& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Removes every proxy variable, so that no test goes through the machine's proxy.
void clearProxies(ScopedEnv& env);

struct TestCertificate {
    std::string certificate;  // PEM, self-signed
    std::string key;
};

// Makes a certificate for the names in `altNames` and its key in `folder`; nullopt, with
// the reason, when the openssl program is missing or fails.
std::optional<TestCertificate> makeCertificate(
    const std::filesystem::path& folder, const std::string& name, std::string& reason,
    const std::string& altNames = "IP:127.0.0.1,DNS:localhost");

}  // namespace halvex::test
