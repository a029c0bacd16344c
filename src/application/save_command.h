// The Save command: the name rules, the questions and their order, the writing in
// the format the name asks for, and what it keeps for the next click.
#pragma once

#include "application/capture_flow.h"
#include "application/main_window_view.h"
#include "i18n/language_state.h"
#include "output/save_rules.h"
#include "platform/platform.h"

namespace pixalune {

class SaveCommand {
public:
    SaveCommand(Platform& platform, LanguageState& language, CaptureFlow& capture, MainWindowView& mainWindow);
    SaveCommand(const SaveCommand&) = delete;
    SaveCommand& operator=(const SaveCommand&) = delete;

    // The path being saved, kept between clicks.
    SaveState& state() { return save_; }
    // What the save dialog shows next.
    SaveDialogSettings& dialog() { return dialog_; }

    void onSaveClicked();

private:
    // Each writes the held picture in its format; false when the user declined to
    // replace the file.
    bool saveBmp();
    bool saveJpeg();
    bool saveGif();
    bool savePng();
    bool overwriteConfirmed();
    void rejectName();
    void finishSave();

    Platform& platform_;
    LanguageState& language_;
    CaptureFlow& capture_;
    MainWindowView& main_;
    SaveState save_;
    SaveDialogSettings dialog_{{}, 1, SaveDialogFilter};
};

}  // namespace pixalune
