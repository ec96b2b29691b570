#include "cloud/update_download.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

#include "cloud/curl_transfer.h"
#include "cloud/http_client.h"
#include "platform/file_system.h"
#include "platform/trace.h"

namespace halvex::cloud {

namespace {

using Clock = std::chrono::steady_clock;

void note(const std::string& text) {
    trace::line(trace::Category::Cloud, text);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The transfer's bookkeeping, touched only on the downloading thread.
struct Sink {
    platform::TemporaryFile* file = nullptr;
    CURL* easy = nullptr;
    uint64_t maxBytes = 0;
    uint64_t received = 0;
    uint64_t announced = 0;  // 0: no length announced
    bool checkedHeaders = false;
    std::optional<DownloadStatus> refusal;
    std::string detail;
    const DownloadProgress* progress = nullptr;
    bool heard = false;  // some of the response arrived
    Clock::time_point lastActivity{};
};

// Ends the transfer from inside a callback with `status`.
size_t refuse(Sink& sink, DownloadStatus status, std::string detail) {
    sink.refusal = status;
    sink.detail = std::move(detail);
    return 0;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const size_t length = size * count;
    sink.heard = true;
    sink.lastActivity = Clock::now();
    if (!sink.checkedHeaders) {
        // The first bytes of the final response: its status and length are known now.
        sink.checkedHeaders = true;
        long status = 0;
        curl_easy_getinfo(sink.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            return refuse(sink, DownloadStatus::Failed, "HTTP status " + std::to_string(status));
        }
        curl_off_t announced = -1;
        curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0) {
            sink.announced = static_cast<uint64_t>(announced);
        }
        if (sink.announced > sink.maxBytes) {
            return refuse(sink, DownloadStatus::TooLarge,
                          "announced " + std::to_string(sink.announced) + " bytes");
        }
    }
    if (sink.received + length > sink.maxBytes ||
        (sink.announced > 0 && sink.received + length > sink.announced)) {
        return refuse(sink, DownloadStatus::TooLarge, "more bytes than announced or allowed");
    }
    if (const int error = sink.file->write(std::string_view(data, length)); error != 0) {
        return refuse(sink, DownloadStatus::Failed,
                      std::string("cannot write the file: ") + std::strerror(error));
    }
    sink.received += length;
    if (*sink.progress) {
        (*sink.progress)(sink.received, sink.announced);
    }
    return length;
}

size_t onHeader(char*, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    sink.heard = true;
    sink.lastActivity = Clock::now();
    return size * count;
}

DownloadResult fetch(const DownloadRequest& request, const DownloadProgress& progress,
                     std::stop_token stop) {
    DownloadResult result;
    const bool https = startsWithNoCase(request.url, "https://");
    if (!https && !(request.allowPlainHttp && startsWithNoCase(request.url, "http://"))) {
        result.status = DownloadStatus::Refused;
        result.detail = "not a verified download address";
        return result;
    }
    if (request.target.filename().empty()) {
        result.status = DownloadStatus::Refused;
        result.detail = "no file name";
        return result;
    }
    if (!curlReady()) {
        result.detail = "cannot set up libcurl";
        return result;
    }
    std::error_code madeError;
    std::filesystem::create_directories(request.target.parent_path(), madeError);
    platform::TemporaryFile file(request.target);
    if (file.error() != 0) {
        result.detail = std::string("cannot create the file: ") + std::strerror(file.error());
        return result;
    }

    Easy easy(curl_easy_init());
    Multi multi(curl_multi_init());
    if (!easy || !multi) {
        result.detail = "cannot set up libcurl";
        return result;
    }
    const HttpClientSettings settings;  // the check's defaults
    const std::string proxy = environmentProxyFor(request.url);
    const std::string trusted = trustedCertificates();
    std::array<char, CURL_ERROR_SIZE> error{};
    CURL* e = easy.get();
    setVerifiedTransfer(e, {request.url, proxy, trusted, https, settings}, error.data());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    Sink sink;
    sink.file = &file;
    sink.easy = e;
    sink.maxBytes = request.maxBytes;
    sink.progress = &progress;
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &sink);
    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
        result.detail = "cannot set up libcurl";
        return result;
    }
    CURLM* m = multi.get();
    const auto receiveLimit = std::chrono::milliseconds(settings.receiveTimeoutMs);
    const auto connectLimit =
        std::chrono::milliseconds(uint64_t{settings.resolveTimeoutMs} + settings.connectTimeoutMs);
    const auto started = Clock::now();
    const TransferRun run = runTransfer(m, stop, [&] {
        // Until the server answers, connecting and the first reply have their limits;
        // after that, nothing arriving for the receive time-out ends it.
        const auto limit = sink.heard ? receiveLimit : connectLimit + receiveLimit;
        return Clock::now() - (sink.heard ? sink.lastActivity : started) < limit;
    });
    switch (run.end) {
        case TransferRun::Finished:
            if (sink.refusal) {
                result.status = *sink.refusal;
                result.detail = sink.detail;
            } else if (run.code != CURLE_OK) {
                result.detail = error[0] ? error.data() : curl_easy_strerror(run.code);
            } else if (!sink.checkedHeaders) {
                long status = 0;
                curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
                // An empty file is a file too, but only with a plain success.
                if (status == 200) {
                    result.status = DownloadStatus::Done;
                } else {
                    result.detail = "HTTP status " + std::to_string(status);
                }
            } else {
                result.status = DownloadStatus::Done;
            }
            break;
        case TransferRun::Stopped:
            result.status = DownloadStatus::Stopped;
            result.detail = "stopped";
            break;
        case TransferRun::Abandoned:
            result.detail = "no data within the receive time-out";
            break;
        case TransferRun::Broken:
            result.detail = "libcurl failed";
            break;
    }
    curl_multi_remove_handle(m, e);
    result.bytes = sink.received;
    if (result.status != DownloadStatus::Done) {
        file.discard();
        return result;
    }
    if (const int committed = file.commit(); committed != 0) {
        result.status = DownloadStatus::Failed;
        result.detail = std::string("cannot keep the file: ") + std::strerror(committed);
        return result;
    }
    result.file = request.target;
    return result;
}

}  // namespace

