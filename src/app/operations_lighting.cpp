// Rows of the operation table: lighting effects by name or number, brightness, speed and
// colour, on every device with lighting.
#include "app/operation_table.h"

namespace halvex::app::ops {

namespace {

constexpr int kMaxLevel = 4;
constexpr int kMaxEffects = 255;

constexpr Arg kLighting[] = {
    {.name = "effect",
     .kind = ArgKind::Effect,
     .high = kMaxEffects,
     .optional = true,
     .positional = true,
     .help = "the effect's name or number, as \"lighting list\" shows it"},
    {.name = "brightness", .high = kMaxLevel, .optional = true, .help = "brightness level"},
    {.name = "speed", .high = kMaxLevel, .optional = true, .help = "speed level"},
    {.name = "colour", .kind = ArgKind::Colour, .optional = true, .help = "colour RRGGBB"},
};
constexpr Arg kEffect[] = {{.name = "effect", .kind = ArgKind::Effect, .high = kMaxEffects}};
constexpr Arg kBrightness[] = {{.name = "brightness", .high = kMaxLevel}};
constexpr Arg kSpeed[] = {{.name = "speed", .high = kMaxLevel}};
constexpr Arg kColour[] = {{.name = "colour", .kind = ArgKind::Colour}};

constexpr std::string_view kEffectColumns[] = {"number", "word", "name", "code"};

constexpr Operation kRows[] = {
    {.command = "lighting list",
     .member = "ListEffects",
     .kinds = kinds::kWithLighting,
     .reply = Reply::Rows,
     .columns = kEffectColumns,
     .help = "the device's lighting effects: number, word and name in the chosen language, code"},
    {.command = "lighting set",
     .member = "SetLighting",
     .kinds = kinds::kWithLighting,
     .args = kLighting,
     .help = "the effect, and with the options its brightness, speed and colour, in one write"},
    // Single values, for other programs.
    {.member = "SetEffect", .kinds = kinds::kWithLighting, .args = kEffect},
    {.member = "SetBrightness", .kinds = kinds::kWithLighting, .args = kBrightness},
    {.member = "SetSpeed", .kinds = kinds::kWithLighting, .args = kSpeed},
    {.member = "SetColour", .kinds = kinds::kWithLighting, .args = kColour},
};

}  // namespace

std::span<const Operation> lightingOperations() {
    return kRows;
}

}  // namespace halvex::app::ops
