/*
 * Reads JSON files into values with a status that explains a failure, and writes values back in
 * one fixed layout. Reading goes from the whole file through ParseJson, which keeps comments.
 * Writing copies the value, normalises booleans and text throughout the tree, lets jsoncpp format
 * it, converts the line ends and replaces the file in one step.
 */
#include "profile/json_file.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>

#include "platform/file_system.h"
#include "platform/trace.h"

namespace halvex::profile {

namespace {

using halvex::trace::Category;

// Length of the valid UTF-8 sequence at the start of `s`, 0 when there is none.
size_t Utf8SequenceLength(std::string_view s) {
    // The text must not be empty, which the loop in MakeValidUtf8 guarantees.
    const auto c = static_cast<unsigned char>(s[0]);
    size_t length = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        // Lead bytes C0 and C1 could only start overlong forms and those above F4 only code points
        // past 10FFFF, so they fall through to the invalid case.
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 0xC0 + 0x29 =
        // 0xE9.
        cp = cp << 6 | (b & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, which fits in one byte, so as a three-byte form it is rejected.
    // Two-byte forms need no test, the lead byte range having excluded them.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : length;
}

// jsoncpp's writer decodes invalid UTF-8 blindly and swallows the bytes after a stray
// one (Latin-1 "Caf\xE9 1" would lose " 1"); each invalid byte becomes U+FFFD instead.
bool MakeValidUtf8(std::string& text) {
    std::string out;
    bool changed = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t length = Utf8SequenceLength(rest);
        if (length == 0) {
            // Copying starts at the first invalid byte, taking over the valid text before it; text
            // that is valid throughout is never copied.
            if (!changed) {
                out.assign(text.data(), static_cast<size_t>(rest.data() - text.data()));
                changed = true;
            }
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so the bytes after it are judged afresh: E2 82 41 gives
            // two replacement characters and then "A", and the letter is not lost.
            rest.remove_prefix(1);
            continue;
        }
        if (changed) {
            out.append(rest.substr(0, length));
        }
        rest.remove_prefix(length);
    }
    if (changed) {
        text = std::move(out);
    }
    return changed;
}

// What every written file holds: booleans as the integers 0 and 1, valid UTF-8 text.
void Normalize(Json::Value& value) {
    if (value.isBool()) {
        value = Json::Value(value.asBool() ? 1 : 0);
    } else if (value.isString()) {
        std::string text = value.asString();
        if (MakeValidUtf8(text)) {
            value = Json::Value(text);
        }
    } else if (value.isArray()) {
        for (Json::Value& child : value) {
            Normalize(child);
        }
    } else if (value.isObject()) {
        bool namesValid = true;
        // The names are tested on copies first, so that the usual object with valid names is not
        // rebuilt.
        for (const std::string& name : value.getMemberNames()) {
            std::string copy = name;
            namesValid = namesValid && !MakeValidUtf8(copy);
        }
        if (!namesValid) {
            Json::Value rebuilt(Json::objectValue);
            for (const std::string& name : value.getMemberNames()) {
                std::string valid = name;
                MakeValidUtf8(valid);
                // A member's name is its key and cannot be edited in place, so the values move to
                // a new object. Two names that differ only in invalid bytes become the same key,
                // and the later one in key order wins.
                rebuilt[valid] = std::move(value[name]);
            }
            value.swap(rebuilt);
        }
        // Runs after the rebuild, so the children are normalised in the object that is kept.
        for (Json::Value& child : value) {
            Normalize(child);
        }
    }
}

// LF becomes CR LF; a CR LF already in the text (kept comments) stays one line end.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The CR of a pair is dropped because the LF that follows writes its own; a CR standing
        // alone is kept.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

bool ParseJson(std::string_view text, Json::Value& out) {
    // Clearing the result first and parsing into a separate value means a failed parse leaves
    // null, not a half-built document.
    out = Json::Value();
    // Files saved by Windows editors often start with a byte order mark.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) {
        text.remove_prefix(kBom.size());
    }
    Json::Value parsed;
    try {
        Json::Reader reader;
        if (!reader.parse(text.data(), text.data() + text.size(), parsed, true)) {
            return false;
        }
    } catch (const std::exception&) {
        // jsoncpp throws when nesting exceeds its depth limit.
        return false;
    }
    out = std::move(parsed);
    return true;
}

JsonDocument ReadJsonDocument(const std::filesystem::path& path, size_t maxBytes) {
    JsonDocument doc;
    platform::FileContent content = platform::readWholeFile(path, maxBytes);
    if (trace::enabled(Category::Device)) {
        trace::line(Category::Device, "readjsonFile 错误吗：：" + std::to_string(content.error));
    }
    switch (content.status) {
        case platform::FileReadStatus::Missing:
            doc.status = JsonFileStatus::Missing;
            break;
        case platform::FileReadStatus::Unreadable:
            // A file over the size limit arrives as unreadable with EFBIG, and this error code is
            // all that separates it from other read failures.
            doc.status =
                content.error == EFBIG ? JsonFileStatus::TooLarge : JsonFileStatus::Unreadable;
            break;
        case platform::FileReadStatus::Ok:
            // An empty file gets its own status and never reaches the parser, so callers can tell
            // it from damaged content.
            doc.status = content.bytes.empty() ? JsonFileStatus::Empty : JsonFileStatus::Ok;
            break;
    }
    if (doc.status != JsonFileStatus::Ok) {
        trace::line(Category::Device, path.string());
        return doc;
    }
    if (!ParseJson(content.bytes, doc.value)) {
        doc.status = JsonFileStatus::Invalid;
    }
    return doc;
}

Json::Value ReadJsonFile(const std::filesystem::path& path) {
    return ReadJsonDocument(path).value;
}

std::string FormatJson(const Json::Value& value) {
    // Normalize edits in place, so it works on a copy and the caller's booleans stay booleans.
    Json::Value normalized = value;
    Normalize(normalized);
    Json::StyledWriter writer;
    // The writer already ends its text with a line feed; the added one makes the closing empty
    // line, and it goes in before the conversion so that it becomes CR LF too.
    return WithCrLf(writer.write(normalized) + "\n");
}

bool WriteJsonFile(const Json::Value& value, const std::filesystem::path& path) {
    // The text is complete before the file is touched, and a non-zero result is an errno value.
    const int error = platform::replaceFile(path, FormatJson(value));
    if (error != 0) {
        trace::line(Category::Device,
                    "WriteJsonFile failed: " + path.string() + ": " + std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace halvex::profile
