// Keys, buttons and assignments as people type them on a command line: "F5", "LCtrl",
// "left"; "key:LCtrl+C", "media:volume-up", "macro:3:hold", "default". The names come from
// the key code tables, so every code the key-assignment panel can make has one. Qt-free.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "devices/key_table.h"
#include "profile/profile_records.h"

namespace halvex::devices {

// The name of key `id` of the set: its default code's key name ("F5", "VolumeUp"), a
// mouse button's ("left", "dpi-up"), or "key<ID>" for a code without one.
std::string KeyNameOf(const KeySet& keys, int id);
// The id of a key by its name (any case) or "key<ID>"; -1 when none of the written ids
// has it.
int FindKeyId(const KeySet& keys, std::string_view name);

// An assignment for a key whose default code is `defaults`, with the number of macros
// the device has (macro:N counts from 1); nullopt with `error` set when the text names
// none.
std::optional<profile::KeyAssignment> ParseAssignment(std::string_view text,
                                                      const profile::KeyAssignment& defaults,
                                                      int macroCount, std::string& error);
// The text ParseAssignment takes for `code`; "code:TTPPQQ" (hex) for a code it has no
// words for.
std::string AssignmentText(const profile::KeyAssignment& code);

}  // namespace halvex::devices
