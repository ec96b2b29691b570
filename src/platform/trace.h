// Diagnostic trace lines by category, silent unless enabled. The core uses this
// without Qt; the application may route the lines into Qt's logging.
#pragma once

#include <functional>
#include <string_view>

namespace halvex::trace {

enum class Category {
    Protocol,   // every request and reply report of the vendor protocol
    Discovery,  // device discovery and links
    Device,     // device objects, their threads and synchronisation
    Lighting,   // lighting engine and colour streaming
    Audio,      // loopback capture and analysis
    Cloud,      // HTTP and update checks
    Ui,         // windows and skin
    Count,
};

// "protocol", "discovery", ... as used by HALVEX_TRACE and --verbose.
std::string_view categoryName(Category category);

bool enabled(Category category);
void setEnabled(Category category, bool on);
// Enables every category.
void enableAll();
// Reads HALVEX_TRACE: "all" or a comma-separated list of category names.
void enableFromEnvironment();

// Writes one line when the category is enabled.
void line(Category category, std::string_view text);

// Where lines go; stderr when none is installed. The sink may be called from any thread.
using Sink = std::function<void(Category, std::string_view)>;
void setSink(Sink sink);

}  // namespace halvex::trace
