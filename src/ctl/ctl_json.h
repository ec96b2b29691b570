// halvexctl's --json output: one document per command, written with two-space indents.
#pragma once

#include <json/value.h>
#include <ostream>

namespace halvex::ctl {

void printJson(std::ostream& out, const Json::Value& document);

}  // namespace halvex::ctl
