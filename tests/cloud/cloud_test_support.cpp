/*
 * Makes a self-signed certificate for the HTTPS tests by running the openssl program through the
 * shell, and reports a missing program or a failed run through `reason` so that a test can skip
 * itself.
 */
#include "cloud/cloud_test_support.h"

#include <cstdlib>

namespace halvex::test {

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
    // -nodes leaves the key without a passphrase, so a server can load it unattended. The names go
    // into subjectAltName because that is where a client looks for the host it connected to.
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
