/*
 * Builds the bytes a peripheral starts with: information block, key table, LED map and settings
 * area, each returned as a fresh buffer. Keyboard data comes from one switch matrix and one code
 * list joined by host key id, and the key table, the LED map and `keyboardKeyPosition` all number
 * a cell as column x 6 + row, so that formula has to change in all three together. Kinds other
 * than keyboard and mouse get zeroed key tables and LED maps, and only the common bytes of each
 * settings block.
 */
#include "emulator/factory_data.h"

namespace halvex::emulator {

namespace {

// clang-format off
// Keyboard switch matrix, 6 rows of 22 columns, by host key id (-1: no switch). Key
// positions run down the columns, LEDs along the rows, as the matrix is scanned and the
// LED chain is laid.
constexpr int kRows = 6;
constexpr int kColumns = 22;
// Each id from 0 to 125 stands here exactly once, and the lookups rely on it. Id 21 in row 1,
// column 0 has key position 0 x 6 + 1 = 1 and LED 1 x 22 + 0 = 22.
constexpr int kMatrix[kRows][kColumns] = {
    {  0,  -1,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  17,  18,  19,  20,  16},
    { 21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  79},
    { 42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61, 119,  80},
    { 63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  62,  75,  81,  82,  83,  76,  77,  78, 101,  -1},
    { 84, 102,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95, 100,  96, 103,  97,  98,  99, 118, 104,  -1},
    {105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 120, 121, 122, 123, 124, 125,  -1,  -1,  -1},
};

// The code each keyboard key carries from the factory, by host key id (0-125). Written out
// here rather than taken from the program, so that a wrong table on either side shows.
constexpr int kKeyboardKeys = 126;
// The index is the host key id, so order matters. Dropping an entry would still compile: the later
// codes would slide down one id and the last would become zeros.
constexpr KeyCode kKeyboardCodes[kKeyboardKeys] = {
    /*   0 */ {0x20, 0x00, 0x29}, {0x20, 0x00, 0x3A}, {0x20, 0x00, 0x3B}, {0x20, 0x00, 0x3C},
    /*   4 */ {0x20, 0x00, 0x3D}, {0x20, 0x00, 0x3E}, {0x20, 0x00, 0x3F}, {0x20, 0x00, 0x40},
    /*   8 */ {0x20, 0x00, 0x41}, {0x20, 0x00, 0x42}, {0x20, 0x00, 0x43}, {0x20, 0x00, 0x44},
    /*  12 */ {0x20, 0x00, 0x45}, {0x20, 0x00, 0x46}, {0x20, 0x00, 0x47}, {0x20, 0x00, 0x48},
    /*  16 */ {0xA0, 0x1B, 0x00}, {0x30, 0xE2, 0x00}, {0x30, 0xEA, 0x00}, {0x30, 0xE9, 0x00},
    /*  20 */ {0x30, 0x92, 0x01}, {0x20, 0x00, 0x35}, {0x20, 0x00, 0x1E}, {0x20, 0x00, 0x1F},
    /*  24 */ {0x20, 0x00, 0x20}, {0x20, 0x00, 0x21}, {0x20, 0x00, 0x22}, {0x20, 0x00, 0x23},
    /*  28 */ {0x20, 0x00, 0x24}, {0x20, 0x00, 0x25}, {0x20, 0x00, 0x26}, {0x20, 0x00, 0x27},
    /*  32 */ {0x20, 0x00, 0x2D}, {0x20, 0x00, 0x2E}, {0x20, 0x00, 0x2A}, {0x20, 0x00, 0x49},
    /*  36 */ {0x20, 0x00, 0x4A}, {0x20, 0x00, 0x4B}, {0x20, 0x00, 0x53}, {0x20, 0x00, 0x54},
    /*  40 */ {0x20, 0x00, 0x55}, {0x20, 0x00, 0x56}, {0x20, 0x00, 0x2B}, {0x20, 0x00, 0x14},
    /*  44 */ {0x20, 0x00, 0x1A}, {0x20, 0x00, 0x08}, {0x20, 0x00, 0x15}, {0x20, 0x00, 0x17},
    /*  48 */ {0x20, 0x00, 0x1C}, {0x20, 0x00, 0x18}, {0x20, 0x00, 0x0C}, {0x20, 0x00, 0x12},
    /*  52 */ {0x20, 0x00, 0x13}, {0x20, 0x00, 0x2F}, {0x20, 0x00, 0x30}, {0x20, 0x00, 0x31},
    /*  56 */ {0x20, 0x00, 0x4C}, {0x20, 0x00, 0x4D}, {0x20, 0x00, 0x4E}, {0x20, 0x00, 0x5F},
    /*  60 */ {0x20, 0x00, 0x60}, {0x20, 0x00, 0x61}, {0x20, 0x00, 0x32}, {0x20, 0x00, 0x39},
    /*  64 */ {0x20, 0x00, 0x04}, {0x20, 0x00, 0x16}, {0x20, 0x00, 0x07}, {0x20, 0x00, 0x09},
    /*  68 */ {0x20, 0x00, 0x0A}, {0x20, 0x00, 0x0B}, {0x20, 0x00, 0x0D}, {0x20, 0x00, 0x0E},
    /*  72 */ {0x20, 0x00, 0x0F}, {0x20, 0x00, 0x33}, {0x20, 0x00, 0x34}, {0x20, 0x00, 0x28},
    /*  76 */ {0x20, 0x00, 0x5C}, {0x20, 0x00, 0x5D}, {0x20, 0x00, 0x5E}, {0x20, 0x00, 0x8A},
    /*  80 */ {0x20, 0x00, 0x8B}, {0x20, 0x00, 0x90}, {0x20, 0x00, 0x91}, {0x20, 0x00, 0x88},
    /*  84 */ {0x20, 0x02, 0x00}, {0x20, 0x00, 0x1D}, {0x20, 0x00, 0x1B}, {0x20, 0x00, 0x06},
    /*  88 */ {0x20, 0x00, 0x19}, {0x20, 0x00, 0x05}, {0x20, 0x00, 0x11}, {0x20, 0x00, 0x10},
    /*  92 */ {0x20, 0x00, 0x36}, {0x20, 0x00, 0x37}, {0x20, 0x00, 0x38}, {0x20, 0x20, 0x00},
    /*  96 */ {0x20, 0x00, 0x52}, {0x20, 0x00, 0x59}, {0x20, 0x00, 0x5A}, {0x20, 0x00, 0x5B},
    /* 100 */ {0x20, 0x00, 0x87}, {0x20, 0x00, 0x89}, {0x20, 0x00, 0x64}, {0x20, 0x00, 0x85},
    /* 104 */ {0x20, 0x00, 0x00}, {0x20, 0x01, 0x00}, {0x20, 0x08, 0x00}, {0x20, 0x04, 0x00},
    /* 108 */ {0x20, 0x00, 0x2C}, {0x20, 0x40, 0x00}, {0xA0, 0x01, 0x00}, {0x20, 0x00, 0x65},
    /* 112 */ {0x20, 0x10, 0x00}, {0x20, 0x00, 0x50}, {0x20, 0x00, 0x51}, {0x20, 0x00, 0x4F},
    /* 116 */ {0x20, 0x00, 0x62}, {0x20, 0x00, 0x63}, {0x20, 0x00, 0x58}, {0x20, 0x00, 0x57},
    /* 120 */ {0xD0, 0xA2, 0x01}, {0xD0, 0xA2, 0x02}, {0xD0, 0xA2, 0x03}, {0xD0, 0xA2, 0x04},
    /* 124 */ {0xD0, 0xA2, 0x05}, {0x20, 0x80, 0x00},
};

// Mouse buttons by key position (host button id, -1: none).
constexpr int kMouseButtons[16] = {2, 0, 1, 4, 3, 6, 5, -1, 7, 10, 9, 8, -1, -1, -1, -1};
// The wheel carries LED 0; the other buttons have none.
constexpr uint8_t kMouseLeds[16] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// clang-format on

void put16(std::vector<uint8_t>& bytes, size_t at, unsigned value) {
    // Low byte first: 13093 is 0x3325 and is stored as 0x25, 0x33. The caller makes sure that `at
    // + 1` is inside the buffer.
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// DPI steps of the emulated sensor: 100 DPI per step from 100 DPI, 200 per step above
// step 48.
unsigned dpiStep(unsigned dpi) {
    // Both formulas meet at 4900 DPI, step 48. 1600 gives 1500 / 100 = 15, and 6500 gives 1600 /
    // 200 + 48 = 56. Division rounds down, so 5000 still yields 48. `dpi` must be at least 100, or
    // the unsigned subtraction wraps.
    return dpi > 4900 ? (dpi - 100 - 4800) / 200 + 48 : (dpi - 100) / 100;
}

}  // namespace

const std::vector<KeyCode>& keyboardDefaultCodes() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const std::vector<KeyCode> codes(std::begin(kKeyboardCodes), std::end(kKeyboardCodes));
    return codes;
}

int keyboardKeyPosition(int id) {
    // Empty cells hold -1, so without this test an id of -1 would match the first of them and
    // return position 6. Ids above 125 match no cell and fall through to the -1 at the end.
    if (id < 0) {
        return -1;
    }
    for (int col = 0; col < kColumns; ++col) {
        for (int row = 0; row < kRows; ++row) {
            if (kMatrix[row][col] == id) {
                return col * kRows + row;
            }
        }
    }
    return -1;
}

const std::vector<KeyCode>& mouseDefaultCodes() {
    // Indexed by host button id, not by key position; `kMouseButtons` translates. Position 0 holds
    // button 2 and so gets the third code. The list must reach the highest id used there, 10.
    static const std::vector<KeyCode> codes = {
        {0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, {0x10, 0x04, 0x00}, {0x10, 0x10, 0x00},
        {0x10, 0x08, 0x00}, {0x13, 0x01, 0x00}, {0x13, 0x02, 0x00}, {0x13, 0x03, 0x00},
        {0xA0, 0x1B, 0x00}, {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02},
    };
    return codes;
}

std::array<uint8_t, kInfoSize> factoryInfo(PeripheralKind kind) {
    const auto& layout = layoutOf(kind);
    // Assembled in a vector because `put16` writes into one, then copied to the array of the same
    // size.
    std::vector<uint8_t> b(kInfoSize, 0);
    put16(b, info::kFirmwareVersion, 0x0102);
    b[info::kKeyPositions] = layout.keyPositions;
    b[info::kMacroUnits] = layout.macroUnits;
    b[info::kLinkState] = 0;
    if (kind == PeripheralKind::Mouse) {
        put16(b, info::kSensor, 13093);
        b[info::kDpiStep] = 100;
        // On the scale of `dpiStep`, step 83 is 4900 + 35 x 200 = 11900 DPI.
        put16(b, info::kHighestStep, 83);
        put16(b, info::kLowestDpi, 100);
    }
    // The trailing 16-bit value: a build number here; the host does not read it.
    put16(b, 32, 0x0007);
    std::array<uint8_t, kInfoSize> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

std::vector<uint8_t> factoryKeyTable(PeripheralKind kind) {
    std::vector<uint8_t> table(kTableBufferSize, 0);
    // Codes are packed three bytes apart: position 131, the last of the keyboard matrix, fills
    // bytes 393 to 395 of the 512.
    auto put = [&table](size_t position, const KeyCode& code) {
        for (size_t i = 0; i < 3; ++i) {
            table[3 * position + i] = code[i];
        }
    };
    if (kind == PeripheralKind::Keyboard) {
        for (int col = 0; col < kColumns; ++col) {
            for (int row = 0; row < kRows; ++row) {
                const int id = kMatrix[row][col];
                // Cells without a switch keep their zero code, but still take up a position, so
                // later keys do not move up.
                if (id >= 0) {
                    put(static_cast<size_t>(col * kRows + row),
                        keyboardDefaultCodes()[static_cast<size_t>(id)]);
                }
            }
        }
    } else if (kind == PeripheralKind::Mouse) {
        for (size_t position = 0; position < std::size(kMouseButtons); ++position) {
            // Positions 7 and 12 to 15 have no button and stay zero.
            if (kMouseButtons[position] >= 0) {
                put(position, mouseDefaultCodes()[static_cast<size_t>(kMouseButtons[position])]);
            }
        }
    }
    return table;
}

std::vector<uint8_t> factoryLedMap(PeripheralKind kind) {
    std::vector<uint8_t> map(kLedMapBufferSize, 0);
    if (kind == PeripheralKind::Keyboard) {
        for (int col = 0; col < kColumns; ++col) {
            for (int row = 0; row < kRows; ++row) {
                // Positions count down the columns while LED numbers count along the rows. An
                // empty cell still uses up its LED number: position 6 gets 0xFF, and no key has
                // LED 1. The highest number the formula can give is 5 x 22 + 21 = 131, so no real
                // LED is mistaken for 0xFF.
                map[static_cast<size_t>(col * kRows + row)] =
                    kMatrix[row][col] >= 0 ? static_cast<uint8_t>(row * kColumns + col) : 0xFF;
            }
        }
    } else if (kind == PeripheralKind::Mouse) {
        // Fills the 16 mouse positions only; the rest of the buffer stays 0, not 0xFF, so readers
        // must stop at the number of key positions.
        std::copy(std::begin(kMouseLeds), std::end(kMouseLeds), map.begin());
    }
    return map;
}

std::vector<uint8_t> factorySettings(PeripheralKind kind) {
    const auto& layout = layoutOf(kind);
    std::vector<uint8_t> area(layout.settingsAreaSize(), 0);
    // Each on-board profile starts with its own mode and colour so that a switch shows.
    static constexpr uint8_t kColours[kOnboardProfiles][3] = {{0xFF, 0x00, 0x00},
                                                              {0x00, 0xFF, 0x00},
                                                              {0x00, 0x00, 0xFF},
                                                              {0xFF, 0xFF, 0x00},
                                                              {0xFF, 0xFF, 0xFF}};
    for (int p = 0; p < kOnboardProfiles; ++p) {
        const size_t at = layout.blockStride * static_cast<size_t>(p);
        // Blocks lie `blockStride` bytes apart in one area. The fixed offsets below reach byte 57
        // for a keyboard and byte 63 for a mouse, so the layout has to give their blocks at least
        // 58 and 64 bytes.
        auto* block = area.data() + at;
        block[1] = static_cast<uint8_t>(p + 1);  // lighting mode code
        block[2] = 4;                            // brightness level
        block[3] = 2;                            // 4 - speed
        block[4] = 0;                            // direction
        // Only the first profile starts multicoloured.
        block[5] = p == 0 ? 1 : 0;               // multicolour
        block[6] = kColours[p][0];
        block[7] = kColours[p][1];
        block[8] = kColours[p][2];
        if (kind == PeripheralKind::Keyboard) {
            // 300 is 0x012C, stored low byte first.
            block[34] = 0x2C;  // sleep after 300 s
            block[35] = 0x01;
            block[56] = 3;  // polling rate option, cable
            block[57] = 3;  // polling rate option, receiver
        } else if (kind == PeripheralKind::Mouse) {
            block[11] = 3;  // report-rate stage
            block[12] = 1;  // current DPI stage
            static constexpr unsigned kDpis[5] = {400, 800, 1600, 3200, 6500};
            static constexpr uint8_t kStageColours[5][3] = {{0xFF, 0x00, 0x00},
                                                            {0x00, 0xFF, 0x00},
                                                            {0x00, 0x00, 0xFF},
                                                            {0xFF, 0xFF, 0x00},
                                                            {0xFF, 0x00, 0xFF}};
            for (size_t i = 0; i < 5; ++i) {
                // Five stages of 9 bytes start at 14, 23, 32, 41 and 50; the last ends at byte 58,
                // right before the next field at 59.
                auto* stage = block + 14 + 9 * i;
                // The stage stores a sensor step, not the DPI itself: 400, 800, 1600, 3200 and
                // 6500 become 3, 7, 15, 31 and 56.
                const unsigned step = dpiStep(kDpis[i]);
                stage[0] = 1;
                stage[1] = 0;
                stage[2] = static_cast<uint8_t>(step & 0xFF);
                stage[3] = static_cast<uint8_t>(step >> 8);
                // Bytes 4 and 5 repeat the step from bytes 2 and 3.
                stage[4] = stage[2];
                stage[5] = stage[3];
                stage[6] = kStageColours[i][0];
                stage[7] = kStageColours[i][1];
                stage[8] = kStageColours[i][2];
            }
            block[59] = 1;
            // Both sizes are 16-bit, low byte first: 1920 is 0x0780 and 1080 is 0x0438.
            block[60] = 0x80;  // 1920 x 1080
            block[61] = 0x07;
            block[62] = 0x38;
            block[63] = 0x04;
        }
    }
    // This byte belongs to the whole area although it lies in the first profile's block, which is
    // why the loop writes each block from byte 1 on.
    area[0] = 0;
    return area;
}

}  // namespace halvex::emulator
