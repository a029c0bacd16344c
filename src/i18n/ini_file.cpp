#include "i18n/ini_file.h"

#include <filesystem>
#include <vector>

#include "errors/errors.h"
#include "i18n/cp1252.h"
#include "i18n/settings_file.h"
#include "output/file_writer.h"
#include "output/utf8_path.h"

namespace pixalune {

namespace {

// ---- lines ------------------------------------------------------------------

struct Line {
    std::size_t begin = 0;        // first byte
    std::size_t textEnd = 0;      // end of the text, before CR LF or LF
    std::size_t end = 0;          // after the line break, if any
    bool hasBreak() const { return end > textEnd; }
};

std::vector<Line> splitLines(std::string_view contents)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < contents.size()) {
        Line line;
        line.begin = pos;
        const std::size_t lf = contents.find('\n', pos);
        line.end = lf == std::string_view::npos ? contents.size() : lf + 1;
        line.textEnd = lf == std::string_view::npos ? contents.size() : lf;
        if (line.textEnd > line.begin && contents[line.textEnd - 1] == '\r') --line.textEnd;
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view textOf(std::string_view contents, const Line& line)
{
    return trimmed(contents.substr(line.begin, line.textEnd - line.begin));
}

// The section name when the line is a section header.
std::optional<std::string_view> sectionName(std::string_view text)
{
    if (text.empty() || text.front() != '[') return std::nullopt;
    text.remove_prefix(1);
    const std::size_t close = text.find(']');
    return trimmed(close == std::string_view::npos ? text : text.substr(0, close));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<Entry> entryOf(std::string_view text)
{
    if (text.empty() || text.front() == ';') return std::nullopt;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Entry{trimmed(text.substr(0, eq)), trimmed(text.substr(eq + 1))};
}

std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Index of the line holding `key` in a section named `section`, if any.
std::optional<std::size_t> findKeyLine(std::string_view contents, const std::vector<Line>& lines,
                                       std::string_view section, std::string_view key)
{
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = textOf(contents, lines[i]);
        if (const auto name = sectionName(text)) {
            inSection = cp1252EqualsIgnoreCase(*name, section);
            continue;
        }
        if (!inSection) continue;
        if (const auto entry = entryOf(text); entry && cp1252EqualsIgnoreCase(entry->key, key)) return i;
    }
    return std::nullopt;
}

// Index of the last non-blank line of the first section named `section`.
std::optional<std::size_t> lastLineOfSection(std::string_view contents, const std::vector<Line>& lines,
                                             std::string_view section)
{
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = textOf(contents, lines[i]);
        const auto name = sectionName(text);
        if (last) {
            if (name) break;
            if (!text.empty()) last = i;
        } else if (name && cp1252EqualsIgnoreCase(*name, section)) {
            last = i;
        }
    }
    return last;
}

}  // namespace

std::optional<std::string> findProfileValue(std::string_view contents, std::string_view section,
                                            std::string_view key)
{
    const std::vector<Line> lines = splitLines(contents);
    const auto index = findKeyLine(contents, lines, section, key);
    if (!index) return std::nullopt;
    std::string_view value = unquoted(entryOf(textOf(contents, lines[*index]))->value);
    // The value is read as a C string into a fixed buffer.
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, kProfileValueMax));
}

std::string withProfileValue(std::string_view contents, std::string_view section, std::string_view key,
                             std::string_view value)
{
    const std::string entry = std::string(key) + "=" + std::string(value);
    const std::vector<Line> lines = splitLines(contents);
    std::string out(contents);

    if (const auto keyLine = findKeyLine(contents, lines, section, key)) {
        const Line& line = lines[*keyLine];
        out.replace(line.begin, line.textEnd - line.begin, entry);
        return out;
    }
    if (const auto last = lastLineOfSection(contents, lines, section)) {
        const Line& line = lines[*last];
        const std::string insertion = (line.hasBreak() ? "" : "\r\n") + entry + "\r\n";
        out.insert(line.end, insertion);
        return out;
    }
    if (!lines.empty()) {
        if (!lines.back().hasBreak()) out += "\r\n";
        if (!textOf(contents, lines.back()).empty()) out += "\r\n";
    }
    out += "[" + std::string(section) + "]\r\n" + entry + "\r\n";
    return out;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const SettingsBytes file = readSettingsFile(path_, kProfileFileMax);
    if (file.status != SettingsBytes::Status::Read) return fallback;
    const auto value = findProfileValue(file.contents, utf8ToCp1252(section), utf8ToCp1252(key));
    return value ? cp1252ToUtf8(*value) : fallback;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    namespace fs = std::filesystem;
    if (path_.empty()) throw EIniFileException::cannotWrite(path_);
    if (const fs::path parent = pathFromUtf8(path_).parent_path(); !parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) throw EIniFileException::cannotWrite(path_);
    }
    // A file that cannot be read whole is not rewritten: its content would be lost.
    const SettingsBytes old = readSettingsFile(path_, kProfileFileMax);
    if (old.status == SettingsBytes::Status::Unusable) throw EIniFileException::cannotWrite(path_);
    const std::string updated =
        withProfileValue(old.contents, utf8ToCp1252(section), utf8ToCp1252(key), utf8ToCp1252(value));
    try {
        writeFileReplacing(path_, [&updated](ByteSink& sink) { sink.write(updated.data(), updated.size()); });
    } catch (const Exception&) {
        throw EIniFileException::cannotWrite(path_);
    }
}

}  // namespace pixalune
