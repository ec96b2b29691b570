// The autostart entry in a scratch configuration folder: written, read back, switched off
// by the desktop's own settings, removed; the Exec line for awkward program paths.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/autostart.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace halvex::platform {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override { env_.set("XDG_CONFIG_HOME", config_.path().string()); }

    testing::TempDir config_;
    test::ScopedEnv env_;
};

TEST_F(AutostartTest, TheEntryIsWrittenReadAndRemoved) {
    const auto path = autostartEntryPath();
    EXPECT_EQ(path, config_.path() / "autostart" / "org.halvex.UlvaroControlX.desktop");
    EXPECT_FALSE(autostartEnabled());
    ASSERT_TRUE(setAutostart(true, "/usr/bin/halvex"));
    EXPECT_TRUE(autostartEnabled());
    const std::string entry = readFile(path);
    EXPECT_NE(entry.find("\nExec=\"/usr/bin/halvex\" --hidden\n"), std::string::npos) << entry;
    // The desktop's own validator accepts it.
    if (const std::string validator = test::findProgram("desktop-file-validate");
        !validator.empty()) {
        EXPECT_EQ(test::runProgram({validator, path.string()}, {}), 0) << entry;
    }

    // Desktops switch an entry off without removing it.
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Halvex\nExec=halvex\n"
                            << off << "\n";
        EXPECT_FALSE(autostartEnabled()) << off;
    }
    ASSERT_TRUE(setAutostart(true, "/usr/bin/halvex"));
    EXPECT_TRUE(autostartEnabled());
    ASSERT_TRUE(setAutostart(false, {}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(autostartEnabled());
    // Removing what is not there is no failure.
    EXPECT_TRUE(setAutostart(false, {}));
}

TEST_F(AutostartTest, TheExecLineQuotesAndEscapesTheProgramPath) {
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/opt/my apps/halvex", R"(Exec="/opt/my apps/halvex" --hidden)"},
        {"/opt/100%/halvex", R"(Exec="/opt/100%%/halvex" --hidden)"},
        {"/opt/$HOME/halvex", R"(Exec="/opt/\\$HOME/halvex" --hidden)"},
        {"/opt/a\"b/halvex", R"(Exec="/opt/a\\"b/halvex" --hidden)"},
        {"/opt/a\\b/halvex", R"(Exec="/opt/a\\\\b/halvex" --hidden)"},
    };
    for (const auto& c : cases) {
        const std::string entry = autostartEntry(c.program);
        EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos)
            << c.program << "\n"
            << entry;
    }
    // A line break cannot be written in an Exec line: no entry rather than a broken one.
    EXPECT_TRUE(autostartEntry("/opt/a\nb/halvex").empty());
    EXPECT_FALSE(setAutostart(true, "/opt/a\nb/halvex"));
    EXPECT_FALSE(std::filesystem::exists(autostartEntryPath()));
}

}  // namespace
}  // namespace halvex::platform
