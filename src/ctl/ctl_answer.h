// What the device interface answers, as halvexctl prints it: the values of a call in the
// row's reply shape, whether they came over the bus or from the window in this process.
#pragma once

#include <QVariantList>

#include "app/operation_table.h"
#include "ctl/ctl_devices.h"

namespace halvex::ctl {

OperationAnswer answerOf(const app::ops::Operation& op, const QVariantList& values);
// The bus form of a call's values after the device name.
QVariantList busValues(const std::vector<app::ops::Value>& values);

}  // namespace halvex::ctl
