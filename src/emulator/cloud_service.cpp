#include "emulator/cloud_service.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "platform/file_io.h"
#include "platform/socket_io.h"

namespace halvex::emulator {

namespace {

constexpr int kIoTimeoutMs = 5000;
constexpr int kWaitSliceMs = 50;

// What one connection has read so far, and whether its request was logged.
struct Connection {
    std::string raw;
    bool recorded = false;
    bool dropWrites = false;
};
// Set for the span of one connection, which httplib handles on one worker thread. It points at a
// local of process_and_close_socket, so it must go back to null before that method returns, or it
// would dangle.
thread_local Connection* currentConnection = nullptr;

struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// Takes the oldest entry off the calling thread's OpenSSL error queue, so it must run on the
// thread where the call failed, and a second call does not repeat the same entry.
std::string opensslError() {
    const unsigned long code = ERR_get_error();
    if (code == 0) {
        return "unknown TLS error";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Shared by the NotFound behaviour and by the error handler that start installs.
const char kNotFoundPage[] =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>Not Found</h1><p>The requested resource was not found on this server.</p>"
    "</body></html>\n";

// Stops inside the "version" text, with neither closing quote nor brace, so a JSON parser has to
// fail on it.
const char kBrokenJson[] = "{\"name\": \"broken\", \"version\": \"01";

}  // namespace

class CloudService::Impl {
public:
    explicit Impl(Options options) : options_(std::move(options)) {}

    // httplib's server, reading and writing each connection through a stream of ours, so
    // that the request's bytes can be kept as they came and TLS is ours to set up.
    class Server : public httplib::Server {
    public:
        explicit Server(Impl& owner) : owner_(owner) {}

    private:
        // Owns the accepted socket and closes it on both the TLS and the plain path. The true
        // given to process_request asks httplib to end the connection after one request, so raw
        // holds a single request.
        bool process_and_close_socket(socket_t sock) override {
            Connection connection;
            currentConnection = &connection;
            if (SSL_CTX* context = owner_.context_.get()) {
                // Scoped to this branch so that the SSL object is freed before closeSocket below;
                // SSL_set_fd does not make it the owner of the socket.
                std::unique_ptr<SSL, SslDeleter> ssl(SSL_new(context));
                // SSL_accept does its own socket reads without going through waitReadable, so the
                // time limit has to sit on the socket.
                platform::setSocketTimeouts(sock, kIoTimeoutMs);
                if (ssl && SSL_set_fd(ssl.get(), sock) == 1 && SSL_accept(ssl.get()) == 1) {
                    TlsStream stream(owner_, sock, ssl.get(), connection);
                    bool closed = false;
                    process_request(stream, true, closed, nullptr);
                    SSL_shutdown(ssl.get());
                }
            } else {
                PlainStream stream(owner_, sock, connection);
                bool closed = false;
                process_request(stream, true, closed, nullptr);
            }
            // Catches what no handler recorded, such as a request cut off halfway; if a handler
            // did record it, this does nothing. After a failed handshake raw is empty and nothing
            // is recorded.
            owner_.record(connection);
            currentConnection = nullptr;
            platform::closeSocket(sock);
            return true;
        }

        Impl& owner_;
    };

    // Holds what both transports share. The references stay valid because a stream lives inside
    // process_and_close_socket, next to the Connection it fills.
    class StreamBase : public httplib::Stream {
    public:
        StreamBase(Impl& owner, int fd, Connection& connection)
            : owner_(owner), fd_(fd), connection_(connection) {}
        bool is_readable() const override { return owner_.waitReadable(fd_); }
        bool is_writable() const override { return !connection_.dropWrites; }
        void get_remote_ip_and_port(std::string& ip, int& port) const override {
            platform::socketPeer(fd_, ip, port);
        }
        void get_local_ip_and_port(std::string& ip, int& port) const override {
            platform::socketLocal(fd_, ip, port);
        }
        socket_t socket() const override { return fd_; }

    protected:
        // Keeps the n bytes that arrived, not the size asked for, and passes n on unchanged, so
        // that httplib still sees zero and negative results.
        ssize_t kept(const char* ptr, ssize_t n) {
            if (n > 0) {
                connection_.raw.append(ptr, static_cast<size_t>(n));
            }
            return n;
        }

        Impl& owner_;
        int fd_;
        Connection& connection_;
    };

    class PlainStream : public StreamBase {
    public:
        using StreamBase::StreamBase;
        ssize_t read(char* ptr, size_t size) override {
            // Waiting here first keeps a silent client from holding the thread inside socketRead,
            // where a stop would go unnoticed.
            if (!owner_.waitReadable(fd_)) {
                return -1;
            }
            return kept(ptr, platform::socketRead(fd_, ptr, size, 0));
        }
        // Gives back the full size or -1, never a partial count.
        ssize_t write(const char* ptr, size_t size) override {
            if (connection_.dropWrites || !platform::socketWriteAll(fd_, ptr, size, kIoTimeoutMs)) {
                return -1;
            }
            return static_cast<ssize_t>(size);
        }
    };

    class TlsStream : public StreamBase {
    public:
        TlsStream(Impl& owner, int fd, SSL* ssl, Connection& connection)
            : StreamBase(owner, fd, connection), ssl_(ssl) {}
        bool is_readable() const override {
            // Bytes already decrypted inside the SSL object no longer show on the socket. Without
            // SSL_pending, waiting for them could run into the full timeout although the data is
            // there.
            return SSL_pending(ssl_) > 0 || owner_.waitReadable(fd_);
        }
        ssize_t read(char* ptr, size_t size) override {
            if (!is_readable()) {
                return -1;
            }
            // SSL_read takes an int length, so a request is capped at 1 MiB; a short read is fine,
            // as the caller asks again.
            const int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 20)));
            return kept(ptr, n > 0 ? n : -1);
        }
        ssize_t write(const char* ptr, size_t size) override {
            if (connection_.dropWrites) {
                return -1;
            }
            size_t done = 0;
            // The same cap applies to writing: 2.5 MiB go out as 1, 1 and 0.5 MiB.
            while (done < size) {
                const int n = SSL_write(ssl_, ptr + done,
                                        static_cast<int>(std::min<size_t>(size - done, 1 << 20)));
                if (n <= 0) {
                    return -1;
                }
                done += static_cast<size_t>(n);
            }
            return static_cast<ssize_t>(size);
        }

