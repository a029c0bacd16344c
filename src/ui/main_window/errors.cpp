// The application-wide error handler and the guard every handler runs through.
#include <algorithm>
#include <cstdio>
#include <new>

#include "errors/errors.h"
#include "ui/main_window/main_window.h"

namespace pixalune {

namespace {

// Shown instead of the error's own message right after a language switch,
// whose settings file is the likely culprit.
const char* const kAdviceFr =
    "Erreur rencontrée.\r\n"
    "\r\n"
    "Sous Vista, vérifiez bien que vous lancez Pixalune\r\n"
    "en tant qu'administrateur.\r\n"
    "\r\n"
    "Voir l'aide ( bouton \"?\" ).";

const char* const kAdviceEn =
    "Error encountered.\r\n"
    "\r\n"
    "Under Windows Vista, check that you run Pixalune\r\n"
    "as an administrator.\r\n"
    "\r\n"
    "See Help ( \"?\" button ).";

}  // namespace

void MainWindow::showError(const std::exception& e)
{
    if (language_.switchedLast) {
        language_.switchedLast = false;
        showErrorBox(language_.code == "fr" ? kAdviceFr : kAdviceEn, MessageKind::Error);
        return;
    }
    showErrorBox(e.what(), MessageKind::Information);
}

// A box runs a loop of its own, in which the capture keys and commands still arrive:
// each failing again would open one more box with the same text over the first.
// A failure already on screen is therefore not shown again.
void MainWindow::showErrorBox(const std::string& text, MessageKind kind)
{
    if (std::find(errorsOnScreen_.begin(), errorsOnScreen_.end(), text) != errorsOnScreen_.end()) return;
    errorsOnScreen_.push_back(text);
    struct Closed {
        std::vector<std::string>& shown;
        ~Closed() { shown.pop_back(); }   // boxes close in the reverse order of their loops
    } closed{errorsOnScreen_};
    platform().dialogs().showMessage(text, kind, MessageButtons::Ok);
}

void MainWindow::installErrorHandler() { errorHandlerInstalled_ = true; }

void MainWindow::guarded(const std::function<void()>& handler)
{
    auto report = [this](const std::exception& e) {
        // The report itself must not throw into Qt's loop either.
        try {
            if (errorHandlerInstalled_)
                showError(e);
            else
                showErrorBox(e.what(), MessageKind::Information);   // before the handler: as it stands
        } catch (const std::exception& nested) {
            std::fprintf(stderr, "pixalune: %s (while reporting: %s)\n", nested.what(), e.what());
        } catch (...) {
            std::fprintf(stderr, "pixalune: unknown error while reporting: %s\n", e.what());
        }
    };
    try {
        handler();
    } catch (const std::bad_alloc&) {
        report(Exception("Mémoire insuffisante"));
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(Exception("Exception inconnue"));
    }
}

}  // namespace pixalune
