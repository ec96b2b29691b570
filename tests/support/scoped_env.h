// Environment variables set for one test and put back when it ends.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvex::test {

// Sets (or, with nullopt, removes) environment variables and restores them when it goes.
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

}  // namespace halvex::test
