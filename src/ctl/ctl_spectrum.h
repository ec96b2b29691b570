// halvexctl spectrum: the spectra music lighting works from, of the live default output
// or of a file of raw PCM.
#pragma once

#include <atomic>
#include <ostream>

#include "ctl/ctl_options.h"

namespace halvex::ctl {

// Prints one line of 500 values per analysed packet. A file is cut into packets of 1024
// values (whole frames of options.channels channels; the last one padded with zeros) and
// every packet is analysed; live capture analyses the packets that are not silence, as
// the program does, until options.packets were printed or `interrupted` is set.
int runSpectrum(const CtlOptions& options, std::ostream& out, std::ostream& err,
                const std::atomic<bool>& interrupted);

}  // namespace halvex::ctl
