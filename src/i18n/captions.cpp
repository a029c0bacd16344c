#include "i18n/captions.h"

#include <stdexcept>

namespace pixalune {

namespace {

constexpr std::array<CaptionRow, kCaptionRows> kRows = {{
    {1, CaptionItem::BBSelection, "Sélection", "Selection"},
    {2, CaptionItem::BBinverse, "Inverser", "Invert"},
    {3, CaptionItem::BBconfig, "Configurer", "Settings"},
    {4, CaptionItem::BBimpr, "Imprimer", "Print"},
    {5, CaptionItem::BBenregistrer, "Enregistrer", "Save"},
    {6, CaptionItem::BBReduire, "Réduire", "Minimize"},
    {7, CaptionItem::GroupBox1, " Impression ", " Printing "},
    {8, CaptionItem::GBconfig, "Configuration impression", "Printer Settings"},
    {9, CaptionItem::BBimprimante, "Imprimante", "Printer"},
    {10, CaptionItem::Label3, "marge gauche (mm) :", "left margin (mm) :"},
    {11, CaptionItem::Label4, "marge haute (mm) :", "top margin (mm) :"},
    {12, CaptionItem::Label5, "agrandissement (%) :", "zoom (%) :"},
    {13, CaptionItem::Ppop, "Quitter Pixalune", "Exit"},
    {14, CaptionItem::BBexitHint, "Quitter", "Exit"},
    {15, CaptionItem::Label1, "", "", true},
    {16, CaptionItem::Label7, "Accès au site\rOrvandine", "- website -\rOrvandine"},
    {17, CaptionItem::MsgExists, " existe déjà.", " already exits."},
    {18, CaptionItem::MsgOverwrite, "Voulez-vous le remplacer ?", "Overwrite ?"},
    {19, CaptionItem::MsgNoDot, "Pas de point dans le nom, SVP,", "No dot in the filename, please."},
    {20, CaptionItem::MsgOnlyExt, "ni d'extension autre que jpg, bmp, gif ou png.",
     "Only supported extensions : jpg, bmp, gif or png."},
    {21, CaptionItem::Label8, "Tout l'écran: Impr", "Entire screen: PrtSc"},
    {22, CaptionItem::Label9, "Fenêtre active: Alt+Impr", "Active window: Alt+Prtsc"},
    {23, CaptionItem::Label10, "Touches clavier", "Keyboard keys"},
    {24, CaptionItem::Label11, "avec curseur", "with cursor"},
}};

void addRows(std::vector<CaptionStep>& steps, int first, int last)
{
    for (int row = first; row <= last; ++row) steps.push_back({CaptionStep::ApplyRow, row});
}

void addCentring(std::vector<CaptionStep>& steps, CaptionItem label)
{
    steps.push_back({CaptionStep::CentreLabel, 0, label});
}

}  // namespace

const std::array<CaptionRow, kCaptionRows>& captionTable() { return kRows; }

const CaptionRow& captionRow(int number)
{
    if (number < 1 || number > static_cast<int>(kCaptionRows)) throw std::out_of_range("caption row");
    return kRows[static_cast<std::size_t>(number - 1)];
}

std::string captionText(const CaptionRow& row, Language language, const RunState& state)
{
    if (row.aboutText) return language == Language::French ? state.AboutTextFr : state.AboutTextEn;
    return std::string(language == Language::French ? row.french : row.english);
}

bool isMessageFragment(CaptionItem item)
{
    return item == CaptionItem::MsgExists || item == CaptionItem::MsgOverwrite || item == CaptionItem::MsgNoDot ||
           item == CaptionItem::MsgOnlyExt;
}

void setMessageFragment(RunState& state, CaptionItem item, const std::string& text)
{
    switch (item) {
    case CaptionItem::MsgExists: state.MsgExists = text; break;
    case CaptionItem::MsgOverwrite: state.MsgOverwrite = text; break;
    case CaptionItem::MsgNoDot: state.MsgNoDot = text; break;
    case CaptionItem::MsgOnlyExt: state.MsgOnlyExt = text; break;
    default: throw std::invalid_argument("not a message fragment");
    }
}

std::vector<CaptionStep> startupCaptionSteps(Language language)
{
    // The design texts are French already: the keyboard labels change only for English.
    std::vector<CaptionStep> steps;
    addRows(steps, 1, 12);
    addRows(steps, 14, 20);
    if (language == Language::English) addRows(steps, 21, 24);
    return steps;
}

std::vector<CaptionStep> switchCaptionSteps()
{
    std::vector<CaptionStep> steps;
    addRows(steps, 1, 15);
    addCentring(steps, CaptionItem::Label1);
    addRows(steps, 16, 16);
    addCentring(steps, CaptionItem::Label7);
    addRows(steps, 17, 23);
    addCentring(steps, CaptionItem::Label10);
    addRows(steps, 24, 24);
    return steps;
}

}  // namespace pixalune
