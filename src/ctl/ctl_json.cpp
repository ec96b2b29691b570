#include "ctl/ctl_json.h"

#include <json/writer.h>
#include <memory>

namespace halvex::ctl {

void printJson(std::ostream& out, const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(document, &out);
    out << '\n';
}

}  // namespace halvex::ctl