    private:
        SSL* ssl_;
    };

    // Waits for data in short slices, so that stopping never waits for a silent client.
    bool waitReadable(int fd) const {
        // 5000 ms in slices of 50 ms makes at most 100 rounds, and stopping_ is looked at before
        // each of them.
        for (int waited = 0; waited < kIoTimeoutMs; waited += kWaitSliceMs) {
            if (stopping_.load()) {
                return false;
            }
            if (platform::socketReadable(fd, kWaitSliceMs)) {
                return true;
            }
        }
        return false;
    }

    // Stores a connection's bytes at most once, whichever of the handlers or
    // process_and_close_socket gets here first. Handlers call it before the answer is sent, so a
    // client that has its answer can already find its request in requests().
    void record(Connection& connection) {
        if (connection.recorded || connection.raw.empty()) {
            return;
        }
        connection.recorded = true;
        std::lock_guard lock(mutex_);
        requests_.push_back(connection.raw);
        // Written under the mutex, so lines of parallel connections cannot mix. If the file does
        // not open, the request is still kept in memory.
        if (!options_.requestLog.empty()) {
            platform::AppendFile log;
            if (log.open(options_.requestLog)) {
                log.append(escaped(connection.raw) + "\n");
            }
        }
        changed_.notify_all();
    }

    void recordCurrent() {
        if (currentConnection) {
            record(*currentConnection);
        }
    }

