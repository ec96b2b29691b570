// Downloads of the files the cloud service offers: into the user's cache folder, under a
// name that cannot leave it, through a temporary file that is renamed only when the whole
// file arrived, never beyond a size limit, over the same verified transfers as the update
// check. Nothing downloaded is opened or run here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace halvex::cloud {

// $XDG_CACHE_HOME/halvex/UpdateData (~/.cache when unset); not created here.
std::filesystem::path updateDataFolder();

// The file name a download of `url` is kept under: the last segment of its path, else
// `fallback`, with every byte but letters, digits, '.', '_' and '-' made '_', leading dots
// dropped, at most kMaxDownloadNameLength bytes; "update" when nothing is left.
std::string downloadFileName(std::string_view url, std::string_view fallback);
inline constexpr size_t kMaxDownloadNameLength = 120;

// The largest file taken, whatever the server announces.
inline constexpr uint64_t kMaxDownloadBytes = uint64_t{256} << 20;

enum class DownloadStatus {
    Done,      // the whole file is at `file`
    Failed,    // no connection, an error status, a connection lost, a write that failed
    TooLarge,  // announced or sent beyond the limit
    Refused,   // an address that is no verified download
    Stopped,   // the caller asked it to stop
};

struct DownloadResult {
    DownloadStatus status = DownloadStatus::Failed;
    std::filesystem::path file;
    uint64_t bytes = 0;
    std::string detail;
};

struct DownloadRequest {
    std::string url;
    std::filesystem::path target;
    uint64_t maxBytes = kMaxDownloadBytes;
    // HTTPS only, unless the service itself is asked over plain HTTP (tests, demonstrations).
    bool allowPlainHttp = false;
};

// Bytes received so far and the announced length (0 when none was announced).
using DownloadProgress = std::function<void(uint64_t received, uint64_t total)>;

// Fetches `request.url` into `request.target`; the target's folder is made when missing.
// A failed, refused or stopped download leaves neither a partial file nor a temporary one,
// and an older file at the target stays as it was. A stop ends it at once.
DownloadResult downloadFile(const DownloadRequest& request, const DownloadProgress& progress,
                            std::stop_token stop);

// What a download on its thread reports. Each call may wait until the owner has shown
// it, giving up when the download is stopped.
class DownloadEvents {
public:
    virtual ~DownloadEvents() = default;
    // Whole per cent received; only when it changes.
    virtual void downloadProgress(size_t item, int percent, std::stop_token stop) = 0;
    // Not called for a download that was stopped.
    virtual void downloadFinished(size_t item, const DownloadResult& result,
                                  std::stop_token stop) = 0;
};

// One download on a thread of its own.
class DownloadThread {
public:
    DownloadThread() = default;
    ~DownloadThread() { stop(); }
    DownloadThread(const DownloadThread&) = delete;
    DownloadThread& operator=(const DownloadThread&) = delete;

    // `events` must outlive the thread. A running download is stopped first.
    void start(size_t item, DownloadRequest request, DownloadEvents& events);
    // Ends the download at once and waits for the thread.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    std::jthread thread_;
};

}  // namespace halvex::cloud