std::filesystem::path updateDataFolder() {
    std::filesystem::path cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        cache = xdg;
    } else {
        cache = platform::homeDirectory() / ".cache";
    }
    return cache / "halvex" / "UpdateData";
}

std::string downloadFileName(std::string_view url, std::string_view fallback) {
    // The path's last segment: after the scheme and host, before a query or fragment.
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    if (const size_t scheme = path.find("://"); scheme != std::string_view::npos) {
        path.remove_prefix(scheme + 3);
        const size_t slash = path.find('/');
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    const size_t last = path.rfind('/');
    std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    auto clean = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            out += std::isalnum(u) || c == '.' || c == '_' || c == '-' ? c : '_';
        }
        const size_t start = out.find_first_not_of('.');
        out = start == std::string::npos ? std::string() : out.substr(start);
        if (out.size() > kMaxDownloadNameLength) {
            out.resize(kMaxDownloadNameLength);
        }
        return out;
    };
    std::string chosen = clean(name);
    if (chosen.empty()) {
        chosen = clean(fallback);
    }
    return chosen.empty() ? "update" : chosen;
}

DownloadResult downloadFile(const DownloadRequest& request, const DownloadProgress& progress,
                            std::stop_token stop) {
    try {
        const DownloadResult result = fetch(request, progress, std::move(stop));
        note("download of " + request.url + ": " +
             (result.status == DownloadStatus::Done
                  ? "done, " + std::to_string(result.bytes) + " bytes in " + result.file.string()
                  : result.detail));
        return result;
    } catch (const std::exception& e) {
        // Out of memory or a library fault: the temporary file went with its owner.
        DownloadResult failed;
        failed.detail = e.what();
        note("download of " + request.url + " failed: " + failed.detail);
        return failed;
    }
}

void DownloadThread::start(size_t item, DownloadRequest request, DownloadEvents& events) {
    stop();
    thread_ = std::jthread([item, request = std::move(request), &events](std::stop_token stop) {
        try {
            int shown = -1;
            const DownloadProgress progress = [&](uint64_t received, uint64_t total) {
                const int percent =
                    total > 0 ? static_cast<int>(std::min<uint64_t>(received * 100 / total, 100))
                              : 0;
                if (percent != shown) {
                    shown = percent;
                    events.downloadProgress(item, percent, stop);
                }
            };
            const DownloadResult result = downloadFile(request, progress, stop);
            if (!stop.stop_requested()) {
                events.downloadFinished(item, result, stop);
            }
        } catch (const std::exception& e) {
            note(std::string("download ended: ") + e.what());
        }
    });
}

void DownloadThread::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

}  // namespace halvex::cloud
