/*
 * Resolves peripheral names to a kind and a side, and plugs or unplugs that side on a peripheral
 * built on first use. All peripherals share one backend, whose sink writes the trace lines when a
 * trace file is open. Problems met on the way become warnings instead of failures, and
 * `installEmulator` prints them before it hands the backend to the platform. `mutex_` guards the
 * peripheral slots and the warnings.
 */
#include "emulator/emulator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "emulator/peripherals.h"
#include "platform/file_io.h"

namespace halvex::emulator {

std::string formatTraceLine(char direction, std::string_view path, std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line;
    // Direction and first space take 2, each byte 3; the one left over holds the line end the sink
    // appends.
    line.reserve(path.size() + 3 + bytes.size() * 3);
    line += direction;
    line += ' ';
    line += path;
    for (uint8_t b : bytes) {
        line += ' ';
        line += kDigits[b >> 4];
        line += kDigits[b & 0x0F];
    }
    return line;
}

Emulator::Options Emulator::optionsFromEnvironment() {
    Options options;
    // A variable set to an empty string counts as unset.
    if (const char* dir = std::getenv("HALVEX_EMULATOR_STATE"); dir && *dir) {
        options.stateDir = dir;
    }
    if (const char* file = std::getenv("HALVEX_EMULATOR_TRACE"); file && *file) {
        options.traceFile = file;
    }
    return options;
}

Emulator::Emulator(Options options)
    : options_(std::move(options)), backend_(std::make_shared<EmulatedBackend>()) {
    if (!options_.stateDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.stateDir, ec);
        if (ec) {
            warnings_.push_back("cannot create " + options_.stateDir + ": " + ec.message());
        }
    }
    if (!options_.traceFile.empty()) {
        auto file = std::make_shared<platform::AppendFile>();
        std::string error;
        if (file->open(options_.traceFile, &error)) {
            trace_ = file;
            // The sink holds its own reference to the file, so the file stays open as long as the
            // sink is set.
            backend_->setReportSink(
                [file](char direction, const std::string& path, std::span<const uint8_t> bytes) {
                    file->append(formatTraceLine(direction, path, bytes) + '\n');
                });
        } else {
            warnings_.push_back(error);
        }
    }
}

Emulator::~Emulator() {
    {
        std::lock_guard lock(mutex_);
        for (auto& p : peripherals_) {
            p.reset();
        }
    }
    // The sink comes off explicitly because the backend is shared and can outlive this object.
    backend_->setReportSink(nullptr);
}

// The lock makes two first callers get the same peripheral. The reference stays valid until the
// destructor, as no other code here empties a slot. `mutex_` is not recursive, so warnings are
// pushed directly.
EmulatedPeripheral& Emulator::peripheral(PeripheralKind kind) {
    std::lock_guard lock(mutex_);
    auto& slot = peripherals_[static_cast<size_t>(kind)];
    if (!slot) {
        EmulatedPeripheral::Options options;
        options.stateDir = options_.stateDir;
        slot = std::make_unique<EmulatedPeripheral>(kind, backend_, options);
        if (!slot->stateWarning().empty()) {
            warnings_.push_back(slot->stateWarning());
        }
    }
    return *slot;
}

bool Emulator::plug(std::string_view name) {
    const auto side = peripheralSide(name);
    if (!side) {
        return false;
    }
    auto& p = peripheral(side->kind);
    if (side->path == PeripheralPath::Cable) {
        p.plugCable();
    } else {
        p.plugReceiver();
    }
    return true;
}

bool Emulator::unplug(std::string_view name) {
    const auto side = peripheralSide(name);
    if (!side) {
        return false;
    }
    // Unplugging a peripheral nobody has used yet creates it first.
    auto& p = peripheral(side->kind);
    if (side->path == PeripheralPath::Cable) {
        p.unplugCable();
    } else {
        p.unplugReceiver();
    }
    return true;
}

std::vector<std::string> Emulator::warnings() const {
    std::lock_guard lock(mutex_);
    return warnings_;
}

std::shared_ptr<Emulator> installEmulator(const std::vector<std::string>& names) {
    auto emulator = std::make_shared<Emulator>(Emulator::optionsFromEnvironment());
    for (const auto& name : names) {
        emulator->plug(name);
    }
    // Read after plugging, since state file warnings only appear once a peripheral is created.
    for (const auto& warning : emulator->warnings()) {
        std::fprintf(stderr, "halvex emulator: %s\n", warning.c_str());
    }
    platform::setHidBackend(emulator->backend());
    return emulator;
}

}  // namespace halvex::emulator
