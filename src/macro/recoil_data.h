// The mouse's recoil data: four guns of 30 bullets, each gun kept in its own file of
// macro events ("ShootData_<gun>.Shoot"), six events a bullet: press and release of the
// left button, a horizontal and a vertical move with a pause, and two moves of 0. The
// user's files live in the mouse's data folder, the shipped defaults in the default data
// folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_model.h"

namespace halvex::macro {

inline constexpr int kRecoilGuns = 4;
inline constexpr int kRecoilBullets = 30;
inline constexpr int kRecoilEventsPerBullet = 6;
// The largest move of a bullet: the mouse keeps it in one byte.
inline constexpr int kMaxRecoilMove = 255;

// One bullet as the panel edits it.
struct Bullet {
    bool left = false;  // horizontal move to the left ("down"), else to the right
    bool up = false;    // vertical move up ("down"), else down
    int x = 0;          // horizontal distance
    int y = 0;          // vertical distance
    int pause = 0;      // ms after the vertical move

    bool operator==(const Bullet&) const = default;
};

// "ShootData_<gun>.Shoot"; empty for a gun outside 0-3, so no other file is ever named.
std::string RecoilFileName(int gun);

// A number typed into an edit: leading blanks and a sign allowed, reading stops at the
// first other character, no digits give 0; no range check (values past int saturate).
int ParseEditNumber(std::string_view text);

class RecoilFiles {
public:
    RecoilFiles(std::filesystem::path userFolder, std::filesystem::path defaultFolder);

    // Empty for a gun outside 0-3.
    std::filesystem::path UserFile(int gun) const;
    std::filesystem::path DefaultFile(int gun) const;

    // Each user file that is missing or not JSON is replaced by its default; one that
    // held something is first kept aside as "<name>.unreadable". Returns the guns reset.
    std::vector<int> Prepare();

    // The bullet as stored; a file or event that is missing reads as zeros, both
    // directions clear.
    Bullet LoadBullet(int gun, int bullet) const;
    // Writes the bullet's six events, keeping every other member and event of the file;
    // a file that reads as null gets an "Events" array with nulls before the bullet.
    bool SaveBullet(int gun, int bullet, const Bullet& value);

    // The default file over the user's; false (the user's file as it was) when the default
    // cannot be read or the copy fails.
    bool Reset(int gun);
    // A copy of `source` as it stands over the gun's file (its content is not checked,
    // only that it is no more than a recoil file may hold); false, with the file as it
    // was, when `source` cannot be read or holds more.
    bool Import(int gun, const std::filesystem::path& source);
    // A copy of the gun's file to `target`.
    bool Export(int gun, const std::filesystem::path& target) const;

    // The events of the gun's file, for the mouse's recoil memory.
    std::vector<MacroEvent> Events(int gun) const;

private:
    std::filesystem::path user_;
    std::filesystem::path defaults_;
};

}  // namespace halvex::macro
