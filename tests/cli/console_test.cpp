// What reaches a terminal or a console in-process: control bytes shown escaped
// and nothing else, and an owned console's wait outside the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/unicode.h"
#include "tests/test_support.h"

namespace kalimber::test {
namespace {

TEST(CommandLine, ControlsAreShownEscapedAndNothingElse) {
    const struct {
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"a\nb\r", "a\\x0Ab\\x0D"},           {std::string("\0\x1F\x20", 3), "\\x00\\x1F "},
        {"\x1B[31m", "\\x1B[31m"},             {"\x7E\x7F", "~\\x7F"},
        {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"}, {"\xC2\xA0 \xC3\xA9", "\xC2\xA0 \xC3\xA9"},
        {"\x9B \xC2", "\\x9B \\xC2"},           {"\xC2\xC2\x9B", "\\xC2\\xC2\\x9B"},
        // Right to left, line breaks and marks: escaped; letters of every script stay.
        {"a\u202Eb", "a\\xE2\\x80\\xAEb"},      {"\u2066\u2069\u200F\u061C", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9\\xE2\\x80\\x8F\\xD8\\x9C"},
        {"x\u2028y", "x\\xE2\\x80\\xA8y"},      {"\u00FC\u0416\u4E2D\U0001F600", "\u00FC\u0416\u4E2D\U0001F600"},
        // Not UTF-8: Latin-1, overlong forms, surrogates, cut short.
        {"\xE9t\xE9", "\\xE9t\\xE9"},           {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},    {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"ab\xE2\x80", "ab\\xE2\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControls(c.bytes), c.shown) << c.shown;
    }
}

TEST(CommandLine, AnOwnedConsoleWaitsForEnterOutsideTheOutput) {
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        ScratchDir dir;
        FakePlatform platform;
        FakePlatform::ownsConsole = owned;
        CapturedOutput output;
        EXPECT_EQ(RunCommandLine({"-V"}), 0);
        EXPECT_EQ(output.Take(), "kalimber 1.0\n");
        EXPECT_EQ(FakePlatform::waits, owned ? 1 : 0);
    }
}

}  // namespace
}  // namespace kalimber::test
