#include "profile/json_file.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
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

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

// Whether Normalize would change anything; most documents need no copy for it.
bool NeedsNormalizing(const Json::Value& value) {
    if (value.isBool()) {
        return true;
    }
    if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        return value.getString(&begin, &end) &&
               !IsValidUtf8(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    if (value.isObject()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const char* end = nullptr;
            const char* name = it.memberName(&end);
            if (!IsValidUtf8(std::string_view(name, static_cast<size_t>(end - name))) ||
                NeedsNormalizing(*it)) {
                return true;
            }
        }
        return false;
    }
    if (value.isArray()) {
        for (const Json::Value& child : value) {
            if (NeedsNormalizing(child)) {
                return true;
            }
        }
    }
    return false;
}

// LF becomes CR LF, in place; a CR LF already in the text (kept comments) stays one line
// end.
void ToCrLf(std::string& text) {
    size_t added = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        added += text[i] == '\n' && (i == 0 || text[i - 1] != '\r') ? 1 : 0;
    }
    if (added == 0) {
        return;
    }
    size_t from = text.size();
    text.resize(text.size() + added);
    size_t to = text.size();
    while (from > 0) {
        const char c = text[--from];
        text[--to] = c;
        if (c == '\n' && (from == 0 || text[from - 1] != '\r')) {
            text[--to] = '\r';
        }
    }
}

}  // namespace

JsonShape MeasureJson(std::string_view text) {
    JsonShape shape;
    size_t depth = 0;
    bool inScalar = false;  // inside a number or a literal
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            ++shape.values;
            inScalar = false;
            // To the closing quote; a backslash takes the next byte with it.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    ++i;
                }
            }
            continue;
        }
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            const bool line = text[i + 1] == '/';
            const size_t end = line ? text.find('\n', i + 2) : text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + (line ? 0 : 1);
            inScalar = false;
            continue;
        }
        switch (c) {
            case '{':
            case '[':
                ++shape.values;
                shape.depth = std::max(shape.depth, ++depth);
                inScalar = false;
                break;
            case '}':
            case ']':
                depth = depth > 0 ? depth - 1 : 0;
                inScalar = false;
                break;
            case ',':
            case ':':
            case ' ':
            case '\t':
            case '\r':
            case '\n':
                inScalar = false;
                break;
            default:
                if (!inScalar) {
                    ++shape.values;
                    inScalar = true;
                }
        }
    }
    return shape;
}

bool FitsLimits(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes) {
        return false;
    }
    const JsonShape shape = MeasureJson(text);
    return shape.depth <= limits.maxDepth && shape.values <= limits.maxValues;
}

namespace {

enum class ParseOutcome { Ok, Invalid, TooLarge };

ParseOutcome Parse(std::string_view text, Json::Value& out, const JsonLimits& limits) {
    out = Json::Value();
    // Files saved by Windows editors often start with a byte order mark.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) {
        text.remove_prefix(kBom.size());
    }
    if (!FitsLimits(text, limits)) {
        return ParseOutcome::TooLarge;
    }
    Json::Value parsed;
    try {
        Json::Reader reader;
        if (!reader.parse(text.data(), text.data() + text.size(), parsed, true)) {
            return ParseOutcome::Invalid;
        }
    } catch (const std::exception&) {
        // jsoncpp throws when nesting exceeds its depth limit, and on lack of memory.
        return ParseOutcome::Invalid;
    }
    out = std::move(parsed);
    return ParseOutcome::Ok;
}

}  // namespace

bool ParseJson(std::string_view text, Json::Value& out, const JsonLimits& limits) {
    return Parse(text, out, limits) == ParseOutcome::Ok;
}

JsonDocument ReadJsonDocument(const std::filesystem::path& path, const JsonLimits& limits) {
    JsonDocument doc;
    platform::FileContent content = platform::readWholeFile(path, limits.maxBytes);
    if (trace::enabled(Category::Device)) {
        trace::line(Category::Device, "readjsonFile 错误吗：：" + std::to_string(content.error));
    }
    switch (content.status) {
        case platform::FileReadStatus::Missing:
            doc.status = JsonFileStatus::Missing;
            break;
        case platform::FileReadStatus::Unreadable:
            doc.status =
                content.error == EFBIG ? JsonFileStatus::TooLarge : JsonFileStatus::Unreadable;
            break;
        case platform::FileReadStatus::Ok:
            doc.status = content.bytes.empty() ? JsonFileStatus::Empty : JsonFileStatus::Ok;
            break;
    }
    if (doc.status != JsonFileStatus::Ok) {
        trace::line(Category::Device, path.string());
        return doc;
    }
    switch (Parse(content.bytes, doc.value, limits)) {
        case ParseOutcome::Ok:
            break;
        case ParseOutcome::Invalid:
            doc.status = JsonFileStatus::Invalid;
            break;
        case ParseOutcome::TooLarge:
            doc.status = JsonFileStatus::TooLarge;
            trace::line(Category::Device,
                        "file holds more than its kind may, not read: " + path.string());
            break;
    }
    return doc;
}

JsonDocument ReadJsonDataFile(const std::filesystem::path& path, const JsonLimits& limits) {
    JsonDocument doc = ReadJsonDocument(path, limits);
    if (doc.status != JsonFileStatus::TooLarge) {
        return doc;
    }
    std::filesystem::path keptAs;
    if (!platform::keepAside(path, keptAs)) {
        trace::line(Category::Device, "refused file cannot be kept aside: " + path.string());
        return doc;
    }
    trace::line(Category::Device, "refused file kept as " + keptAs.string());
    doc.status = JsonFileStatus::Missing;
    doc.keptAs = std::move(keptAs);
    return doc;
}

Json::Value ReadJsonFile(const std::filesystem::path& path, const JsonLimits& limits) {
    return ReadJsonDocument(path, limits).value;
}

std::string FormatJson(const Json::Value& value) {
    std::string text;
    {
        // Scoped, so that the writer's own copy of the text goes before the line ends grow.
        Json::StyledWriter writer;
        if (NeedsNormalizing(value)) {
            Json::Value normalized = value;
            Normalize(normalized);
            text = writer.write(normalized);
        } else {
            text = writer.write(value);
        }
    }
    text += '\n';
    ToCrLf(text);
    return text;
}

bool WriteJsonFile(const Json::Value& value, const std::filesystem::path& path) {
    std::string text;
    try {
        text = FormatJson(value);
    } catch (const std::exception& e) {
        trace::line(Category::Device, "WriteJsonFile failed: " + path.string() + ": " + e.what());
        return false;
    }
    const int error = platform::replaceFile(path, text);
    if (error != 0) {
        trace::line(Category::Device,
                    "WriteJsonFile failed: " + path.string() + ": " + std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace halvex::profile
