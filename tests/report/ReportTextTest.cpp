// Texts of the inputs on their way into the outputs: decoding and each format's encoding.
#include "tables/ReportText.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// UTF-8 bytes of U+FFFD, the replacement character. The tables below expect it where markup and
// Markdown meet a control character, and where CSV meets a NUL.
const std::string FFFD = "\xEF\xBF\xBD";

// The fallback works byte by byte, not on the whole text: in "\xC3\xBC\xFC" the valid pair stays
// and the lone FC becomes C3 BC. A rejected sequence turns each of its bytes into two, so E2 82
// gives C3 A2 C2 82.
TEST(ReportText, InputIsUtf8WhereValidElseLatin1) {
    struct TCase {
        std::string Bytes, Text;
    };
    for (const TCase& c : std::vector<TCase>{
             {"plain", "plain"},
             {"Caf\xE9", "Caf\xC3\xA9"},                   // Latin-1 é
             {"M\xC3\xBCller", "M\xC3\xBCller"},           // UTF-8 ü stays
             {"\xC3\xBC\xFC", "\xC3\xBC\xC3\xBC"},         // both in one text
             {"\xC0\xAF", "\xC3\x80\xC2\xAF"},             // overlong form: two Latin-1 bytes
             {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"}, // a surrogate is not UTF-8
             {"\xE2\x82", "\xC3\xA2\xC2\x82"},             // cut short at the end
             {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},     // four bytes
         }) {
        EXPECT_EQ(DecodeInputText(c.Bytes), c.Text) << c.Bytes;
        // Holds because every Latin-1 fallback lengthens the text, so decoding leaves exactly the
        // valid inputs unchanged.
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Bytes == c.Text) << c.Bytes;
    }
}

TEST(ReportText, EachFormatEncodesForItself) {
    struct TCase {
        std::string Text, Markup, Markdown, Csv;
    };
    // The explicit length keeps the NUL inside the string; without it the constructor would stop
    // after "a".
    const std::string nul("a\0b", 3);
    for (const TCase& c : std::vector<TCase>{
             {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;",
              "&lt;script&gt;x&lt;/script&gt;", "<script>x</script>"},
             {"a|b", "a|b", "a\\|b", "a|b"},
             {"a\nb", "a" + FFFD + "b", "a" + FFFD + "b", "\"a\nb\""},
             {nul, "a" + FFFD + "b", "a" + FFFD + "b", "a" + FFFD + "b"},
             {"\"q\" & 'a'", "&quot;q&quot; &amp; &#39;a&#39;", "\"q\" &amp; 'a'",
              "\"\"\"q\"\" & 'a'\""},
             {"=1+1", "=1+1", "=1+1", "'=1+1"},
             {"+1", "+1", "+1", "'+1"},
             {"-1", "-1", "-1", "'-1"},
             {"@SUM(A1)", "@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
             {"\tx", FFFD + "x", FFFD + "x", "'\tx"},
             {"\rx", FFFD + "x", FFFD + "x", "\"'\rx\""},
             {"a,b", "a,b", "a,b", "\"a,b\""},
             {"[a](javascript:x)", "[a](javascript:x)", "\\[a\\](javascript:x)",
              "[a](javascript:x)"},
             {"*b* `c`", "*b* `c`", "\\*b\\* \\`c\\`", "*b* `c`"},
         }) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MarkupText(c.Text), c.Markup);
        EXPECT_EQ(MarkdownText(c.Text), c.Markdown);
        // The apostrophe that stops a spreadsheet from reading a formula goes inside the quotes:
        // "\rx" becomes '\rx and is then quoted for its line break.
        EXPECT_EQ(CsvText(c.Text), c.Csv);
    }
}

} // namespace
