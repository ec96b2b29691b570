#include "cloud/curl_transfer.h"

#include <algorithm>
#include <cstdint>

namespace halvex::cloud {

namespace {

// libcurl is set up once for the process, before the first transfer, and torn down at
// exit.
class CurlGlobal {
public:
    CurlGlobal() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ok_) {
            curl_global_cleanup();
        }
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace

bool curlReady() {
    static CurlGlobal global;
    return global.ok();
}

void setVerifiedTransfer(CURL* e, const TransferSetup& setup, char* errorBuffer) {
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_URL, setup.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects as a desktop HTTP stack follows them, never from HTTPS down to HTTP.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, setup.https ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, setup.settings.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!setup.trusted.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, setup.trusted.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    // An empty proxy keeps libcurl from taking one from the environment by itself.
    curl_easy_setopt(e, CURLOPT_PROXY, setup.proxy.c_str());
    if (!setup.proxy.empty()) {
        curl_easy_setopt(e, CURLOPT_NOPROXY, "");  // no_proxy was applied when choosing it
    }
    const uint64_t connectMs =
        uint64_t{setup.settings.resolveTimeoutMs} + uint64_t{setup.settings.connectTimeoutMs};
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<uint64_t>(connectMs, 0x7FFFFFFF)));
}

TransferRun runTransfer(CURLM* multi, const std::stop_token& stop,
                        const std::function<bool()>& keepGoing) {
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    while (true) {
        if (stop.stop_requested()) {
            return {TransferRun::Stopped};
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            return {TransferRun::Broken};
        }
        if (running == 0) {
            TransferRun run{TransferRun::Finished};
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    run.code = msg->data.result;
                }
            }
            return run;
        }
        if (!keepGoing()) {
            return {TransferRun::Abandoned};
        }
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
}

}  // namespace halvex::cloud
