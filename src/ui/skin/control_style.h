// Images and colours of one control, kept as properties and turned into its own style
// sheet, so the skin's global style sheet still applies to everything else.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvex::ui {

// Image roles; the names are the property names skin files use.
inline constexpr char kBkImage[] = "bkimage";
inline constexpr char kNormalImage[] = "normalimage";
inline constexpr char kHotImage[] = "hotimage";
inline constexpr char kPushedImage[] = "pushedimage";
inline constexpr char kSelectedImage[] = "selectedimage";
inline constexpr char kDisabledImage[] = "disabledimage";
inline constexpr char kForeImage[] = "foreimage";
// Colour properties, "#RRGGBB" or "#AARRGGBB".
inline constexpr char kBkColor[] = "bkcolor";
inline constexpr char kTextColor[] = "textcolor";

// Sets one image role to a skin-relative file (empty clears it) and restyles the control.
// A name that would leave the skin folder is refused and leaves the role unchanged.
bool setControlImage(QWidget* control, const char* role, const QString& file);
QString controlImage(const QWidget* control, const char* role);
// An invalid colour clears it.
void setControlColor(QWidget* control, const char* role, const QColor& color);
QColor controlColor(const QWidget* control, const char* role);

// Rebuilds the control's style sheet from its image and colour properties.
void applyControlStyle(QWidget* control);

}  // namespace halvex::ui
