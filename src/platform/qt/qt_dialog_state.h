// Where Qt's own dialogs keep what they remember between two openings.
#pragma once

namespace pixalune {

// Qt's file and colour dialogs keep their history, last folder and custom
// colours in a "QtProject" settings file of the user's config. The program's only
// lasting setting is its language: from this call on, those settings live in
// memory for the session and no such file is written.
void keepQtDialogStateInMemory();

}  // namespace pixalune
