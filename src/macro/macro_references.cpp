/*
 * Finds and rewrites the key assignments that hold a macro's list position. The profile pass loads
 * each file into its own data object, runs the same renumbering that works on a key list in
 * memory, and writes back only lists that changed. The pass must run once per deletion: a second
 * run would move the later macros down again.
 */
#include "macro/macro_references.h"

#include <algorithm>

#include "macro/macro_model.h"
#include "profile/basic_profiledata.h"
#include "profile/key_codes.h"

namespace halvex::macro {

bool RefersToMacro(std::span<const profile::KeyRecord> keys, int index) {
    return std::any_of(keys.begin(), keys.end(), [index](const profile::KeyRecord& key) {
        const profile::KeyAssignment& code = key.current.code;
        return (code.type == profile::key_type::kMacro ||
                code.type == profile::key_type::kMacroRepeat) &&
               code.param1 == index;
    });
}

bool RenumberAfterDelete(std::vector<profile::KeyRecord>& keys, int deleted) {
    bool changed = false;
    for (profile::KeyRecord& key : keys) {
        // With macro 2 deleted, a key on 2 gets its default code and a key on 3 becomes 2.
        const profile::KeyAssignment next =
            AfterMacroDeleted(key.current.code, key.defaults.code, deleted);
        if (next != key.current.code) {
            key.current.code = next;
            changed = true;
        }
    }
    return changed;
}

RenumberedProfiles RenumberProfilesAfterDelete(std::span<const std::string> paths,
                                               const std::string& defaultPath, int deleted) {
    RenumberedProfiles result;
    for (const std::string& path : paths) {
        profile::CBasicProfiledata data;
        // Set before the load, which may need the default profile.
        data.SetDefaultPath(defaultPath);
        data.LoadSecondary(path);
        std::vector<profile::KeyRecord> keys = data.ReadSecondaryKeyList();
        if (!RenumberAfterDelete(keys, deleted)) {
            continue;
        }
        data.WriteSecondaryKeyList(keys);
        (data.SaveSecondary(path) ? result.changed : result.failed).push_back(path);
    }
    return result;
}

}  // namespace halvex::macro
