// An emulated cloud service for tests and demonstrations: it answers the "updates"
// resource from a small table of offers, keeps every request exactly as it arrived, and
// can be told to answer 404, send a huge body or broken JSON, or hang. It serves HTTP, or
// HTTPS with the certificate it is given. It knows nothing of the program's own tables:
// an offer names the application key it answers, as the real service's database would.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::emulator {

struct CloudOffer {
    std::string appKey;  // the "app_key" of the requests it answers
    std::string version;
    std::string versionName;
    std::string name;
    std::string path;
    int deviceId = 0;
};

// {"offers": [{"app_key": ..., "version": ..., "version_name": ..., "name": ..., "path": ...,
// "device_id": ...}, ...]}; false with a message when the text is not such a table.
bool parseOffers(std::string_view json, std::vector<CloudOffer>& offers, std::string& error);

enum class CloudBehaviour {
    Answer,      // the offer for the request's app key, or {} when there is none
    NotFound,    // 404 with an HTML error page
    HugeBody,    // a body of hugeBodySize bytes (hugeBodyByte gives each)
    BrokenJson,  // a JSON object cut short
    Hang,        // reads the request, then sends nothing until released or stopped
    Trickle,     // an answer whose body comes one byte every trickleInterval
    Redirect,    // 302 to redirectLocation
    DeepJson,    // a JSON answer nested deeperJsonLevels deep
};

// How a file offered for download is served.
enum class DownloadBehaviour {
    Whole,        // all of it, with its length announced
    DropHalfway,  // its full length announced, half of it sent, then the connection closed
    Slow,         // all of it, one slowChunk every slowChunkDelay
};

class CloudService {
public:
    struct Options {
        // Both set: HTTPS with this certificate chain and key (PEM files).
        std::string certificateFile;
        std::string keyFile;
        size_t hugeBodySize = size_t{1} << 20;
        // What NotFound sends with its 404; empty: an HTML error page.
        std::string notFoundBody;
        std::chrono::milliseconds trickleInterval{10000};
        std::string redirectLocation = "ftp://127.0.0.1/updates";
        size_t deepJsonLevels = 5000;  // deeper than parsers allow, within a reply buffer
        size_t slowChunk = 4096;
        std::chrono::milliseconds slowChunkDelay{50};
        // Appends each request to this file, one line per request with bytes outside
        // printable ASCII written as \r, \n, \0 or \xHH.
        std::string requestLog;
    };

    explicit CloudService(Options options);
    CloudService();
    ~CloudService();
    CloudService(const CloudService&) = delete;
    CloudService& operator=(const CloudService&) = delete;

    // Listens on host and port (0: any free port). False with a message on failure.
    bool start(const std::string& host = "127.0.0.1", int port = 0, std::string* error = nullptr);
    // Releases hanging requests and waits for every connection to end.
    void stop();
    int port() const;
    bool tls() const;
    // "http://127.0.0.1:PORT/api/" (or https).
    std::string baseUrl() const;

    void setOffers(std::vector<CloudOffer> offers);
    void setBehaviour(CloudBehaviour behaviour);
    // Lets the requests held by Hang go (they end without an answer).
    void releaseHanging();

    // Serves `bytes` at "/files/NAME" (GET); a file of the same name is replaced.
    void setDownload(const std::string& name, std::string bytes);
    void setDownloadBehaviour(DownloadBehaviour behaviour);
    // Where the file is served: "http://127.0.0.1:PORT/files/NAME" (or https).
    std::string downloadUrl(const std::string& name) const;
    // Download requests so far, and the body bytes sent for them.
    size_t downloadCount() const;
    uint64_t downloadBytesSent() const;
    // True while a download is being sent (a client that gave up ends it).
    bool downloadRunning() const;

    // Every request so far, byte for byte (request line, headers, body).
    std::vector<std::string> requests() const;
    size_t requestCount() const;
    bool waitForRequests(size_t count, std::chrono::milliseconds limit) const;

    // The byte at position i of a HugeBody answer.
    static char hugeBodyByte(size_t i);
    // The same log line the request log gets, without its line end.
    static std::string escaped(std::string_view raw);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace halvex::emulator
