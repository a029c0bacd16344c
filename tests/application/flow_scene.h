// What every application-layer test starts from: the fake platform, the two windows'
// fake views writing to one call log, and the capture flow over them.
#pragma once

#include "application/capture_flow.h"
#include "application/fake_views.h"
#include "i18n/language_state.h"
#include "support/fake_platform.h"

namespace pixalune::test {

struct FlowScene {
    FakePlatform fake;
    LanguageState language;
    CallLog log;
    FakeMainWindowView mainView{log};
    FakeSelectionOverlayView overlay{log};
    CaptureFlow flow{fake, language, mainView};
};

}  // namespace pixalune::test