    // Finds the offer by application key alone; the version in the request is not looked at. Takes
    // the mutex itself, so the caller must not hold it.
    std::string answerFor(const std::string& body) const {
        // "app_key=KEY&version=V" and its terminating zero.
        std::string key;
        std::string_view rest(body.data(),
                              body.find('\0') == std::string::npos ? body.size() : body.find('\0'));
        // For "app_key=K1&version=2" the first round cuts off "app_key=K1" and sets key to "K1";
        // the second sees "version=2", skips it and leaves rest empty. A repeated app_key
        // overrides the earlier one.
        while (!rest.empty()) {
            const size_t amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
            if (pair.starts_with("app_key=")) {
                key = std::string(pair.substr(8));
            }
        }
        Json::Value answer(Json::objectValue);
        {
            std::lock_guard lock(mutex_);
            // The first offer with the key wins. Without a match the answer stays an empty object
            // and is sent as {}.
            for (const CloudOffer& offer : offers_) {
                if (offer.appKey == key) {
                    answer["path"] = offer.path;
                    answer["name"] = offer.name;
                    answer["version_name"] = offer.versionName;
                    answer["version"] = offer.version;
                    answer["device_id"] = offer.deviceId;
                    break;
                }
            }
        }
        Json::StreamWriterBuilder writer;
        // An empty indentation makes the writer put the whole object on one line.
        writer["indentation"] = "";
        return Json::writeString(writer, answer);
    }

