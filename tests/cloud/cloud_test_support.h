// A certificate made at test time with the openssl program, and the environment helpers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace halvex::test {

struct TestCertificate {
    std::string certificate;  // PEM, self-signed
    std::string key;
};

// Makes a certificate for the names in `altNames` and its key in `folder`; nullopt, with
// the reason, when the openssl program is missing or fails.
std::optional<TestCertificate> makeCertificate(
    const std::filesystem::path& folder, const std::string& name, std::string& reason,
    const std::string& altNames = "IP:127.0.0.1,DNS:localhost");

// A literal's bytes up to its last explicit one, a written "\0" included.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

}  // namespace halvex::test
