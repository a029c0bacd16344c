// The tutorial shown by the help panel: a script of paragraph settings and
// text pieces, then the phrases picked out in white bold.
//
// Positions count each line break ("\r\n") as two characters and every other
// character, accented or not, as one; withSingleBreaks and toSingleBreaks
// convert text and positions for a text control that stores a break as one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language.h"

namespace pixalune {

enum class Alignment { Left, Centre };

// What a step changes in the paragraph that holds the caret; unset means unchanged.
struct ParagraphSettings {
    std::optional<Alignment> alignment;
    std::optional<bool> bullets;
    std::optional<int> indentPt;       // first-line indent, in points
    bool caretToEnd = false;
};

// A paragraph's format as the text control keeps it.
struct ParagraphFormat {
    Alignment alignment = Alignment::Left;
    bool bullets = false;
    int startIndentPt = 0;             // where the first line starts
    int offsetPt = 0;                  // where the bullet's text and later lines start, from the first line
    friend bool operator==(const ParagraphFormat&, const ParagraphFormat&) = default;
};

// Turning bullets on leaves at least this offset between the bullet and its text.
constexpr int kBulletOffsetPt = 10;

void applySettings(ParagraphFormat& format, const ParagraphSettings& settings);

struct TutorialStep {
    ParagraphSettings settings;
    std::vector<std::string_view> pieces;   // inserted one after the other
};

constexpr std::size_t kTutorialSteps = 25;
constexpr std::size_t kTutorialSpans = 17;

struct Span {
    int start = 0;
    int length = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

const std::array<TutorialStep, kTutorialSteps>& tutorialScript(Language language);
// The phrases set in white bold, in two-character line-break positions.
const std::array<Span, kTutorialSpans>& tutorialSpans(Language language);

// The whole tutorial text, with its "\r\n" line breaks.
std::string tutorialText(Language language);

// Characters in UTF-8 text.
int characterCount(std::string_view text);
// The characters [start, start + length) of UTF-8 text.
std::string characterSlice(std::string_view text, int start, int length);

// The text with every "\r\n" stored as "\n".
std::string withSingleBreaks(std::string_view text);
// A span of `text` (in "\r\n" form) converted to positions in withSingleBreaks(text).
Span toSingleBreaks(std::string_view text, Span span);

}  // namespace pixalune
