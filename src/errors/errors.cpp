#include "errors/errors.h"

namespace pixalune {

EFCreateError::EFCreateError(const std::string& path) : Exception("Impossible de créer le fichier " + path) {}

EWriteError::EWriteError() : Exception("Erreur d'écriture dans le flux") {}

EConvertError EConvertError::notAnInteger(const std::string& text)
{
    return EConvertError("'" + text + "' n'est pas une valeur entière correcte");
}

EClipboardException::EClipboardException() : Exception("Ne peut ouvrir le Presse-papiers") {}

EInvalidGraphic EInvalidGraphic::unsupportedClipboardFormat()
{
    return EInvalidGraphic("Format Presse-papiers non supporté");
}

EJPEG::EJPEG(int code) : Exception("Erreur JPEG #" + std::to_string(code)) {}

EPrinter EPrinter::noDefaultPrinter() { return EPrinter("Aucune imprimante par défaut sélectionnée"); }

EIniFileException EIniFileException::cannotWrite(const std::string& path)
{
    return EIniFileException("Impossible d'écrire dans " + path);
}

}  // namespace pixalune