    void onUpdates(const httplib::Request& request, httplib::Response& response) {
        recordCurrent();
        CloudBehaviour behaviour;
        {
            std::lock_guard lock(mutex_);
            behaviour = behaviour_;
        }
        switch (behaviour) {
            case CloudBehaviour::Answer:
                response.set_content(answerFor(request.body), "application/json");
                break;
            case CloudBehaviour::NotFound:
                response.status = 404;
                if (options_.notFoundBody.empty()) {
                    response.set_content(kNotFoundPage, "text/html");
                } else {
                    response.set_content(options_.notFoundBody, "application/json");
                }
                break;
            case CloudBehaviour::HugeBody: {
                std::string body(options_.hugeBodySize, '\0');
                for (size_t i = 0; i < body.size(); ++i) {
                    body[i] = hugeBodyByte(i);
                }
                response.set_content(body, "application/json");
                break;
            }
            case CloudBehaviour::BrokenJson:
                response.set_content(kBrokenJson, "application/json");
                break;
            case CloudBehaviour::Hang: {
                std::unique_lock lock(mutex_);
                const uint64_t generation = releases_;
                changed_.wait(lock, [&] { return stopping_.load() || releases_ != generation; });
                if (currentConnection) {
                    currentConnection->dropWrites = true;  // it ends without an answer
                }
                break;
            }
            case CloudBehaviour::Trickle: {
                auto body = std::make_shared<const std::string>(
                    R"({"name":"slow","version":"ffff","version_name":"V9"})");
                response.set_content_provider(
                    body->size(), "application/json",
                    [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset > 0 && !pause(options_.trickleInterval)) {
                            return false;
                        }
                        return sink.write(body->data() + offset, 1);
                    });
                break;
            }
            case CloudBehaviour::Redirect:
                response.status = 302;
                response.set_header("Location", options_.redirectLocation);
                response.set_content("moved", "text/plain");
                break;
            case CloudBehaviour::DeepJson: {
                const size_t levels = options_.deepJsonLevels;
                response.set_content("{\"name\":" + std::string(levels, '[') +
                                         std::string(levels, ']') + ",\"version\":\"ffff\"}",
                                     "application/json");
                break;
            }
        }
    }

    // Waits `time`, or less when the service stops or hanging requests are released.
    // False when it stopped.
    bool pause(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex_);
        const uint64_t generation = releases_;
        changed_.wait_for(lock, time, [&] { return stopping_.load() || releases_ != generation; });
        return !stopping_.load();
    }

    void onDownload(const httplib::Request& request, httplib::Response& response) {
        recordCurrent();
        std::shared_ptr<const std::string> bytes;
        DownloadBehaviour behaviour;
        {
            std::lock_guard lock(mutex_);
            const auto found = downloads_.find(request.matches[1].str());
            if (found != downloads_.end()) {
                bytes = found->second;
            }
            behaviour = downloadBehaviour_;
            ++downloadCount_;
        }
        if (!bytes) {
            response.status = 404;
            response.set_content(kNotFoundPage, "text/html");
            return;
        }
        // Half of it, then the connection goes, as when a server or a network fails.
        const size_t end =
            behaviour == DownloadBehaviour::DropHalfway ? bytes->size() / 2 : bytes->size();
        const size_t chunk = behaviour == DownloadBehaviour::Slow
                                 ? std::max<size_t>(options_.slowChunk, 1)
                                 : size_t{64} * 1024;
        downloadsRunning_.fetch_add(1);
        response.set_content_provider(
            bytes->size(), "application/octet-stream",
            [this, bytes, behaviour, end, chunk](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset >= end || stopping_.load()) {
                    return false;
                }
                if (behaviour == DownloadBehaviour::Slow && offset > 0 &&
                    !pause(options_.slowChunkDelay)) {
                    return false;
                }
                const size_t n = std::min(chunk, end - offset);
                if (!sink.write(bytes->data() + offset, n)) {
                    return false;
                }
                downloadBytesSent_.fetch_add(n);
                return true;
            },
            [this](bool) { downloadsRunning_.fetch_sub(1); });
    }

    bool start(const std::string& host, int port, std::string* error) {
        auto fail = [&](const std::string& message) {
            if (error) {
                *error = message;
            }
            return false;
        };
        if (!options_.certificateFile.empty() || !options_.keyFile.empty()) {
            context_.reset(SSL_CTX_new(TLS_server_method()));
            if (!context_ ||
                SSL_CTX_use_certificate_chain_file(context_.get(),
                                                   options_.certificateFile.c_str()) != 1 ||
                SSL_CTX_use_PrivateKey_file(context_.get(), options_.keyFile.c_str(),
                                            SSL_FILETYPE_PEM) != 1 ||
                SSL_CTX_check_private_key(context_.get()) != 1) {
                return fail("cannot use the certificate " + options_.certificateFile + " and key " +
                            options_.keyFile + ": " + opensslError());
            }
        }
        server_ = std::make_unique<Server>(*this);
        server_->Post(R"(.*/updates)",
                      [this](const httplib::Request& request, httplib::Response& response) {
                          onUpdates(request, response);
                      });
        server_->Get(R"(/files/([^/]+))",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         onDownload(request, response);
                     });
        server_->set_error_handler([this](const httplib::Request&, httplib::Response& response) {
            recordCurrent();
            if (response.body.empty()) {
                response.set_content(kNotFoundPage, "text/html");
            }
        });
        host_ = host;
        if (port == 0) {
            port_ = server_->bind_to_any_port(host);
        } else if (server_->bind_to_port(host, port)) {
            port_ = port;
        }
        if (port_ <= 0) {
            server_.reset();
            return fail("cannot listen on " + host + " port " + std::to_string(port));
        }
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // A stop before the server runs would not reach it.
        while (!server_->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Does nothing if no listening thread runs, so it may be called twice, or after a failed
    // start.
    void stop() {
        if (!thread_.joinable()) {
            return;
        }
        {
            // The flag changes under the mutex because a Hang handler could otherwise test it,
            // miss the notification and then sleep on. It must be set before the join, which waits
            // for such handlers.
            std::lock_guard lock(mutex_);
            stopping_.store(true);
            changed_.notify_all();
        }
        server_->stop();
        thread_.join();
        // Only after the join, since the listening thread uses the server until then.
        server_.reset();
    }

    Options options_;
    // Null means plain HTTP; this pointer decides which stream a connection gets and what tls()
    // reports.
    std::unique_ptr<SSL_CTX, SslContextDeleter> context_;
    std::unique_ptr<Server> server_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;
    // Atomic because waitReadable reads it without the mutex.
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;  // everything below
    mutable std::condition_variable changed_;
    std::vector<CloudOffer> offers_;
    CloudBehaviour behaviour_ = CloudBehaviour::Answer;
    uint64_t releases_ = 0;
    std::vector<std::string> requests_;
    std::map<std::string, std::shared_ptr<const std::string>> downloads_;
    DownloadBehaviour downloadBehaviour_ = DownloadBehaviour::Whole;
    size_t downloadCount_ = 0;
    std::atomic<uint64_t> downloadBytesSent_{0};
    std::atomic<int> downloadsRunning_{0};
};

