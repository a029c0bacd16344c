// The Save command and the Invert button of the main window.
#include <QTimer>

#include <sys/stat.h>

#include "output/bmp_writer.h"
#include "output/gif/gif_image.h"
#include "output/invert.h"
#include "output/jpeg_image.h"
#include "output/png/png_object.h"
#include "output/save_buffers.h"
#include "output/save_rules.h"
#include "output/write_target.h"
#include "ui/main_window/main_window.h"

namespace pixalune {

namespace {

// Asks before replacing; a No forgets both names so the next click starts afresh.
// The question names the file that would really be replaced, a link's target
// rather than the link. A link that cannot be followed is refused here, before
// the question (EFCreateError).
bool overwriteConfirmed(MainWindow& window)
{
    SaveState& save = window.saveState();
    const WriteTarget target = resolveWriteTarget(save.fileName);
    if (!target.exists || S_ISDIR(target.status.st_mode)) return true;
    const LanguageState& texts = window.language();
    const std::string question = target.path + texts.existsText + "\r" + texts.overwriteText;
    if (window.platform().dialogs().showMessage(question, MessageKind::Confirmation, MessageButtons::YesNo) ==
        MessageAnswer::Yes)
        return true;
    save.fileName.clear();
    window.saveDialog.fileName.clear();
    return false;
}

void rejectName(MainWindow& window)
{
    window.saveState().fileName.clear();
    window.saveDialog.fileName.clear();
    const LanguageState& texts = window.language();
    window.platform().dialogs().showMessage(texts.noDotText + "\r" + texts.onlyExtensionsText, MessageKind::Warning,
                                          MessageButtons::Ok);
}

// The next dialog proposes the same folder and name without the extension.
void finishSave(MainWindow& window)
{
    SaveState& save = window.saveState();
    window.saveDialog.fileName = trimmedSaveName(save.fileName);
    save.fileName.clear();
    window.minimizeButton->setFocus();
}

bool saveBmp(MainWindow& window)
{
    if (!overwriteConfirmed(window)) return false;
    SaveBmpToFile(window.heldImage->picture(), window.saveState().fileName);
    return true;
}

bool saveJpeg(MainWindow& window)
{
    TJPEGImage jpeg;
    jpeg.setQuality(jpegQualityFor(window.saveDialog.filterIndex));
    jpeg.Assign(window.heldImage->picture());
    if (!overwriteConfirmed(window)) return false;
    try {
        jpeg.SaveToFile(window.saveState().fileName);
    } catch (const std::exception&) {
        // One quiet second attempt; a second failure is reported like any other.
        jpeg.SaveToFile(window.saveState().fileName);
    }
    return true;
}

bool saveGif(MainWindow& window)
{
    TGIFImage gif;
    // Taking the picture converts the held image itself to 24 bits.
    gif.Assign(window.heldImage->mutablePicture());
    window.heldImage->pictureChanged();
    if (!overwriteConfirmed(window)) return false;
    gif.SaveToFile(window.saveState().fileName);
    return true;
}

bool savePng(MainWindow& window)
{
    TPNGObject png;
    png.Assign(window.heldImage->picture());
    if (!overwriteConfirmed(window)) return false;
    png.SaveToFile(window.saveState().fileName);
    return true;
}

}  // namespace

// Done once the capture is on the screen rather than in its way: the first time it
// writes tens of megabytes of fresh memory, so that no save ever has to. Later
// captures of the same screen find the buffers ready and do nothing.
void MainWindow::prepareSaveBuffers()
{
    constexpr int kAfterTheCaptureShowsMs = 250;
    QTimer::singleShot(kAfterTheCaptureShowsMs, this, [this] {
        guarded([this] {
            Screen& screen = platform().screen();
            reserveSaveBuffers(screen.width(), screen.height());
        });
    });
}

bool MainWindow::heldImageReady()
{
    return captureFlow_.state() == CaptureState::Held && platform().clipboard().hasBitmap();
}

void MainWindow::onSaveClicked()
{
    beginCommand();
    if (!heldImageReady()) return;

    if (save_.fileName.empty()) {
        if (platform().dialogs().runSaveDialog(saveDialog)) {
            save_.fileName = saveDialog.fileName;
            onSaveClicked();
        }
        return;
    }

    save_.fileName = withFilterExtension(save_.fileName, saveDialog.filterIndex);
    bool written = false;
    switch (saveFormatFor(save_.fileName)) {
    case SaveFormat::Bmp: written = saveBmp(*this); break;
    case SaveFormat::Jpeg: written = saveJpeg(*this); break;
    case SaveFormat::Gif: written = saveGif(*this); break;
    case SaveFormat::Png: written = savePng(*this); break;
    case SaveFormat::None: rejectName(*this); return;
    }
    if (written) finishSave(*this);
}

void MainWindow::onInvertClicked()
{
    beginCommand();
    if (!heldImageReady()) return;
    // The clipboard keeps its own copy: only the shown image changes.
    InvertBitmap(heldImage->mutablePicture());
    heldImage->pictureChanged();
}

}  // namespace pixalune
