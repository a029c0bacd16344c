#include "platform/qt/qt_dialog_state.h"

#include <QSettings>

namespace pixalune {

void keepQtDialogStateInMemory()
{
    // Qt's dialogs open "QtProject" in the native format under the user scope, and
    // nothing in the program opens settings that way. Their folder becomes one
    // that can never be made (a device is no directory): each write is refused
    // quietly and the dialogs keep their state in memory for the session.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

}  // namespace pixalune
