// Control names that end in a number: "color_option_12" is the prefix "color_option_"
// with index 12.
#pragma once

#include <QString>
#include <optional>

namespace halvex::ui {

struct ControlName {
    QString prefix;
    std::optional<int> index;  // none when the name has no trailing digits
};

// The longest trailing run of decimal digits is the index; a run too long for an int
// gives no index, so it matches no prefix rule either.
ControlName splitControlName(const QString& name);

}  // namespace halvex::ui