bool parseOffers(std::string_view json, std::vector<CloudOffer>& offers, std::string& error) {
    offers.clear();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) {
            error = "not JSON: " + errors;
            return false;
        }
    } catch (const std::exception& e) {
        error = std::string("not JSON: ") + e.what();  // nested too deep
        return false;
    }
    if (!root.isObject() || !root["offers"].isArray()) {
        error = "expected an object with an \"offers\" array";
        return false;
    }
    for (const Json::Value& item : root["offers"]) {
        if (!item.isObject() || !item["app_key"].isString()) {
            error = "every offer needs an \"app_key\" text";
            return false;
        }
        auto text = [&](const char* name) {
            return item[name].isString() ? item[name].asString() : std::string();
        };
        CloudOffer offer;
        offer.appKey = text("app_key");
        offer.version = text("version");
        offer.versionName = text("version_name");
        offer.name = text("name");
        offer.path = text("path");
        offer.deviceId = item["device_id"].isInt() ? item["device_id"].asInt() : 0;
        offers.push_back(std::move(offer));
    }
    return true;
}

CloudService::CloudService(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
CloudService::CloudService() : CloudService(Options{}) {}

// The listening thread must be joined before Impl goes, as destroying a joinable std::thread ends
// the program.
CloudService::~CloudService() {
    stop();
}

bool CloudService::start(const std::string& host, int port, std::string* error) {
    return impl_->start(host, port, error);
}

void CloudService::stop() {
    impl_->stop();
}

int CloudService::port() const {
    return impl_->port_;
}

bool CloudService::tls() const {
    return impl_->context_ != nullptr;
}

// Call it after start, when port 0 has been replaced by the real port.
std::string CloudService::baseUrl() const {
    return std::string(tls() ? "https://" : "http://") + impl_->host_ + ":" +
           std::to_string(impl_->port_) + "/api/";
}

// May be called while the server runs; answers built from then on use the new table.
void CloudService::setOffers(std::vector<CloudOffer> offers) {
    std::lock_guard lock(impl_->mutex_);
    impl_->offers_ = std::move(offers);
}

void CloudService::setBehaviour(CloudBehaviour behaviour) {
    std::lock_guard lock(impl_->mutex_);
    impl_->behaviour_ = behaviour;
}

void CloudService::releaseHanging() {
    std::lock_guard lock(impl_->mutex_);
    ++impl_->releases_;
    impl_->changed_.notify_all();
}

void CloudService::setDownload(const std::string& name, std::string bytes) {
    std::lock_guard lock(impl_->mutex_);
    impl_->downloads_[name] = std::make_shared<const std::string>(std::move(bytes));
}

void CloudService::setDownloadBehaviour(DownloadBehaviour behaviour) {
    std::lock_guard lock(impl_->mutex_);
    impl_->downloadBehaviour_ = behaviour;
}

std::string CloudService::downloadUrl(const std::string& name) const {
    return std::string(tls() ? "https://" : "http://") + impl_->host_ + ":" +
           std::to_string(impl_->port_) + "/files/" + name;
}

size_t CloudService::downloadCount() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->downloadCount_;
}

uint64_t CloudService::downloadBytesSent() const {
    return impl_->downloadBytesSent_.load();
}

bool CloudService::downloadRunning() const {
    return impl_->downloadsRunning_.load() > 0;
}

std::vector<std::string> CloudService::requests() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->requests_;
}

size_t CloudService::requestCount() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->requests_.size();
}

// Counts from the creation of the service, not from this call, and returns true at once if enough
// requests are already there. False means the limit ran out first.
bool CloudService::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex_);
    return impl_->changed_.wait_for(lock, limit, [&] { return impl_->requests_.size() >= count; });
}

// Repeats the alphabet: positions 0 and 26 give 'a', 25 gives 'z'. A receiver can check a byte
// from its position alone.
char CloudService::hugeBodyByte(size_t i) {
    return static_cast<char>('a' + i % 26);
}

// Doubles the backslash so that a backslash and an n in the request stay distinct from a line end,
// which keeps the line unambiguous.
std::string CloudService::escaped(std::string_view raw) {
    std::string out;
    for (const char c : raw) {
        // char may be signed; without the cast byte 0xE9 would be negative and print as ffffffe9
        // instead of e9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\0') {
            out += "\\0";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace halvex::emulator
