#include "application/save_command.h"

#include "application/command_start.h"
#include "output/bmp_writer.h"
#include "output/gif/gif_image.h"
#include "output/jpeg_image.h"
#include "output/png/png_image.h"
#include "output/file_writer.h"

namespace pixalune {

SaveCommand::SaveCommand(Platform& platform, LanguageState& language, CaptureFlow& capture,
                         MainWindowView& mainWindow)
    : platform_(platform), language_(language), capture_(capture), main_(mainWindow)
{
}

void SaveCommand::onSaveClicked()
{
    beginCommand(language_, main_);
    if (!capture_.heldImageReady()) return;

    if (save_.fileName.empty()) {
        if (platform_.dialogs().runSaveDialog(dialog_)) {
            save_.fileName = dialog_.fileName;
            onSaveClicked();
        }
        return;
    }

    save_.fileName = withFilterExtension(save_.fileName, dialog_.filterIndex);
    bool written = false;
    switch (saveFormatFor(save_.fileName)) {
    case SaveFormat::Bmp: written = saveBmp(); break;
    case SaveFormat::Jpeg: written = saveJpeg(); break;
    case SaveFormat::Gif: written = saveGif(); break;
    case SaveFormat::Png: written = savePng(); break;
    case SaveFormat::None: rejectName(); return;
    }
    if (written) finishSave();
}

// Asks before replacing; a No forgets both names so the next click starts afresh.
// The question names the file that would really be replaced, a link's target
// rather than the link. A link that cannot be followed is refused here, before
// the question, with the create error.
bool SaveCommand::overwriteConfirmed()
{
    const std::optional<std::string> replaced = fileToReplace(save_.fileName);
    if (!replaced) return true;
    const std::string question = *replaced + language_.existsText + "\r" + language_.overwriteText;
    if (platform_.dialogs().showMessage(question, MessageKind::Confirmation, MessageButtons::YesNo) ==
        MessageAnswer::Yes)
        return true;
    save_.fileName.clear();
    dialog_.fileName.clear();
    return false;
}

void SaveCommand::rejectName()
{
    save_.fileName.clear();
    dialog_.fileName.clear();
    platform_.dialogs().showMessage(language_.noDotText + "\r" + language_.onlyExtensionsText, MessageKind::Warning,
                                    MessageButtons::Ok);
}

// The next dialog proposes the same folder and name without the extension.
void SaveCommand::finishSave()
{
    dialog_.fileName = trimmedSaveName(save_.fileName);
    save_.fileName.clear();
    main_.focusMinimizeButton();
}

bool SaveCommand::saveBmp()
{
    if (!overwriteConfirmed()) return false;
    saveBmpToFile(main_.heldPicture(), save_.fileName);
    return true;
}

bool SaveCommand::saveJpeg()
{
    JpegImage jpeg;
    jpeg.setQuality(jpegQualityFor(dialog_.filterIndex));
    jpeg.assign(main_.heldPicture());
    if (!overwriteConfirmed()) return false;
    try {
        jpeg.saveToFile(save_.fileName);
    } catch (const std::exception&) {
        // One quiet second attempt; a second failure is reported like any other.
        jpeg.saveToFile(save_.fileName);
    }
    return true;
}

bool SaveCommand::saveGif()
{
    GifImage gif;
    // Taking the picture converts the held image itself to 24 bits.
    gif.assign(main_.heldPicture());
    main_.heldPictureChanged();
    if (!overwriteConfirmed()) return false;
    gif.saveToFile(save_.fileName);
    return true;
}

bool SaveCommand::savePng()
{
    PngImage png;
    png.assign(main_.heldPicture());
    if (!overwriteConfirmed()) return false;
    png.saveToFile(save_.fileName);
    return true;
}

}  // namespace pixalune
