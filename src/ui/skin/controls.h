// Operations on skin controls, whatever Qt widget carries them: text, language text,
// user data, selection of options, lists, combos and tab layouts, edit limits.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QComboBox;

namespace halvex::ui {

// Property names skin files use on controls.
inline constexpr char kTextId[] = "textid";        // language id of the text
inline constexpr char kToolTipId[] = "tooltipid";  // language id of the tool tip
inline constexpr char kTipId[] = "tipid";          // language id of an empty edit's prompt text
// Language id of the name a screen reader announces, for controls whose text, tool tip
// or prompt does not name them (an edit holding a number, a slider).
inline constexpr char kAccessibleId[] = "accessibleid";
// A number the accessible name's text takes for its "%1" (the LED, stage or band).
inline constexpr char kAccessibleArg[] = "accessiblearg";
inline constexpr char kUserData[] = "userdata";
inline constexpr char kGroup[] = "group";              // option group name
inline constexpr char kBindTabName[] = "bindtabname";  // tab layout an option selects
inline constexpr char kBindTabIndex[] = "bindtabindex";
inline constexpr char kNumberOnly[] = "numberonly";
inline constexpr char kMaxChar[] = "maxchar";
inline constexpr char kMinValue[] = "minvalue";
inline constexpr char kMaxValue[] = "maxvalue";
inline constexpr char kFontId[] = "fontid";  // index into the paint manager's fonts
inline constexpr char kMenuFlag[] = "menu";  // send "menu" on a context-menu request

void SetText(QWidget* control, const QString& text);
QString GetText(const QWidget* control);
// Marks the text as a language id and shows its resolved text, now and on ReloadText.
void SetTextId(QWidget* control, const QString& id);
void SetToolTipId(QWidget* control, const QString& id);
// Shows the language texts of the control's ids.
void ApplyControlTexts(QWidget* control);

// Combo items whose text is a language id (with an optional fixed suffix, " 2") show the
// id's text now and after every ReloadText.
void SetItemTextId(QComboBox* combo, int index, const QString& id, const QString& suffix = {});
// Appends such an item with `data` as its user data.
void AddItemWithTextId(QComboBox* combo, const QString& id, const QVariant& data = {},
                       const QString& suffix = {});

void SetUserData(QWidget* control, const QString& data);
QString GetUserData(const QWidget* control);

// Options (checkable buttons). Without triggerEvent the change sends no "selectchanged";
// a bound tab layout follows either way.
void SetSelected(QWidget* option, bool selected, bool triggerEvent = true);
bool IsSelected(const QWidget* option);
// Makes the option select page index of the tab layout named tabName when selected.
void BindTabLayout(QWidget* option, const QString& tabName, int index);

// Tab layouts, lists and combos. Lists and combos send "itemselect" when triggerEvent
// is set; tab layouts send nothing.
bool SelectItem(QWidget* control, int index, bool triggerEvent = true);
int GetCurSel(const QWidget* control);

// Edits: digits only, at most maxChars characters (0 = no limit), and a range that the
// value is brought into when the edit loses focus or Return is pressed.
void SetNumberOnly(QWidget* edit, bool on);
void SetMaxChar(QWidget* edit, int maxChars);
void SetRange(QWidget* edit, int minValue, int maxValue);
// Brings the edit's value into its range, if it has one (an empty edit takes the minimum).
void ClampToRange(QWidget* edit);
// Applies the numberonly, maxchar, minvalue and maxvalue properties set by the skin.
void ApplyEditLimits(QWidget* edit);

// A button with nothing behind it: disabled and drawn faint, with the ordinary cursor and
// the tool tip `tipId`, which says that its function is not available.
void MarkUnavailable(QWidget* button, const QString& tipId);

// True while the program itself is changing the control without a notification.
bool IsSilent(const QWidget* control);

}  // namespace halvex::ui
