#include "i18n/tutorial.h"

#include <algorithm>

namespace pixalune {

namespace {

// Step by step, the same in both languages.
constexpr std::array<ParagraphSettings, kTutorialSteps> kSettings = {{
    {Alignment::Centre, {}, {}, false},  // 1
    {Alignment::Left, true, {}, true},  // 2
    {{}, {}, 25, false},  // 3
    {{}, true, 0, false},  // 4
    {{}, {}, 25, false},  // 5
    {{}, true, {}, false},  // 6
    {{}, false, {}, false},  // 7
    {{}, true, {}, false},  // 8
    {{}, false, {}, false},  // 9
    {{}, true, 0, false},  // 10
    {{}, true, {}, false},  // 11
    {{}, false, {}, false},  // 12
    {{}, true, {}, false},  // 13
    {{}, false, {}, false},  // 14
    {{}, true, {}, false},  // 15
    {{}, false, {}, false},  // 16
    {{}, true, {}, false},  // 17
    {{}, false, {}, false},  // 18
    {{}, true, {}, false},  // 19
    {{}, false, {}, false},  // 20
    {{}, true, {}, false},  // 21
    {{}, false, {}, false},  // 22
    {{}, true, {}, false},  // 23
    {{}, false, {}, false},  // 24
    {{}, true, {}, false},  // 25
}};

const std::array<std::vector<std::string_view>, kTutorialSteps> kFrenchPieces = {{
    // 1
    {"TUTORIEL\r\n\r\n"},
    // 2
    {"Système d'exploitation :\r\n"},
    // 3
    {"Sous Windows Vista, il est nécessaire de lancer Pixalune \"en tant qu'administrateur\" pour pouvoir utiliser",
     " le bouton Français/Anglais : faire un clic droit sur le fichier du programme Pixalune, cliquer sur Propriétés,",
     " choisir l'onglet Compatibilité, et cocher la case \"Exécuter ce programme en tant qu'administrateur\".\r\n",
     "\r\n"},
    // 4
    {"Capture :\r\n"},
    // 5
    {"Pour capturer une zone de l'écran, utiliser le bouton Sélection ; sélectionner à l'aide de la souris la zone à",
     " capturer : pour cela, enfoncer le bouton de la souris sur le point de départ de la capture, glisser la souris ",
     "jusqu'au point d'arrivée, et lâcher le bouton de la souris.\r\n",
     "\r\n"},
    // 6
    {"Pour capturer tout l'écran, inutile d'afficher Pixalune ; afficher l'écran à capturer et appuyer sur la touche Impr écran (ou Prntscr / PrtSc / PrtScrn) du clavier.\r\n"},
    // 7
    {"    Pour inclure dans la capture le curseur de souris, cocher au préalable la case \"avec curseur\".\r\n",
     "\r\n"},
    // 8
    {"Pour capturer la fenêtre active d'une application, inutile d'afficher Pixalune ; afficher la fenêtre à capturer et appuyer simultanément sur les touches Alt + Impr écran.\r\n"},
    // 9
    {"    Pour inclure dans la capture le curseur de souris, cocher au préalable la case \"avec curseur\".\r\n",
     "\r\n"},
    // 10
    {"La capture est automatiquement enregistrée dans la zone mémoire \"presse-papier / clipboard\" ; elle peut alors être copiée dans tout autre logiciel",
     " : utiliser la fonction d'édition Coller du logiciel de destination.\r\n",
     "\r\n"},
    // 11
    {"Le cas échéant, on peut inverser les couleurs de la capture avec le bouton Inverser ; cette fonction permet de  ",
     "transformer un texte clair sur fond sombre en texte sombre sur fond clair, parfois plus lisible lors d'une  ",
     "impression (+ économise l'encre...).\r\n"},
    // 12
    {"\r\n"},
    // 13
    {"Pixalune permet d'imprimer l'image capturée.\r\n"},
    // 14
    {"\r\n"},
    // 15
    {"Le bouton Configurer permet de choisir l'imprimante et d'accéder à ses propriétés (par exemple, pour ",
     "choisir le format d'impression : portrait ou paysage), de paramétrer les marges \"gauche\" et \"haute\" de ",
     "l'impression, de redimensionner l'impression.\r\n"},
    // 16
    {"\r\n"},
    // 17
    {"Le bouton Imprimer lance l'impression sur l'imprimante choisie.\r\n"},
    // 18
    {"\r\n"},
    // 19
    {"Le bouton Enregistrer permet d'enregistrer l'image capturée dans un fichier, au format jpg (qualité 100% ou 75%), bmp, gif ou png.\r\n"},
    // 20
    {"\r\n"},
    // 21
    {"Le bouton Réduire ferme la fenêtre de Pixalune mais son icône reste dans la barre des tâches, dans l'attente d'un futur besoin.\r\n"},
    // 22
    {"\r\n"},
    // 23
    {"Pour quitter complètement Pixalune, cliquer sur le bouton rouge à croix blanche ; l'icône de Pixalune disparaît alors de la barre des tâches.\r\n"},
    // 24
    {"\r\n"},
    // 25
    {"Bonnes captures !"},
}};

const std::array<std::vector<std::string_view>, kTutorialSteps> kEnglishPieces = {{
    // 1
    {"TUTORIAL\r\n\r\n"},
    // 2
    {"Operating System :\r\n"},
    // 3
    {"Under Windows Vista, you must run Pixalune \"as an administrator\" to be able to use",
     " the French/English button : right-click the Pixalune program file, click Properties,",
     " choose the Compatibility tab, and check the \"Run this program as an administrator\" box.\r\n",
     "\r\n"},
    // 4
    {"Capture :\r\n"},
    // 5
    {"To capture an area of the screen, click the Selection button ; select with your mouse the area you want to ",
     "capture ; for that, left-click and drag the mouse from a corner of the area to the opposite one ; then, release the ",
     "mouse button.\r\n",
     "\r\n"},
    // 6
    {"To capture the entire screen, unnecessary to display Pixalune ; display the screen to capture and press the Print Screen key (Prntscr / PrtSc / PrtScrn) on the keyboard.\r\n"},
    // 7
    {"    To include the mouse cursor in the screenshot, check the \"with cursor\" box before.\r\n",
     "\r\n"},
    // 8
    {"To capture an application's active window , unnecessary to display Pixalune ; display the active window to capture and press the  Alt + Print Screen key.\r\n"},
    // 9
    {"    To include the mouse cursor in the screenshot, check the \"with cursor\" box before.\r\n",
     "\r\n"},
    // 10
    {"The capture is automaticaly saved in the clipboard ;",
     " then, it can be pasted into any other software : use the Paste edit function in the destination software.\r\n",
     "\r\n"},
    // 11
    {"If required, you can invert the colors of the capture with the Invert button ; this function allows you to change a light ",
     "text on a dark background into a dark text on a light background, which can be more legible when printed (+ saves ink...).\r\n"},
    // 12
    {"\r\n"},
    // 13
    {"Pixalune allows you to print the captured image.\r\n"},
    // 14
    {"\r\n"},
    // 15
    {"The Settings button allows you to choose the printer and access its properties (for example, choosing the ",
     "print format : portrait or landscape), adjust the print margins (left and top), change the print size.\r\n"},
    // 16
    {"\r\n"},
    // 17
    {"The Print button launches printing.\r\n"},
    // 18
    {"\r\n"},
    // 19
    {"The Save button allows you to save screen capture as a jpg (quality 100% or 75%), bmp, gif or png format file.\r\n"},
    // 20
    {"\r\n"},
    // 21
    {"The Minimize button closes the Pixalune window but its icon stays in the systray, waiting for a new need.\r\n"},
    // 22
    {"\r\n"},
    // 23
    {"To completely quit Pixalune, click the red button with a white cross ; the Pixalune icon disappears from the systray.\r\n"},
    // 24
    {"\r\n"},
    // 25
    {"Stay cool with Pixalune !"},
}};

constexpr std::array<Span, kTutorialSpans> kFrenchSpans = {{
    {0, 8}, {12, 22}, {43, 13}, {96, 25}, {360, 7}, {389, 15}, {418, 16}, {669, 12}, {857, 7},
    {940, 14}, {1131, 7}, {1312, 31}, {1483, 15}, {1726, 17}, {1979, 15}, {2046, 19}, {2180, 14},
}};

constexpr std::array<Span, kTutorialSpans> kEnglishSpans = {{
    {0, 8}, {12, 16}, {38, 13}, {76, 19}, {291, 7}, {316, 20}, {346, 16}, {557, 13}, {738, 6},
    {831, 13}, {983, 6}, {1117, 30}, {1273, 13}, {1514, 15}, {1726, 12}, {1765, 11}, {1879, 15},
}};

std::array<TutorialStep, kTutorialSteps> buildScript(const std::array<std::vector<std::string_view>, kTutorialSteps>& pieces)
{
    std::array<TutorialStep, kTutorialSteps> script;
    for (std::size_t i = 0; i < kTutorialSteps; ++i) script[i] = TutorialStep{kSettings[i], pieces[i]};
    return script;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void applySettings(ParagraphFormat& format, const ParagraphSettings& settings)
{
    if (settings.alignment) format.alignment = *settings.alignment;
    if (settings.indentPt) format.startIndentPt = *settings.indentPt;
    if (settings.bullets) {
        format.bullets = *settings.bullets;
        format.offsetPt = *settings.bullets ? std::max(format.offsetPt, kBulletOffsetPt) : 0;
    }
}

const std::array<TutorialStep, kTutorialSteps>& tutorialScript(Language language)
{
    static const auto french = buildScript(kFrenchPieces);
    static const auto english = buildScript(kEnglishPieces);
    return language == Language::French ? french : english;
}

const std::array<Span, kTutorialSpans>& tutorialSpans(Language language)
{
    return language == Language::French ? kFrenchSpans : kEnglishSpans;
}

std::string tutorialText(Language language)
{
    std::string text;
    for (const TutorialStep& step : tutorialScript(language))
        for (const std::string_view piece : step.pieces) text += piece;
    return text;
}

int characterCount(std::string_view text)
{
    int count = 0;
    for (const char c : text) count += isContinuationByte(c) ? 0 : 1;
    return count;
}

std::string characterSlice(std::string_view text, int start, int length)
{
    std::size_t pos = 0;
    const auto skip = [&](int characters) {
        while (characters > 0 && pos < text.size()) {
            ++pos;
            while (pos < text.size() && isContinuationByte(text[pos])) ++pos;
            --characters;
        }
    };
    skip(start);
    const std::size_t begin = pos;
    skip(length);
    return std::string(text.substr(begin, pos - begin));
}

std::string withSingleBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

Span toSingleBreaks(std::string_view text, Span span)
{
    // Each "\r\n" before a position takes one place fewer; count the breaks
    // that lie wholly before the start and wholly before the end.
    const auto convert = [&](int position) {
        int characters = 0;
        int breaks = 0;
        for (std::size_t i = 0; i < text.size() && characters < position; ++i) {
            if (isContinuationByte(text[i])) continue;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' && characters + 2 <= position) ++breaks;
            ++characters;
        }
        return position - breaks;
    };
    const int start = convert(span.start);
    return Span{start, convert(span.start + span.length) - start};
}

}  // namespace pixalune
