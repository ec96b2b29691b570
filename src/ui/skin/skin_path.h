// Skin file names as the program writes them ("XML\Menus\menu.xml") turned into paths
// inside the skin folder.
#pragma once

#include <QString>
#include <optional>

namespace halvex::ui {

// "XML\CustomControlXML\LightControl.xml" -> "XML/CustomControlXML/LightControl.xml".
// Names from skin files must stay inside the skin folder: absolute names, drive letters
// and ".." segments give nothing.
std::optional<QString> skinRelativePath(const QString& name);

}  // namespace halvex::ui
