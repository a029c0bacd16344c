// Sets the capture flow's state directly, for window tests whose subject starts
// from that state rather than from the way there.
#pragma once

#include "application/capture_flow.h"

namespace pixalune {

struct CaptureFlowScene {
    static void setState(CaptureFlow& flow, CaptureState state) { flow.state_ = state; }
    static void setFirstShowPending(CaptureFlow& flow, bool pending) { flow.firstShowPending_ = pending; }
    static void setSelection(CaptureFlow& flow, const Selection& selection) { flow.selection_ = selection; }
    static void setClearedArea(CaptureFlow& flow, const Rect& area) { flow.clearedArea_ = area; }
};

}  // namespace pixalune
