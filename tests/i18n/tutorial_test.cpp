// The tutorial script: its lengths, where each step starts, the phrases the
// emphasis spans cover, the paragraph formats, and the one-character breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "i18n/tutorial.h"

namespace pixalune {
namespace {

struct LanguageData {
    Language language;
    const char* name;
    int length;
    std::array<int, kTutorialSteps> stepStarts;
    std::array<const char*, kTutorialSpans> covered;
};

const LanguageData kLanguages[] = {
    {Language::French, "French", 2470,
     {0, 12, 38, 360, 371, 655, 821, 923, 1095, 1197, 1415, 1673, 1675, 1721, 1723, 1974, 1976, 2041, 2043, 2175,
      2177, 2306, 2308, 2451, 2453},
     {"TUTORIEL", "Système d'exploitation", "Windows Vista", "en tant qu'administrateur", "Capture",
      "zone de l'écran", "bouton Sélection", "tout l'écran", "curseur", "fenêtre active", "curseur",
      "copiée dans tout autre logiciel", "bouton Inverser", "bouton Configurer", "bouton Imprimer",
      "bouton Enregistrer ", "bouton Réduire"}},
    {Language::English, "English", 2130,
     {0, 12, 32, 291, 302, 542, 713, 803, 958, 1048, 1210, 1456, 1458, 1508, 1510, 1720, 1722, 1759, 1761, 1873,
      1875, 1982, 1984, 2103, 2105},
     {"TUTORIAL", "Operating System", "Windows Vista", "as an administrator", "Capture", "area of the screen, ",
      "Selection button", "entire screen", "cursor", "active window", "cursor", "pasted into any other software",
      "Invert button", "Settings button", "Print button", "Save button", "Minimize button"}},
};

TEST(TutorialTest, TextLength_CountsEachLineBreakAsTwoPositions)
{
    for (const LanguageData& d : kLanguages)
        EXPECT_EQ(characterCount(tutorialText(d.language)), d.length) << d.name;
}

TEST(TutorialTest, EachStep_StartsAtItsListedPosition)
{
    for (const LanguageData& d : kLanguages) {
        int position = 0;
        const auto& script = tutorialScript(d.language);
        for (std::size_t i = 0; i < kTutorialSteps; ++i) {
            EXPECT_EQ(position, d.stepStarts[i]) << d.name << " step " << i + 1;
            for (const auto piece : script[i].pieces) position += characterCount(piece);
        }
    }
}

TEST(TutorialTest, EverySpan_CoversExactlyItsPhrase)
{
    for (const LanguageData& d : kLanguages) {
        const std::string text = tutorialText(d.language);
        const auto& spans = tutorialSpans(d.language);
        for (std::size_t i = 0; i < kTutorialSpans; ++i)
            EXPECT_EQ(characterSlice(text, spans[i].start, spans[i].length), d.covered[i])
                << d.name << " span " << i + 1;
    }
}

TEST(TutorialTest, SpansConvertedToSingleBreaks_StillCoverTheirPhrases)
{
    for (const LanguageData& d : kLanguages) {
        const std::string text = tutorialText(d.language);
        const std::string single = withSingleBreaks(text);
        EXPECT_EQ(characterCount(single), d.length - static_cast<int>(std::count(text.begin(), text.end(), '\r')));
        EXPECT_EQ(single.find('\r'), std::string::npos);
        const auto& spans = tutorialSpans(d.language);
        for (std::size_t i = 0; i < kTutorialSpans; ++i) {
            const Span converted = toSingleBreaks(text, spans[i]);
            EXPECT_EQ(characterSlice(single, converted.start, converted.length), d.covered[i])
                << d.name << " span " << i + 1;
        }
        // The last span lies past many breaks: its start moves back by one per break before it.
        EXPECT_LT(toSingleBreaks(text, spans.back()).start, spans.back().start - 20) << d.name;
    }
}

TEST(TutorialTest, ToSingleBreaks_SmallCases)
{
    const std::string text = "ab\r\ncd\r\n\r\nef";
    EXPECT_EQ(toSingleBreaks(text, {0, 2}), (Span{0, 2}));
    EXPECT_EQ(toSingleBreaks(text, {4, 2}), (Span{3, 2}));
    EXPECT_EQ(toSingleBreaks(text, {2, 4}), (Span{2, 3}));   // a break inside the span
    EXPECT_EQ(toSingleBreaks(text, {10, 2}), (Span{7, 2}));
    EXPECT_EQ(toSingleBreaks("é\r\nà", {3, 1}), (Span{2, 1}));
}

// The paragraph formats the script leaves, step by step.
TEST(TutorialTest, ParagraphSettings_BuildTheListedFormats)
{
    using A = Alignment;
    const std::array<ParagraphFormat, kTutorialSteps> expected = {{
        {A::Centre, false, 0, 0},  {A::Left, true, 0, 10},  {A::Left, true, 25, 10}, {A::Left, true, 0, 10},
        {A::Left, true, 25, 10},   {A::Left, true, 25, 10}, {A::Left, false, 25, 0}, {A::Left, true, 25, 10},
        {A::Left, false, 25, 0},   {A::Left, true, 0, 10},  {A::Left, true, 0, 10},  {A::Left, false, 0, 0},
        {A::Left, true, 0, 10},    {A::Left, false, 0, 0},  {A::Left, true, 0, 10},  {A::Left, false, 0, 0},
        {A::Left, true, 0, 10},    {A::Left, false, 0, 0},  {A::Left, true, 0, 10},  {A::Left, false, 0, 0},
        {A::Left, true, 0, 10},    {A::Left, false, 0, 0},  {A::Left, true, 0, 10},  {A::Left, false, 0, 0},
        {A::Left, true, 0, 10},
    }};
    ParagraphFormat format;
    const auto& script = tutorialScript(Language::French);
    for (std::size_t i = 0; i < kTutorialSteps; ++i) {
        applySettings(format, script[i].settings);
        EXPECT_EQ(format, expected[i]) << "step " << i + 1;
    }
    EXPECT_TRUE(script[1].settings.caretToEnd);
    EXPECT_FALSE(script[2].settings.caretToEnd);
}

TEST(TutorialTest, BulletsOn_KeepsALargerOffset)
{
    ParagraphFormat format;
    format.offsetPt = 30;
    applySettings(format, ParagraphSettings{{}, true, {}, false});
    EXPECT_EQ(format.offsetPt, 30);
    applySettings(format, ParagraphSettings{{}, false, {}, false});
    EXPECT_EQ(format.offsetPt, 0);
}

TEST(TutorialTest, BothLanguages_ShareTheSettings)
{
    const auto& fr = tutorialScript(Language::French);
    const auto& en = tutorialScript(Language::English);
    for (std::size_t i = 0; i < kTutorialSteps; ++i) {
        EXPECT_EQ(fr[i].settings.alignment, en[i].settings.alignment);
        EXPECT_EQ(fr[i].settings.bullets, en[i].settings.bullets);
        EXPECT_EQ(fr[i].settings.indentPt, en[i].settings.indentPt);
    }
}

}  // namespace
}  // namespace pixalune
