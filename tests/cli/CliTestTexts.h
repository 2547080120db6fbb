// What the tests of meridian_cli read its outputs with: a whole file, its lines and their fields.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of Text, each without End ("\n", or "\r\n" for CSV); a last line without it is kept.
inline std::vector<std::string> Lines(const std::string& Text, const char* End = "\n") {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t step = std::strlen(End);
    for (std::size_t at; (at = Text.find(End, start)) != std::string::npos; start = at + step)
        lines.push_back(Text.substr(start, at - start));
    if (start < Text.size())
        lines.push_back(Text.substr(start));
    return lines;
}

inline std::vector<std::string> Fields(const std::string& Line, char Separator = '\t') {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(Line);
    while (std::getline(in, field, Separator))
        fields.push_back(field);
    return fields;
}
