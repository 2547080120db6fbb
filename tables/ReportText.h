// Texts from the inputs on their way into the outputs.
//
// Inside the report every text is UTF-8: input bytes that form valid UTF-8 are kept, every other
// byte is read as Latin-1 (result files are 8-bit text of the machine that wrote them). Each
// output format then encodes the texts for itself with the functions below, so that no text of
// an input can become markup, a formula or a line of its own.
#pragma once

#include <string>

namespace report {

// Bytes as UTF-8: valid UTF-8 sequences as they are, any other byte as its Latin-1 character.
std::string DecodeInputText(const std::string& Bytes);
// Whether Bytes are valid UTF-8 as they are.
bool IsValidUtf8(const std::string& Bytes);

// Control characters (U+0000-U+001F but tab, and U+007F) replaced by U+FFFD; with KeepTab false
// the tab too.
std::string WithoutControlCharacters(const std::string& Text, bool KeepTab = false);

// For HTML and SVG (text and attribute values): & < > " ' as character references, control
// characters as U+FFFD (XML 1.0 does not allow them, not even as references).
std::string MarkupText(const std::string& Text);

// For a Markdown table cell: | \ * ` [ ] escaped, < > & as character references, line ends and
// other control characters as U+FFFD, so a cell stays one cell of one row.
std::string MarkdownText(const std::string& Text);

// For a CSV field (RFC 4180): quoted when it holds a comma, quote or line end; a field that a
// spreadsheet would take for a formula (starting with = + - @, a tab or CR) gets a leading '.
// Numbers the report writes itself go through CsvNumber instead.
std::string CsvText(const std::string& Text);
std::string CsvNumber(const std::string& Number);

} // namespace report
