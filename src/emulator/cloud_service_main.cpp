// halvex-cloud-emulator: the emulated cloud service as a program of its own, for
// demonstrations and for scripts that test against it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/cloud_service.h"
#include "platform/file_system.h"
#include "platform/process_signals.h"

using namespace halvex;

namespace {

const char kUsage[] =
    "Usage: halvex-cloud-emulator [OPTIONS]\n"
    "Serves the \"updates\" resource of the cloud service under /api/ until interrupted.\n"
    "Options:\n"
    "  --host HOST          address to listen on (default 127.0.0.1)\n"
    "  --port N             port to listen on (default: any free port)\n"
    "  --offers FILE        the offers, as {\"offers\": [{\"app_key\": ..., \"version\": ...,\n"
    "                       \"version_name\": ..., \"name\": ..., \"path\": ...,\n"
    "                       \"device_id\": ...}]}\n"
    "  --tls CERT KEY       serve HTTPS with this certificate chain and key (PEM)\n"
    "  --log FILE           append each request to FILE, one escaped line per request\n"
    "  --mode MODE          answer (default), 404, huge, broken-json, hang, trickle (one\n"
    "                       byte every 10 s), redirect (to an ftp: address) or deep-json\n"
    "  --huge-size N        bytes of the huge answer (default 1048576)\n"
    "  --serve FILE         serve FILE for download at /files/ and its name (GET); may be\n"
    "                       given more than once\n"
    "  --download-mode MODE whole (default), drop-half (the connection closes half-way)\n"
    "                       or slow (4 KiB every 50 ms)\n"
    "  --help               print this help and exit\n"
    "The first line printed is the base URL to give Halvex (HALVEX_CLOUD_URL); the address\n"
    "of each served file follows on a line of its own.\n";

bool behaviourNamed(std::string_view name, emulator::CloudBehaviour& behaviour) {
    using emulator::CloudBehaviour;
    if (name == "answer") {
        behaviour = CloudBehaviour::Answer;
    } else if (name == "404") {
        behaviour = CloudBehaviour::NotFound;
    } else if (name == "huge") {
        behaviour = CloudBehaviour::HugeBody;
    } else if (name == "broken-json") {
        behaviour = CloudBehaviour::BrokenJson;
    } else if (name == "hang") {
        behaviour = CloudBehaviour::Hang;
    } else if (name == "trickle") {
        behaviour = CloudBehaviour::Trickle;
    } else if (name == "redirect") {
        behaviour = CloudBehaviour::Redirect;
    } else if (name == "deep-json") {
        behaviour = CloudBehaviour::DeepJson;
    } else {
        return false;
    }
    return true;
}

bool downloadBehaviourNamed(std::string_view name, emulator::DownloadBehaviour& behaviour) {
    using emulator::DownloadBehaviour;
    if (name == "whole") {
        behaviour = DownloadBehaviour::Whole;
    } else if (name == "drop-half") {
        behaviour = DownloadBehaviour::DropHalfway;
    } else if (name == "slow") {
        behaviour = DownloadBehaviour::Slow;
    } else {
        return false;
    }
    return true;
}

// Returns the exit status so that main can return it directly: 2 for a wrong command line, while
// failures in reading the offers or starting the service give 1.
int usageError(const std::string& message) {
    std::fprintf(stderr, "halvex-cloud-emulator: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    emulator::CloudService::Options options;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string offersFile;
    auto behaviour = emulator::CloudBehaviour::Answer;
    auto downloadBehaviour = emulator::DownloadBehaviour::Whole;
    std::vector<std::string> served;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--host") {
            const char* value = next();
            if (!value) {
                return usageError("--host needs an address");
            }
            host = value;
        } else if (arg == "--port") {
            const char* value = next();
            char* end = nullptr;
            const long n = value ? std::strtol(value, &end, 10) : -1;
            if (!value || *end != '\0' || n < 0 || n > 65535) {
                return usageError("--port needs a number from 0 to 65535");
            }
            port = static_cast<int>(n);
        } else if (arg == "--offers") {
            const char* value = next();
            if (!value) {
                return usageError("--offers needs a file");
            }
            offersFile = value;
        } else if (arg == "--tls") {
            if (i + 2 >= argc) {
                return usageError("--tls needs a certificate file and a key file");
            }
            options.certificateFile = argv[++i];
            options.keyFile = argv[++i];
        } else if (arg == "--log") {
            const char* value = next();
            if (!value) {
                return usageError("--log needs a file");
            }
            options.requestLog = value;
        } else if (arg == "--mode") {
            const char* value = next();
            if (!value || !behaviourNamed(value, behaviour)) {
                return usageError(
                    "--mode takes answer, 404, huge, broken-json, hang, trickle, redirect or "
                    "deep-json");
            }
        } else if (arg == "--serve") {
            const char* value = next();
            if (!value) {
                return usageError("--serve needs a file");
            }
            served.emplace_back(value);
        } else if (arg == "--download-mode") {
            const char* value = next();
            if (!value || !downloadBehaviourNamed(value, downloadBehaviour)) {
                return usageError("--download-mode takes whole, drop-half or slow");
            }
        } else if (arg == "--huge-size") {
            const char* value = next();
            char* end = nullptr;
            const long long n = value ? std::strtoll(value, &end, 10) : -1;
            if (!value || *end != '\0' || n < 0 || n > (1LL << 30)) {
                return usageError("--huge-size needs a number of bytes up to 1 GiB");
            }
            options.hugeBodySize = static_cast<size_t>(n);
        } else {
            return usageError("unknown option \"" + std::string(arg) + "\"");
        }
    }

    std::vector<emulator::CloudOffer> offers;
    if (!offersFile.empty()) {
        const auto content = platform::readWholeFile(offersFile, size_t{16} << 20);
        std::string error;
        if (content.status != platform::FileReadStatus::Ok) {
            std::fprintf(stderr, "halvex-cloud-emulator: cannot read %s\n", offersFile.c_str());
            return 1;
        }
        if (!emulator::parseOffers(content.bytes, offers, error)) {
            std::fprintf(stderr, "halvex-cloud-emulator: %s: %s\n", offersFile.c_str(),
                         error.c_str());
            return 1;
        }
    }

    // Before any thread starts, so that only the wait below takes the signals.
    platform::blockTerminationSignals();
    emulator::CloudService service(options);
    service.setOffers(std::move(offers));
    service.setBehaviour(behaviour);
    service.setDownloadBehaviour(downloadBehaviour);
    for (const std::string& file : served) {
        auto content = platform::readWholeFile(file, size_t{1} << 30);
        if (content.status != platform::FileReadStatus::Ok) {
            std::fprintf(stderr, "halvex-cloud-emulator: cannot read %s\n", file.c_str());
            return 1;
        }
        service.setDownload(std::filesystem::path(file).filename().string(),
                            std::move(content.bytes));
    }
    std::string error;
    if (!service.start(host, port, &error)) {
        std::fprintf(stderr, "halvex-cloud-emulator: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", service.baseUrl().c_str());
    for (const std::string& file : served) {
        std::printf("%s\n",
                    service.downloadUrl(std::filesystem::path(file).filename().string()).c_str());
    }
    std::fflush(stdout);
    platform::waitForTerminationSignal();
    service.stop();
    return 0;
}
