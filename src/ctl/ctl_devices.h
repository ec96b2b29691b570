// halvexctl's operations (the rows of the operation table) over whatever Halvex serves
// them: the running program on the session bus, or the program's window run in this
// process. The choice of devices, the effect names and what is printed are the same
// either way.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/operation_table.h"
#include "ctl/ctl_options.h"

namespace halvex::ctl {

// What a call answered, in the row's reply shape.
struct OperationAnswer {
    using Cell = std::variant<long long, bool, std::string>;
    struct Device {
        std::string name;       // the kind name
        std::string transport;  // "cable" or "receiver"
        int battery = -1;
        std::string profile;  // "" without profiles
    };
    std::vector<std::vector<std::pair<std::string, Cell>>> rows;  // in the row's columns
    std::vector<Device> devices;
    std::vector<std::string> names;
    int current = -1;
    std::string note;  // a change's remark for the user
};

class OperationService {
public:
    virtual ~OperationService() = default;
    // An exit status; on failure the reason has been written to the error stream the
    // service was given.
    virtual int call(const app::ops::Operation& op, const std::string& device,
                     const std::vector<app::ops::Value>& args, OperationAnswer& answer) = 0;
};

// Runs options.operation on the device --device names (connected, unless the row works on
// its files), or on every connected device its row serves. The last failure's status
// wins.
int runOperation(OperationService& service, const CtlOptions& options, std::ostream& out,
                 std::ostream& err);

}  // namespace halvex::ctl
