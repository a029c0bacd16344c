#include "i18n/portal_texts.h"

namespace pixalune {

namespace {

std::string pick(Language language, const char* french, const char* english)
{
    return language == Language::French ? french : english;
}

}  // namespace

std::string portalFailureText(PortalFailure failure, Language language, const std::string& detail)
{
    switch (failure) {
    case PortalFailure::Refused:
        return pick(language,
                    "Le bureau a refusé la capture d'écran : il garde le refus donné une fois à sa question.\r"
                    "Pour autoriser à nouveau les captures d'écran de Pixalune, lancez dans un terminal :\r"
                    "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path "
                    "/org/freedesktop/impl/portal/PermissionStore --method "
                    "org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot '' \"['yes']\"",
                    "The desktop refused the screenshot: it keeps the refusal once given to its question.\r"
                    "To allow Pixalune's screenshots again, run in a terminal:\r"
                    "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path "
                    "/org/freedesktop/impl/portal/PermissionStore --method "
                    "org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot '' \"['yes']\"");
    case PortalFailure::Cancelled:
        return pick(language, "La capture d'écran a été annulée.", "The screenshot was cancelled.");
    case PortalFailure::DesktopFailed:
        return pick(language, "Le bureau n'a pas pu faire la capture d'écran.",
                    "The desktop could not take the screenshot.");
    case PortalFailure::NoPicturesFolder:
        return pick(language,
                    "Le bureau n'a pas pu faire la capture d'écran.\r"
                    "Sous KDE, le dossier Images de l'utilisateur (~/Pictures) doit exister : son portail y "
                    "enregistre la capture.",
                    "The desktop could not take the screenshot.\r"
                    "On KDE, the user's Pictures folder (~/Pictures) must exist: its portal saves the capture "
                    "there.");
    case PortalFailure::NoPortal:
        return pick(language,
                    "Ce bureau n'offre aucune interface de capture d'écran : ni protocole de copie de l'écran, "
                    "ni portail de capture (org.freedesktop.portal.Screenshot).\r"
                    "Installez xdg-desktop-portal et le portail de votre bureau.",
                    "This desktop offers no screen capture interface: no screen copy protocol and no "
                    "screenshot portal (org.freedesktop.portal.Screenshot).\r"
                    "Install xdg-desktop-portal and your desktop's portal.");
    case PortalFailure::NoAnswer:
        return pick(language, "Le portail de capture d'écran ne répond pas.",
                    "The screenshot portal does not answer.");
    case PortalFailure::BadPicture:
        return pick(language, "L'image rendue par le portail de capture d'écran ",
                    "The picture returned by the screenshot portal ") + detail + ".";
    case PortalFailure::NoWindowCapture:
        return pick(language, "Ce bureau ne permet pas de capturer la fenêtre active.",
                    "This desktop does not allow capturing the active window.");
    }
    return {};
}

std::string pictureFaultText(PortalPictureFault fault, Language language)
{
    switch (fault) {
    case PortalPictureFault::NotLocal: return pick(language, "n'est pas un fichier local", "is not a local file");
    case PortalPictureFault::Missing: return pick(language, "est introuvable", "cannot be found");
    case PortalPictureFault::NotRegular: return pick(language, "n'est pas un fichier ordinaire", "is not a regular file");
    case PortalPictureFault::TooLarge:
        return pick(language, "est plus grande que l'écran", "is larger than the screen");
    case PortalPictureFault::NotPng: return pick(language, "n'est pas une image PNG", "is not a PNG picture");
    case PortalPictureFault::Truncated: return pick(language, "est incomplète", "is incomplete");
    }
    return {};
}

std::string shortcutDescription(bool windowCapture, Language language)
{
    return windowCapture ? pick(language, "Capturer la fenêtre active", "Capture the active window")
                         : pick(language, "Capturer l'écran", "Capture the screen");
}

}  // namespace pixalune
