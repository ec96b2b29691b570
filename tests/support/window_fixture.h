// The main window built from the shipped skin over an emulator that holds only the
// peripherals a test plugs in, with the user data in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main_wnd.h"
#include "emulator/emulator.h"
#include "support/temp_dir.h"

namespace halvex::test {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Sizing done, the first discovery pass over, every present device read once.
    void settle();
    // The work handed to every device's worker has run and its results were handled.
    void waitForDeviceWork(int limitMs = 5000);
    // Runs `call` with a callback for a result and waits for the device work it caused;
    // the result the callback got, `kNotCalled` when it was not called.
    static constexpr int kNotCalled = -999;
    int resultOf(const std::function<void(std::function<void(int)>)>& call);
    QWidget* find(const char* name) const;
    // The user data folder of a device kind ("keyboard/").
    std::string dataFolder(const std::string& kind) const;

    std::shared_ptr<emulator::Emulator> emu_;
    std::unique_ptr<app::CMainWnd> window_;

private:
    testing::TempDir home_;
    std::optional<std::string> oldDataHome_;
};

}  // namespace halvex::test
